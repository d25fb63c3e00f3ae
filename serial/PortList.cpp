// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSerialPortInfo>

namespace {

const QString byIdFolder = QStringLiteral("/dev/serial/by-id");

// Lists files in the folder, including device files, which need QDir::System, and the links to
// them, sorted by name. A folder that does not exist gives an empty list.
QFileInfoList linksIn(const QString &folder)
{
    return QDir(folder).entryInfoList(QDir::System | QDir::Files, QDir::Name);
}

// A port name as a path, links followed where the file is there.
QString deviceOf(const QString &portName)
{
#ifdef Q_OS_UNIX
    const QString path = portName.startsWith(u'/') ? portName : QStringLiteral("/dev/") + portName;
#else
    const QString path = portName;
#endif
    // canonicalFilePath is empty when the file is not there, so the unresolved path is returned
    // instead.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

// Works in three passes. The first maps each resolved device to its by-id link. The second adds
// Qt's ports, each with an identity. The third adds one more entry per link under by-id and
// by-path. So a device can appear several times: once under its own name and once for each link.
QList<PortInfo> presentPorts()
{
    // The by-id name of each device that has one.
    QHash<QString, QString> byId;
    for (const QFileInfo &link : linksIn(byIdFolder))
        byId.insert(link.canonicalFilePath(), link.absoluteFilePath());

    QList<PortInfo> ports;
    QHash<QString, PortInfo> byDevice;
    const QList<QSerialPortInfo> available = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &port : available) {
        const QString device = deviceOf(port.systemLocation());
        QString identity = byId.value(device);
        // A USB identity needs a vendor, a product and a non-empty serial number. Vendor 0x1a2b,
        // product 0x0c3d and serial "A1" give "usb 1a2b:0c3d A1".
        if (identity.isEmpty() && port.hasVendorIdentifier() && port.hasProductIdentifier()
            && !port.serialNumber().isEmpty())
            identity = QStringLiteral("usb %1:%2 %3")
                           .arg(port.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                           .arg(port.productIdentifier(), 4, 16, QLatin1Char('0'))
                           .arg(port.serialNumber());
        const PortInfo info{
            port.systemLocation(), port.description(), port.manufacturer(), device, identity};
        ports.append(info);
        byDevice.insert(device, info);
    }
    // A stable name tells what it stands for through the port it links to.
    for (const QString &folder : {byIdFolder, QStringLiteral("/dev/serial/by-path")}) {
        for (const QFileInfo &link : linksIn(folder)) {
            const QString device = link.canonicalFilePath();
            // A link to a device Qt did not list gets an entry made from the device file alone,
            // with its file name as the description.
            const PortInfo target = byDevice.value(
                device, {device, QFileInfo(device).fileName(), {}, device, byId.value(device)});
            ports.append({link.absoluteFilePath(), target.description, target.manufacturer, device,
                target.identity});
        }
    }
    return ports;
}

QString identityOf(const QList<PortInfo> &ports, const QString &portName)
{
    const QString device = deviceOf(portName);
    // The first entry whose listed path or resolved device matches wins. So a by-id link name and
    // the device it points to find the same identity.
    for (const PortInfo &port : ports)
        if (port.path == portName || port.device == device)
            return port.identity;
    return QString();
}

QString deviceWithIdentity(const QList<PortInfo> &ports, const QString &identity)
{
    // Returning at once on an empty identity keeps ports with no identity from matching one
    // another.
    if (identity.isEmpty())
        return QString();
    for (const PortInfo &port : ports)
        if (port.identity == identity)
            return port.device;
    return QString();
}
