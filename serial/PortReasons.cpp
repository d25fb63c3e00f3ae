// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PortReasons.h"

#include "text/Reasons.h"

namespace {

// Used only when the system gave no error number. Kinds not listed here get a general
// unknown-error text.
QString serialErrorReason(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::OpenError:
        return QStringLiteral("port je už otevřen");
    case QSerialPort::UnsupportedOperationError:
        return QStringLiteral("zařízení nepodporuje požadované nastavení");
    case QSerialPort::ResourceError:
        return QStringLiteral("zařízení neodpovídá");
    case QSerialPort::TimeoutError:
        return QStringLiteral("vypršel čas");
    default:
        return QStringLiteral("neznámá chyba");
    }
}

} // namespace

QString portOpenFailureReason(
    QSerialPort::SerialPortError error, int systemError, const DeviceAccess &access)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("port nenalezen");
    case QSerialPort::PermissionError:
        // Qt reports both cases as a permission error, so the access check decides. With access
        // allowed, another program holds the port. Without it, the group is named when one is
        // known.
        if (access.allowed)
            return QStringLiteral("port je obsazen");
        if (!access.group.isEmpty())
            return QStringLiteral("přístup odepřen – je třeba být ve skupině %1").arg(access.group);
        return QStringLiteral("přístup odepřen");
    default:
        // Any other kind is told by the system's error number when there is one, otherwise by Qt's
        // error kind.
        return systemError != 0 ? systemErrorReason(systemError) : serialErrorReason(error);
    }
}
