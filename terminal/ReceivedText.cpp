// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceivedText.h"

#include "serial/Windows1250.h"

#include <algorithm>
#include <cstring>

void ReceivedText::append(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    // The bytes go in pieces, each filling at most what is left of the last block.
    for (qsizetype left = bytes.size(); left > 0;) {
        // A length on a block boundary, 0 included, means the last block is full or there is none,
        // so the block count stays length / blockSize rounded up.
        if (length % blockSize == 0)
            blocks.emplace_back(new char[blockSize]); // left unwritten, so not yet in memory
        // With the last block holding all but 6 bytes, 10 arriving bytes go as 6 into it and 4
        // into a new block.
        const qsizetype piece = std::min(left, blockSize - length % blockSize);
        std::memcpy(&blocks.back()[length % blockSize], data, size_t(piece));
        // Each CR in the piece records the offset after it as a line's start. Offsets only grow,
        // so lineStarts stays sorted for lineOf, and a CR as the last byte starts an empty line at
        // the end.
        for (const char *found = data; (found = static_cast<const char *>(std::memchr(
                                            found, lineBreak, size_t(data + piece - found))));
             ++found)
            lineStarts.push_back(length + (found - data) + 1);
        length += piece;
        data += piece;
        left -= piece;
    }
}

void ReceivedText::clear()
{
    blocks.clear();
    length = 0;
    // One line starting at 0 is kept, so lineStarts is never empty and lineOf always finds a line.
    lineStarts.assign(1, 0);
}

qsizetype ReceivedText::lineEnd(qsizetype line) const
{
    // A line that has a next one ends at that line's start minus one, its CR; the last line ends
    // at the text's end.
    return line + 1 < lineCount() ? lineStarts[line + 1] - 1 : length;
}

qsizetype ReceivedText::lineOf(qsizetype offset) const
{
    return std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin() - 1;
}

QByteArray ReceivedText::bytes(qsizetype from, qsizetype to) const
{
    QByteArray range;
    range.reserve(to - from);
    forEachPiece(from, to, [&](const char *data, qsizetype size) { range.append(data, size); });
    return range;
}

QString ReceivedText::characters(qsizetype from, qsizetype to, QStringView lineBreakAs) const
{
    QString text;
    text.reserve(to - from);
    // Unlike shown(), bytes are decoded as they are, without control pictures, for copying.
    for (qsizetype offset = from; offset < to; ++offset) {
        if (at(offset) == static_cast<unsigned char>(lineBreak))
            text.append(lineBreakAs);
        else
            text.append(Windows1250::decodeByte(at(offset)));
    }
    return text;
}

QChar ReceivedText::shownAs(unsigned char byte)
{
    // C0 controls map onto the control pictures in the same order, and DEL onto its own picture.
    if (byte < 0x20)
        return QChar(char16_t(0x2400 + byte));
    if (byte == 0x7F)
        return QChar(char16_t(0x2421));
    const QChar character = Windows1250::decodeByte(byte);
    // Decoded characters that are still controls get the replacement mark.
    return character.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter)
                                                        : character;
}

QString ReceivedText::shown(qsizetype from, qsizetype to) const
{
    // One character per byte, so every slot is written below and none is left uninitialized.
    QString text(to - from, Qt::Uninitialized);
    for (qsizetype offset = from; offset < to; ++offset) {
        const unsigned char byte = at(offset);
        text[offset - from] = byte == static_cast<unsigned char>(lineBreak) ? QChar(u'\n')
            : byte == '\t'                                                  ? QChar(u'\t')
                                                                            : shownAs(byte);
    }
    return text;
}

ReceivedText::Kind ReceivedText::kindAt(qsizetype offset) const
{
    const unsigned char byte = at(offset);
    if (byte == ' ' || byte == '\t')
        return Kind::Blank;
    const QChar character = Windows1250::decodeByte(byte);
    return character.isLetterOrNumber() || character == u'_' ? Kind::Word : Kind::Other;
}

ReceivedText::Range ReceivedText::wordAt(qsizetype offset) const
{
    // At or past the end the range is empty at the end.
    if (offset >= length)
        return {length, length};
    const Kind kind = kindAt(offset);
    // Any other character stands alone; a word or blank run grows both ways while the kind stays
    // the same.
    if (kind == Kind::Other)
        return {offset, offset + 1};
    qsizetype from = offset;
    while (from > 0 && kindAt(from - 1) == kind)
        --from;
    qsizetype to = offset + 1;
    while (to < length && kindAt(to) == kind)
        ++to;
    return {from, to};
}

ReceivedText::Range ReceivedText::sentenceAt(qsizetype offset) const
{
    if (offset >= length)
        return {length, length};
    // A sentence never leaves its line.
    const qsizetype line = lineOf(offset);
    const qsizetype lineFrom = lineStarts[line];
    const qsizetype lineTo = lineEnd(line);
    // A sentence starts at the line's start, or at a character that is not
    // blank after a '.', '!' or '?' and at least one blank.
    const auto startsSentence = [&](qsizetype position) {
        if (position == lineFrom)
            return true;
        // A blank never starts a sentence, and neither does a character right after a non-blank;
        // the blanks before it are then skipped back to find the punctuation.
        if (kindAt(position) == Kind::Blank || kindAt(position - 1) != Kind::Blank)
            return false;
        qsizetype before = position - 1;
        while (before > lineFrom && kindAt(before) == Kind::Blank)
            --before;
        const unsigned char byte = at(before);
        return byte == '.' || byte == '!' || byte == '?';
    };
    // In "Hi. Yo\r" offset 5 walks back to 4, where 'Y' follows a blank after '.', and the end
    // scans to the line's end and takes the CR: 4..7. Offset 0 gives 0..4.
    qsizetype from = std::min(offset, lineTo);
    while (!startsSentence(from))
        --from;
    qsizetype to = std::min(offset, lineTo) + 1;
    while (to < lineTo && !startsSentence(to))
        ++to;
    if (to >= lineTo)
        to = std::min(lineTo + 1, length); // the last sentence takes the line break
    return {from, to};
}

qsizetype ReceivedText::nextWordStart(qsizetype offset) const
{
    if (offset >= length)
        return length;
    // The end of the run at offset, then past blanks: in "ab  cd" offset 0 gives 4.
    qsizetype next = wordAt(offset).second;
    while (next < length && kindAt(next) == Kind::Blank)
        ++next;
    return next;
}

qsizetype ReceivedText::previousWordStart(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    // Blanks behind offset are skipped first, so in "ab  cd" offset 4 goes back to 1 and then to
    // its word's start, 0.
    qsizetype before = offset - 1;
    while (before > 0 && kindAt(before) == Kind::Blank)
        --before;
    return wordAt(before).first;
}
