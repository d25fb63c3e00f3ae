// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial ports present: Qt's list, plus the stable names under
// /dev/serial/by-id and /dev/serial/by-path, each with what is known of it.
// Listing reads the system's device lists and opens no port; it is still
// not free, so the window asks only when the operator starts typing a port.
#pragma once

#include <QList>
#include <QString>

struct PortInfo {
    QString path;
    QString description; // what the device calls itself, if anything
    QString manufacturer;
};

QList<PortInfo> presentPorts();

// Whether the port is there now, seen without opening it: on Unix its
// device file (through any links) exists.
bool portIsPresent(const QString &portName);
