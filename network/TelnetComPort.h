// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Telnet with the COM-PORT option, the client's side, with no socket in it:
// bytes from the server go in, and out come the payload, the answers the
// server is owed and the modem lines it reported; every request gives the
// bytes to send.
//
// The connection asks for binary mode both ways and offers COM-PORT; the
// payload passes with every 0xFF doubled on the way out and undoubled on
// the way in, so every byte value goes through unchanged. Negotiation
// never holds anything back: payload goes out from the first byte, and
// COM-PORT requests made before the server has agreed to the option wait
// only for that agreement. Each request, and each option asked for, waits
// for the server's answer under a short Czech name; a newer request of the
// same kind replaces an older one, and takeUnconfirmed() names those left
// unanswered for long enough, once.
// The server may ask to suspend the payload (FLOWCONTROL-SUSPEND) until it
// asks to resume; outputSuspended() says so.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TelnetComPort {
public:
    enum class Parity : quint8 { None = 1, Odd = 2, Even = 3, Mark = 4, Space = 5 };
    enum class StopBits : quint8 { One = 1, Two = 2, OneAndHalf = 3 };
    enum class Flow : quint8 { None = 1, XonXoff = 2, Hardware = 3 };
    // NOTIFY-MODEMSTATE's bits.
    static constexpr quint8 cts = 0x10, dsr = 0x20, ri = 0x40, dcd = 0x80;

    // The times handed in are any clock in milliseconds; they only date
    // the requests for takeUnconfirmed().

    // What opens the connection: the options asked for and offered.
    QByteArray start(qint64 now);
    // The payload as it goes on the wire.
    static QByteArray encode(const QByteArray &payload);

    QByteArray setBaudRate(quint32 rate, qint64 now);
    QByteArray setDataSize(quint8 bits, qint64 now);
    QByteArray setParity(Parity parity, qint64 now);
    QByteArray setStopSize(StopBits stop, qint64 now);
    QByteArray setFlowControl(Flow flow, qint64 now);
    QByteArray setDtr(bool on, qint64 now);
    QByteArray setRts(bool on, qint64 now);
    QByteArray setBreak(bool on, qint64 now);
    // Which modem lines the server is to report when they change.
    QByteArray setModemStateMask(quint8 mask, qint64 now);

    struct Received {
        QByteArray payload; // the device's bytes, Telnet taken out
        QByteArray answer; // what the server is owed at once
    };
    Received receive(const QByteArray &bytes);

    // The modem lines as the server last reported them (the bits above).
    quint8 modemState() const { return lines; }
    bool outputSuspended() const { return suspended; }
    // The names of what was asked at or before `asked` and is not
    // confirmed, each once, in the order asked; they are not named again.
    QStringList takeUnconfirmed(qint64 asked);
    // Everything still waiting for the server, for tests and the fuzzer.
    QStringList waiting() const;

private:
    enum class State { Data, Command, Option, SubOption, SubData, SubCommand };
    struct Request {
        quint8 command; // COM-PORT command, or a Telnet verb for an option
        quint8 group; // what a newer request replaces: the option, or SET-CONTROL's kind
        QByteArray value;
        QString name;
        qint64 askedAt;
        bool sent;
    };

    QByteArray comPort(
        quint8 command, const QByteArray &value, const QString &name, qint64 now, quint8 group = 0);
    QByteArray control(quint8 value, const QString &name, qint64 now);
    void await(Request request);
    void confirm(quint8 command, quint8 group);
    void handleOption(quint8 verb, quint8 option, QByteArray &answer);
    void handleSubnegotiation();
    QByteArray sendQueued();

    QList<Request> requests;
    State state = State::Data;
    quint8 verb = 0;
    QByteArray sub;
    bool comPortAgreed = false;
    bool comPortRefused = false;
    bool weAreBinary = false, theyAreBinary = false;
    bool theyGoAheadSuppressed = false;
    quint8 lines = 0;
    bool suspended = false;
};
