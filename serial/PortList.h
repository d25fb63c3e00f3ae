// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial ports present: Qt's list, plus the stable names under
// /dev/serial/by-id and /dev/serial/by-path, each with what is known of it
// and what identifies the device behind it. Listing reads the system's
// device lists and opens no port; it is still not free, so the window asks
// only when the operator starts typing a port, and while it watches for a
// lost device.
#pragma once

#include <QList>
#include <QString>

struct PortInfo {
    QString path;
    QString description; // what the device calls itself, if anything
    QString manufacturer;
    QString device; // the device file, links followed
    // What names this very device wherever it appears: the stable by-id
    // name that links to it, or else its USB vendor, product and serial
    // number; empty when nothing does (a pseudo-terminal, a built-in port).
    QString identity;
};

QList<PortInfo> presentPorts();

// The identity of the device a port name stands for, among the ports
// listed; empty when it has none or is not there.
QString identityOf(const QList<PortInfo> &ports, const QString &portName);
// The device file of the device with that identity, among the ports
// listed; empty when it is not there.
QString deviceWithIdentity(const QList<PortInfo> &ports, const QString &identity);
