// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Rows of readings as a spreadsheet reads them in Czech: UTF-8 with a
// byte-order mark, fields between semicolons, decimal commas, a header
// "čas;NAME;…" and each row's arrival time as YYYY-MM-DD HH:MM:SS.mmm; a
// channel without a value on a row has an empty field.
#pragma once

#include <QtGlobal>

class QIODevice;
class ReadingSummary;
class ReceivedText;

// Writes rows from..to; false when the device did not take it all.
bool writeReadingsCsv(const ReadingSummary &summary, const ReceivedText &text, qsizetype from,
    qsizetype to, QIODevice &out);
