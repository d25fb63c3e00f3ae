// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The short Czech reasons the program shows for what the system and Qt
// report, in one place. The C library's error number is read by the caller
// straight after the call that set it and handed in here.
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

// A mode string with a setting that cannot be used; field is its Czech name.
QString invalidSettingReason(const QString &field);

// Why a port did not open.
QString portOpenFailureReason(
    QSerialPort::SerialPortError error, int systemError, const DeviceAccess &access);

// Why a file could not be written.
QString fileFailureReason(int systemError);

// A count of bytes as Czech writes it, with a blank between thousands
// ("183 640").
QString czechByteCount(qint64 bytes);
