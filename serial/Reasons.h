// The short Czech reasons the program shows for what the system and Qt
// report, in one place.
#pragma once

#include <QSerialPort>
#include <QString>

// What the program knows of a device it could not open.
struct DeviceAccess {
    // Whether this user may read and write it, which tells a port held by
    // another program from one this user has no rights to: Qt reports both
    // as a permission error.
    bool allowed = true;
    // The group whose members may use it (dialout on Debian), if any.
    QString group;
};

// Why a port did not open.
QString portOpenFailureReason(
    QSerialPort::SerialPortError error, const DeviceAccess &access, const QString &systemText);

// Why a file could not be written, from the C library's error number.
QString fileFailureReason(int systemError, const QString &systemText);
