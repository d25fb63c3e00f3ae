// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "HexRows.h"

#include "ReceivedText.h"
#include "ShownText.h"

#include <algorithm>

namespace HexRows {

qsizetype rowCount(qsizetype size)
{
    // The count rounds up, and the max keeps one row for an empty text: 17 bytes give 2 rows, 0
    // bytes give 1.
    return std::max<qsizetype>(1, (size + bytesPerRow - 1) / bytesPerRow);
}

int hexColumn(int indexInRow)
{
    // Each byte takes three columns (two digits and a space), and bytes from the ninth on take one
    // more for the gap: byte 8 starts at 12 + 24 + 1 = 37.
    return firstHexColumn + 3 * indexInRow + (indexInRow >= bytesPerRow / 2 ? 1 : 0);
}

int byteInRow(int column)
{
    if (column >= firstCharacterColumn)
        return std::min(column - firstCharacterColumn, bytesPerRow - 1);
    int inHex = std::max(0, column - firstHexColumn);
    // Past the gap, one column is taken off, and the gap itself (inHex 24) goes to byte 8 like the
    // column after it. Columns before the hex part go to byte 0.
    if (inHex >= 3 * bytesPerRow / 2)
        inHex = std::max(3 * bytesPerRow / 2, inHex - 1);
    return std::min(inHex / 3, bytesPerRow - 1);
}

QString row(const ReceivedText &text, qsizetype index, qsizetype size, CodePage page)
{
    static const char digits[] = "0123456789ABCDEF";
    QString shown(rowLength, u' ');
    const qsizetype from = index * bytesPerRow;
    for (int digit = offsetDigits - 1; digit >= 0; --digit)
        shown[offsetDigits - 1 - digit] = QLatin1Char(digits[(from >> (4 * digit)) & 15]);
    // Rows at or past the size show their offset alone, and the last row shows only the bytes it
    // has.
    const int count = int(std::clamp<qsizetype>(size - from, 0, bytesPerRow));
    for (int i = 0; i < count; ++i) {
        const unsigned char byte = text.at(from + i);
        shown[hexColumn(i)] = QLatin1Char(digits[byte >> 4]);
        shown[hexColumn(i) + 1] = QLatin1Char(digits[byte & 15]);
        shown[firstCharacterColumn + i]
            = QChar(char16_t(ShownText::pictureOf(CodePages::decodeByte(page, byte).unicode())));
    }
    return shown;
}

QString rows(
    const ReceivedText &text, qsizetype fromRow, qsizetype toRow, qsizetype size, CodePage page)
{
    QString shown;
    shown.reserve((toRow - fromRow) * rowWithBreak);
    for (qsizetype index = fromRow; index < toRow; ++index)
        shown += row(text, index, size, page) + u'\n';
    return shown;
}

} // namespace HexRows
