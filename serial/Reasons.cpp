/*
 * Turns what Qt Serial Port and the C library report into the short Czech reasons the program
 * shows. Any case without its own wording hands back the system text the caller passes in.
 */
#include "Reasons.h"

#include <cerrno>

QString portOpenFailureReason(
    QSerialPort::SerialPortError error, const DeviceAccess &access, const QString &systemText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("port nenalezen");
    case QSerialPort::PermissionError:
        if (access.allowed)
            return QStringLiteral("port je obsazen");
        if (!access.group.isEmpty())
            return QStringLiteral("přístup odepřen – je třeba být ve skupině %1").arg(access.group);
        return QStringLiteral("přístup odepřen");
    default:
        return systemText;
    }
}

QString fileFailureReason(int systemError, const QString &systemText)
{
    switch (systemError) {
    // Access, read-only and no-space errors get short texts of their own. So do quota errors,
    // where the platform defines EDQUOT, and a directory in place of a file. Every other number
    // gets the caller's system text.
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("přístup odepřen");
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return QStringLiteral("disk je plný");
    case EISDIR:
        return QStringLiteral("je to složka");
    default:
        return systemText;
    }
}
