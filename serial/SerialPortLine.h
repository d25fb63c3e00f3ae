// The serial line on a real port, through QSerialPort.
//
// Received bytes are taken from QSerialPort as they arrive, in the pieces
// they came in, and wait there for READBYTE, which hands them out one by
// one. So QSerialPort's own buffer, which keeps much unused room per piece,
// stays small, and a call per byte stays cheap however fast the device
// talks. Sending queues the bytes and returns; the event loop writes them
// out. A port without modem lines
// (a pseudo-terminal) is normal: its input lines read 0 and setting its
// output lines does nothing. A port that fails to read (its adapter pulled
// out, the far end of a pseudo-terminal closed) is closed at once and
// reported through portLost.
#pragma once

#include "SerialLine.h"

#include <QSerialPort>

#include <deque>

class SerialPortLine : public SerialLine {
public:
    SerialPortLine();

    OpenOutcome OPENCOM(const QByteArray &modeString) override;
    void CLOSECOM() override;
    void DTR(qint16 level) override;
    void RTS(qint16 level) override;
    qint16 READBYTE() override;
    void SENDSTRING(const QByteArray &text) override;
    qint16 CTS() override;
    qint16 DSR() override;
    qint16 DCD() override;
    qint16 RI() override;

private:
    qint16 inputLine(QSerialPort::PinoutSignal line);
    void handleError(QSerialPort::SerialPortError error);
    void closePort();
    void takeArrived();

    QSerialPort port;
    std::deque<QByteArray> arrived; // taken from the port, not yet handed out
    qint64 arrivedBytes = 0;
    const char *next = nullptr; // the next byte to hand out, in arrived.front()
    const char *frontEnd = nullptr;
};
