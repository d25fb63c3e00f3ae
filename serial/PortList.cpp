// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

QList<PortInfo> presentPorts()
{
    QList<PortInfo> ports;
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : available)
        ports.append({port.systemLocation(), port.description(), port.manufacturer()});
    // A stable name tells what it stands for through the port it links to.
    for (const QString &folder :
        {QStringLiteral("/dev/serial/by-id"), QStringLiteral("/dev/serial/by-path")}) {
        const QFileInfoList links
            = QDir(folder).entryInfoList(QDir::System | QDir::Files, QDir::Name);
        for (const QFileInfo &link : links) {
            const QString target = link.canonicalFilePath();
            PortInfo info{link.absoluteFilePath(), QFileInfo(target).fileName(), {}};
            for (const QSerialPortInfo &port : available)
                if (port.systemLocation() == target)
                    info = {link.absoluteFilePath(), port.description(), port.manufacturer()};
            ports.append(info);
        }
    }
    return ports;
}

bool portIsPresent(const QString &portName)
{
#ifdef Q_OS_UNIX
    return QFileInfo::exists(
        portName.startsWith(u'/') ? portName : QStringLiteral("/dev/") + portName);
#else
    return !QSerialPortInfo(portName).isNull();
#endif
}
