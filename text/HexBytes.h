// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes written as hex: pairs of hex digits, in either case, with blanks
// and line breaks anywhere between the pairs or none ("41 42 0D 0A",
// "41420d0a"). Anything else is refused as a whole, naming the piece that
// is not a byte and its line, so that nothing half right goes out.
#pragma once

#include <QByteArray>
#include <QString>

struct HexBytes {
    QByteArray bytes;
    QString refusal; // Czech; empty when every piece is a byte
};

HexBytes parseHexBytes(const QString &text);
// A hex digit's value, in either case; -1 for any other character.
int hexDigitValue(QChar character);
// Appends the bytes a run of digit pairs ("0d0A") writes; false, with
// nothing appended, when the run is anything else.
bool appendHexRun(QStringView run, QByteArray &bytes);
