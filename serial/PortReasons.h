// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The short Czech reasons for a port that did not open, from what Qt Serial
// Port and the system report; the system's own are Reasons'.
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
    QSerialPort::SerialPortError error, int systemError, const DeviceAccess &access);
