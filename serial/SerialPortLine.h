// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial line on a real port, through QSerialPort.
//
// Received bytes are taken from QSerialPort as they arrive and wait in a
// queue of their own for READBYTE, which hands them out one by one; so
// QSerialPort's buffer, which keeps much unused room per piece, stays small,
// and a call per byte stays cheap however fast the device talks. Sending
// queues the bytes and returns; the event loop writes them out, and
// unsentBytes() tells how many the device has not taken yet. A port without
// modem lines (a pseudo-terminal) is normal: its input lines read 0 and
// setting its output lines does nothing, and after the first answer that
// says so it is not asked again. A port that fails to read (its adapter
// pulled out, the far end of a pseudo-terminal closed) is closed at once and
// reported through portLost.
#pragma once

#include "ByteQueue.h"
#include "SerialLine.h"

#include <QSerialPort>

class SerialPortLine : public SerialLine {
public:
    SerialPortLine();

    OpenOutcome OPENCOM(const QByteArray &modeString) override;
    void CLOSECOM() override;
    void DTR(qint16 level) override;
    void RTS(qint16 level) override;
    qint16 READBYTE() override;
    qint64 lastByteArrival() override { return arrived.lastArrival(); }
    void SENDSTRING(const QByteArray &text) override;
    void setBreak(bool on) override;
    qint16 CTS() override;
    qint16 DSR() override;
    qint16 DCD() override;
    qint16 RI() override;
    qint64 unsentBytes() override;

private:
    qint16 inputLine(QSerialPort::PinoutSignal line);
    void noteModemLinesAnswer();
    void handleError(QSerialPort::SerialPortError error);
    void closePort();
    void takeArrived();

    QSerialPort port;
    ByteQueue arrived; // taken from the port, not yet handed out
    int takenSinceRefill = 0;
    bool hasModemLines = true;
};
