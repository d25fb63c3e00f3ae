// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceivedText.h"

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
