// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The received bytes as the rows of a hex dump: for every 16 bytes an
// offset, the bytes in hex (a gap after the eighth) and the characters they
// stand for, control characters as their pictures:
//
//   0000000010  41 54 0D 4F 4B 0D 21 ...  AT␍OK␍!
//
// A row is made only when asked for, from the stored bytes, so the dump
// costs nothing of its own however large the text. Every function takes the
// size the text had, so that a row can be made as it was before more bytes
// came (what screen readers are told changed).
#pragma once

#include "text/CodePage.h"

#include <QString>

class ReceivedText;

namespace HexRows {

constexpr int bytesPerRow = 16;
constexpr int rowLength = 78; // characters of a row, without its line break
constexpr int rowWithBreak = rowLength + 1;
constexpr int offsetDigits = 10;
constexpr int firstHexColumn = offsetDigits + 2;
constexpr int firstCharacterColumn = firstHexColumn + 3 * bytesPerRow + 2;

// An empty text still has its first row, with the offset alone.
qsizetype rowCount(qsizetype size);
// A byte's character is its own in a single-byte code page; in UTF-8, whose
// characters may take several bytes, a byte above 0x7F shows as U+FFFD.
QString row(const ReceivedText &text, qsizetype index, qsizetype size,
    CodePage page = CodePage::Windows1250);
// The rows fromRow..toRow, each ending in "\n".
QString rows(const ReceivedText &text, qsizetype fromRow, qsizetype toRow, qsizetype size,
    CodePage page = CodePage::Windows1250);

// Where a byte's hex digits start in its row, and which byte a column of a
// row stands for (the hex digits or the character).
int hexColumn(int indexInRow);
int byteInRow(int column);

} // namespace HexRows
