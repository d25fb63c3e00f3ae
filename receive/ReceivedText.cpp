// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceivedText.h"

#include "serial/Windows1250.h"

#include <algorithm>
#include <cstring>

ReceivedText::ReceivedText() = default;

// A line is stamped when its first byte arrives: the last line, which may
// still be waiting for it, and each line that starts within these bytes.
void ReceivedText::append(const QByteArray &bytes, qint64 arrivedAt)
{
    if (bytes.isEmpty())
        return;
    if (arrivals.size() / qsizetype(sizeof(qint64)) < lines)
        stampLine(arrivedAt);
    const qsizetype from = store.size();
    store.append(bytes.constData(), bytes.size());
    const char *data = bytes.constData();
    const char *end = data + bytes.size();
    for (const char *found = data;
         (found = static_cast<const char *>(std::memchr(found, lineBreak, size_t(end - found))));
         ++found) {
        lastLineStart = from + (found - data) + 1;
        if (lines++ % linesPerMark == 0 || lastLineStart - lineMarks.back().start >= bytesPerMark)
            lineMarks.push_back({lines - 1, lastLineStart});
        if (found + 1 < end)
            stampLine(arrivedAt);
    }
}

void ReceivedText::stampLine(qint64 arrivedAt)
{
    arrivals.append(reinterpret_cast<const char *>(&arrivedAt), sizeof arrivedAt);
}

qint64 ReceivedText::lineArrival(qsizetype line) const
{
    const qsizetype offset = line * qsizetype(sizeof(qint64));
    if (line < 0 || offset >= arrivals.size())
        return -1;
    qint64 arrivedAt = 0;
    std::memcpy(
        &arrivedAt, arrivals.block(offset / blockSize) + offset % blockSize, sizeof arrivedAt);
    return arrivedAt;
}

void ReceivedText::clear()
{
    store.clear();
    arrivals.clear();
    lineMarks.assign(1, {0, 0});
    lines = 1;
    lastLineStart = 0;
}

QString ReceivedText::takeOverflowFailure()
{
    const QString failure = store.takeOverflowFailure();
    return failure.isEmpty() ? arrivals.takeOverflowFailure() : failure;
}

// Counts the line breaks in from..to, at most atMost of them; after is where
// the line after the last one counted starts.
qsizetype ReceivedText::lineBreaksIn(
    qsizetype from, qsizetype to, qsizetype atMost, qsizetype *after) const
{
    qsizetype count = 0;
    *after = from;
    while (from < to && count < atMost) {
        const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
        const char *data = store.block(from / blockSize) + from % blockSize;
        for (const char *found = data; count < atMost
             && (found = static_cast<const char *>(
                     std::memchr(found, lineBreak, size_t(data + inBlock - found))));
             ++found) {
            ++count;
            *after = from + (found - data) + 1;
        }
        from += inBlock;
    }
    return count;
}

qsizetype ReceivedText::lineStart(qsizetype line) const
{
    if (line >= lines - 1)
        return lastLineStart;
    const auto mark = std::prev(std::upper_bound(lineMarks.begin(), lineMarks.end(), line,
        [](qsizetype line, const LineMark &mark) { return line < mark.line; }));
    qsizetype start = mark->start;
    lineBreaksIn(mark->start, size(), line - mark->line, &start);
    return start;
}

qsizetype ReceivedText::lineEnd(qsizetype line) const
{
    return line + 1 < lines ? lineStart(line + 1) - 1 : size();
}

// Every line start between two marks lies within bytesPerMark of the first,
// so the count stops there.
qsizetype ReceivedText::lineOf(qsizetype offset) const
{
    if (offset >= lastLineStart)
        return lines - 1;
    const auto mark = std::prev(std::upper_bound(lineMarks.begin(), lineMarks.end(), offset,
        [](qsizetype offset, const LineMark &mark) { return offset < mark.start; }));
    qsizetype after = 0;
    return mark->line
        + lineBreaksIn(mark->start, std::min(offset, mark->start + bytesPerMark), size(), &after);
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
    if (byte < 0x20)
        return QChar(char16_t(0x2400 + byte));
    if (byte == 0x7F)
        return QChar(char16_t(0x2421));
    const QChar character = Windows1250::decodeByte(byte);
    return character.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter)
                                                        : character;
}

QString ReceivedText::shown(qsizetype from, qsizetype to) const
{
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
    if (offset >= size())
        return {size(), size()};
    const Kind kind = kindAt(offset);
    if (kind == Kind::Other)
        return {offset, offset + 1};
    qsizetype from = offset;
    while (from > 0 && kindAt(from - 1) == kind)
        --from;
    qsizetype to = offset + 1;
    while (to < size() && kindAt(to) == kind)
        ++to;
    return {from, to};
}

ReceivedText::Range ReceivedText::sentenceAt(qsizetype offset) const
{
    if (offset >= size())
        return {size(), size()};
    const qsizetype line = lineOf(offset);
    const qsizetype lineFrom = lineStart(line);
    const qsizetype lineTo = lineEnd(line);
    // A sentence starts at the line's start, or at a character that is not
    // blank after a '.', '!' or '?' and at least one blank.
    const auto startsSentence = [&](qsizetype position) {
        if (position == lineFrom)
            return true;
        if (kindAt(position) == Kind::Blank || kindAt(position - 1) != Kind::Blank)
            return false;
        qsizetype before = position - 1;
        while (before > lineFrom && kindAt(before) == Kind::Blank)
            --before;
        const unsigned char byte = at(before);
        return byte == '.' || byte == '!' || byte == '?';
    };
    qsizetype from = std::min(offset, lineTo);
    while (!startsSentence(from))
        --from;
    qsizetype to = std::min(offset, lineTo) + 1;
    while (to < lineTo && !startsSentence(to))
        ++to;
    if (to >= lineTo)
        to = std::min(lineTo + 1, size()); // the last sentence takes the line break
    return {from, to};
}

qsizetype ReceivedText::nextWordStart(qsizetype offset) const
{
    if (offset >= size())
        return size();
    qsizetype next = wordAt(offset).second;
    while (next < size() && kindAt(next) == Kind::Blank)
        ++next;
    return next;
}

qsizetype ReceivedText::previousWordStart(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    qsizetype before = offset - 1;
    while (before > 0 && kindAt(before) == Kind::Blank)
        --before;
    return wordAt(before).first;
}
