// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial line on a port on another machine, through QTcpSocket:
// rfc2217://HOST:PORT[:SETTINGS] reaches a serial port behind a Telnet
// COM-PORT server, tcp://HOST:PORT a raw byte stream.
//
// OPENCOM answers pending and connects in the background; openSettled
// tells the outcome, with no answer in 5 s taken as none. Over COM-PORT the
// settings the mode string gives go out at once, and the server is asked to
// report CTS, DSR, DCD and RI, which the input lines then read; DTR, RTS,
// BREAK and flow control are requests to the server. What the server has
// not confirmed 2 s after it was asked is told through remarked, and
// nothing waits for it. Received bytes wait in the line's queue
// (QueuedLine), as on a local port, and the socket reads no more while it is full,
// which holds the server back. A connection that ends is closed at once and
// reported through portLost; what arrived before it is still handed out.
#pragma once

#include "TelnetComPort.h"
#include "serial/ModeString.h"
#include "line/QueuedLine.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

class NetworkLine : public QueuedLine {
public:
    NetworkLine();
    ~NetworkLine() override;

    OpenOutcome OPENCOM(const QByteArray &modeString) override;
    void CLOSECOM() override;
    QString lostReason() const override;
    void DTR(qint16 level) override;
    void RTS(qint16 level) override;
    void SENDSTRING(const QByteArray &text) override;
    void setBreak(bool on) override;
    qint16 CTS() override;
    qint16 DSR() override;
    qint16 DCD() override;
    qint16 RI() override;
    qint64 unsentBytes() override;

private:
    enum class State { Closed, Connecting, Open };

    void connected();
    void handleError(QAbstractSocket::SocketError error);
    void settle(const OpenOutcome &outcome);
    void takeArrived() override;
    void sendSettings();
    void request(const QByteArray &wire);
    void sendPayload();
    void tellUnconfirmed();
    qint16 inputLine(quint8 bit) const;
    qint64 now() const;

    QTcpSocket socket;
    State state = State::Closed;
    bool telnet = false;
    TelnetComPort protocol;
    ParsedModeString mode; // what was asked of the open under way
    QByteArray heldPayload; // while the server has suspended the payload
    QTimer answerLimit; // no answer to the connection in time
    QTimer confirmations; // names what the server has left unconfirmed
    QElapsedTimer clock;
};
