// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial line on a real port, through QSerialPort.
//
// Received bytes are taken from QSerialPort as they arrive and wait in the
// line's queue (QueuedLine); so QSerialPort's buffer, which keeps much
// unused room per piece, stays small, and a call per byte stays cheap
// however fast the device talks. Sending
// queues the bytes and returns; the event loop writes them out, and
// unsentBytes() tells how many the device has not taken yet. A port without
// modem lines (a pseudo-terminal) is normal: its input lines read 0 and
// setting its output lines does nothing, and after the first answer that
// says so it is not asked again. A port that fails to read (its adapter
// pulled out, the far end of a pseudo-terminal closed) is closed at once and
// reported through portLost.
#pragma once

#include "line/QueuedLine.h"

#include <QSerialPort>

class SerialPortLine : public QueuedLine {
public:
    SerialPortLine();

    OpenOutcome OPENCOM(const QByteArray &modeString) override;
    void CLOSECOM() override;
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
    qint16 inputLine(QSerialPort::PinoutSignal line);
    void noteModemLinesAnswer();
    void handleError(QSerialPort::SerialPortError error);
    void closePort();
    void takeArrived() override;

    QSerialPort port;
    bool hasModemLines = true;
};
