// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The words a transfer is said in, written once: what the status line
// shows after the port's mode string, as it goes and at its end, and what
// a recording notes of each file. Counts are grouped as Czech writes them,
// with a no-break space, and fractions have a decimal comma.
#pragma once

#include "Transfer.h"

namespace TransferVerdicts {

// " : ZMODEM – NAME – 45 % (135 168 z 300 000 B, 10,3 kB/s)"
QString progress(const Transfer::Status &status, qint64 elapsedMs);
// " : ZMODEM HOTOVO – NAME – 300 000 B za 2,1 s", "... ZRUŠENO – NAME –
// přeneseno X z Y B" (the device's cancel says so before the count),
// "... SELHAL – NAME – REASON"
QString ended(const Transfer::Status &status, qint64 elapsedMs);
// " : ZMODEM NEZAČAL – REASON"
QString notStarted(const QString &protocol, const QString &reason);
// A file's start or end as a recording notes it; startedAt is its start's.
QString fileNote(const QString &protocol, const Transfer::Event &event, qint64 startedAt);
// The share of the current file done, in per cent; 0 while its size is
// unknown.
int percentDone(const Transfer::Status &status);

} // namespace TransferVerdicts
