// The short Czech reasons the program shows for what the system and Qt
// report, in one place.
#pragma once

#include <QSerialPort>
#include <QString>

// Why a port did not open. `accessible` says whether this user may read and
// write the device, which tells a port held by another program from one
// this user has no rights to: Qt reports both as a permission error.
QString portOpenFailureReason(
    QSerialPort::SerialPortError error, bool accessible, const QString &systemText);

// Why a file could not be written, from the C library's error number.
QString fileFailureReason(int systemError, const QString &systemText);
