// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Transfer.h"

namespace {

QString seconds(int ms)
{
    // Rounds up to whole seconds: 1 ms gives "1 s", 60000 gives "60 s" and 0 gives "0 s".
    return QString::number((ms + 999) / 1000) + QStringLiteral(" s");
}

} // namespace

namespace TransferReasons {

QString notStarted(int ms)
{
    return QStringLiteral("zařízení nezačalo do ") + seconds(ms);
}

QString faultsInARow(int count)
{
    return QString::number(count) + QStringLiteral(" chyb za sebou");
}

QString cancelledByDevice()
{
    return QStringLiteral("zařízení přenos zrušilo");
}

QString diskFull()
{
    return QStringLiteral("málo místa na disku");
}

QString noAnswer(int ms)
{
    return QStringLiteral("zařízení neodpovědělo do ") + seconds(ms);
}

QString skippedByDevice()
{
    return QStringLiteral("zařízení soubor odmítlo");
}

QString shorterThanOffered()
{
    return QStringLiteral("soubor je kratší, než zařízení ohlásilo");
}

} // namespace TransferReasons
