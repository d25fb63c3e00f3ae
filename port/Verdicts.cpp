// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Verdicts.h"

#include "text/Reasons.h"

namespace Verdicts {

// Every verdict built here starts with the mode string exactly as given, followed by " : " and the
// verdict in capitals.
QString opened(const QString &mode)
{
    return mode + QStringLiteral(" : OTEVŘEN");
}

QString remarked(const QString &mode, const QString &remark)
{
    // Built on opened, so a remark reads as the opened verdict followed by " – " and the remark;
    // reopened in turn is remarked with a fixed remark.
    return opened(mode) + QStringLiteral(" – ") + remark;
}

QString reopened(const QString &mode)
{
    return remarked(mode, QStringLiteral("znovu připojen"));
}

QString connecting(const QString &mode)
{
    return mode + QStringLiteral(" : PŘIPOJUJE SE");
}

QString notOpened(const QString &mode, const QString &reason)
{
    return mode + QStringLiteral(" : NEOTEVŘEN – ") + reason;
}

QString closed(const QString &mode)
{
    return mode + QStringLiteral(" : ZAVŘEN");
}

QString lost(const QString &mode, const QString &reason)
{
    // Built on closed the same way, so a lost port reads as the closed verdict followed by the
    // reason.
    return closed(mode) + QStringLiteral(" – ") + reason;
}

QString sending(const QString &mode, qint64 remaining)
{
    return mode + QStringLiteral(" : ODESÍLÁ SE – zbývá %1 B").arg(czechByteCount(remaining));
}

QString sendRefused(const QString &mode, const QString &reason)
{
    return mode + QStringLiteral(" : NEODESLÁNO – ") + reason;
}

QString notSent(qint64 bytes)
{
    // This carries no mode and begins with " – ", so it goes after a whole verdict, as in
    // closed(mode) + notSent(12).
    return QStringLiteral(" – neodesláno %1 B").arg(czechByteCount(bytes));
}

QString notSentIfAny(qint64 bytes)
{
    // Zero or a negative count gives an empty string, so callers can append it without checking
    // first.
    return bytes > 0 ? notSent(bytes) : QString();
}

} // namespace Verdicts
