// The serial line on a real port, through QSerialPort.
//
// Received bytes wait in QSerialPort's buffer, which the event loop fills
// between polls, and are handed out one by one. Sending queues the bytes
// and returns; the event loop writes them out. A port without modem lines
// (a pseudo-terminal) is normal: its input lines read 0 and setting its
// output lines does nothing. A port that fails to read (its adapter pulled
// out, the far end of a pseudo-terminal closed) is closed at once and
// reported through portLost.
#pragma once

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
    void SENDSTRING(const QByteArray &text) override;
    qint16 CTS() override;
    qint16 DSR() override;
    qint16 DCD() override;
    qint16 RI() override;

private:
    qint16 inputLine(QSerialPort::PinoutSignal line);
    void handleError(QSerialPort::SerialPortError error);

    QSerialPort port;
};
