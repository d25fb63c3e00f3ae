#include "Reasons.h"

#include <cerrno>

QString portOpenFailureReason(
    QSerialPort::SerialPortError error, bool accessible, const QString &systemText)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("port nenalezen");
    case QSerialPort::PermissionError:
        return accessible ? QStringLiteral("port je obsazen") : QStringLiteral("přístup odepřen");
    default:
        return systemText;
    }
}

QString fileFailureReason(int systemError, const QString &systemText)
{
    switch (systemError) {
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
