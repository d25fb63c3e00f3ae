// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Reasons.h"

#include <QLocale>

#include <cerrno>
#include <cstring>

// The system's own text is the last resort, after a Czech lead-in: it may
// be English, and it is all the program knows.
QString systemErrorReason(int systemError)
{
    // Each known error number maps to one short phrase, and some pairs share a phrase (EACCES and
    // EPERM, EMFILE and ENFILE). Codes that not every C library defines are guarded with #ifdef,
    // so the switch compiles everywhere.
    switch (systemError) {
    case EACCES:
    case EPERM:
        return QStringLiteral("přístup odepřen");
    case EROFS:
        return QStringLiteral("svazek je jen pro čtení");
    case ENOSPC:
        return QStringLiteral("disk je plný");
#ifdef EDQUOT
    case EDQUOT:
        return QStringLiteral("vyčerpána disková kvóta");
#endif
    case EFBIG:
        return QStringLiteral("soubor je příliš velký");
    case EISDIR:
        return QStringLiteral("je to složka");
    case ENOENT:
        return QStringLiteral("soubor nebo složka neexistuje");
    case ENOTDIR:
        return QStringLiteral("část cesty není složka");
#ifdef ELOOP
    case ELOOP:
        return QStringLiteral("příliš mnoho symbolických odkazů");
#endif
    case ENAMETOOLONG:
        return QStringLiteral("cesta je příliš dlouhá");
    case EIO:
        return QStringLiteral("chyba vstupu a výstupu zařízení");
    case ENXIO:
        return QStringLiteral("zařízení není připojeno");
    case ENODEV:
        return QStringLiteral("zařízení neexistuje");
    case ENOTTY:
        return QStringLiteral("není to sériový port");
    case EBUSY:
        return QStringLiteral("zařízení je obsazeno");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("příliš mnoho otevřených souborů");
    case ENOMEM:
        return QStringLiteral("nedostatek paměti");
    case EAGAIN:
        return QStringLiteral("zařízení je dočasně nedostupné");
    case EINVAL:
        return QStringLiteral("zařízení nepřijalo nastavení");
#ifdef ETXTBSY
    case ETXTBSY:
        return QStringLiteral("soubor je právě používán");
#endif
    case EINTR:
        return QStringLiteral("přerušeno");
    // An unlisted code gives its number and strerror's text. fromLocal8Bit reads that text in the
    // locale's encoding.
    default:
        return QStringLiteral("chyba systému č. %1 (%2)")
            .arg(QString::number(systemError), QString::fromLocal8Bit(std::strerror(systemError)));
    }
}

QString invalidSettingReason(const QString &field)
{
    return QStringLiteral("neplatné parametry: %1").arg(field);
}

QString fileFailureReason(int systemError)
{
    // Gives exactly systemErrorReason's text.
    return systemErrorReason(systemError);
}

QString czechByteCount(qint64 bytes)
{
    // An explicit Czech locale groups the thousands whatever the system locale is, so 183640 reads
    // "183 640".
    return QLocale(QLocale::Czech).toString(bytes);
}

QString networkFailureReason(NetworkFailure failure, const QString &host)
{
    // Only UnknownHost uses the host. Other, or any value outside the enum, reaches the general
    // phrase after the switch.
    switch (failure) {
    case NetworkFailure::UnknownHost:
        return QStringLiteral("neznámý počítač %1").arg(host);
    case NetworkFailure::Refused:
        return QStringLiteral("spojení odmítnuto");
    case NetworkFailure::NoAnswer:
        return QStringLiteral("server neodpovídá");
    case NetworkFailure::Unreachable:
        return QStringLiteral("síť je nedostupná");
    case NetworkFailure::Lost:
        return QStringLiteral("spojení ztraceno");
    case NetworkFailure::Other:
        break;
    }
    return QStringLiteral("chyba spojení");
}

QString lostPortReason()
{
    return QStringLiteral("port odpojen");
}

QString unconfirmedReason(const QStringList &names)
{
    // The names are joined with commas: {"baud", "parity"} gives "server nepotvrdil baud, parity".
    return QStringLiteral("server nepotvrdil %1").arg(names.join(QStringLiteral(", ")));
}
