// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceivedText.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The line breaks in size bytes from offset on, which follow the byte
// before: each CR, and each LF where lineFeedBreaks(offset, before) says;
// handed to took(offset) while it returns true. CRs are found with memchr,
// and LFs looked for only where they may break a line.
template <typename LineFeedBreaks, typename Took>
bool findLineBreaks(const char *data, qsizetype size, qsizetype offset, unsigned char before,
    bool lineFeedsMayBreak, LineFeedBreaks lineFeedBreaks, Took took)
{
    const char *end = data + size;
    for (const char *at = data; at < end;) {
        const char *found
            = static_cast<const char *>(std::memchr(at, ReceivedText::lineBreak, size_t(end - at)));
        const char *stop = found ? found : end;
        for (const char *feed; lineFeedsMayBreak
             && (feed = static_cast<const char *>(
                     std::memchr(at, ReceivedText::lineFeed, size_t(stop - at))));
             at = feed + 1) {
            const qsizetype feedAt = offset + (feed - data);
            if (lineFeedBreaks(feedAt, feed > data ? uchar(feed[-1]) : before) && !took(feedAt))
                return false;
        }
        if (!found)
            break;
        if (!took(offset + (found - data)))
            return false;
        at = found + 1;
    }
    return true;
}

// The same bytes as pieces of lines, each line break ending one; the LF
// of a CR LF is part of its CR's line break, in no piece.
template <typename LineFeedBreaks>
void linePiecesIn(const char *data, qsizetype size, qsizetype offset, unsigned char before,
    bool lineFeedsMayBreak, LineFeedBreaks lineFeedBreaks, qint64 arrivedAt,
    const ReceivedText::TakePiece &take)
{
    qsizetype start = 0;
    const auto pastCrLf = [&] {
        if (start < size && data[start] == ReceivedText::lineFeed
            && ReceivedText::endsCrLf(offset + start, start > 0 ? uchar(data[start - 1]) : before))
            ++start;
    };
    pastCrLf();
    findLineBreaks(
        data, size, offset, before, lineFeedsMayBreak, lineFeedBreaks, [&](qsizetype breakAt) {
            const qsizetype end = breakAt - offset;
            take({data + start, end - start, offset + start, arrivedAt, true});
            start = end + 1;
            pastCrLf();
            return true;
        });
    if (start < size)
        take({data + start, size - start, offset + start, arrivedAt, false});
}

} // namespace

ReceivedText::ReceivedText() = default;

// A line is stamped when its first byte arrives: the last line, which may
// still be waiting for it, and each line that starts within these bytes.
// An LF that breaks no line shows nothing and is no line's first byte, so
// the line after a CR LF is stamped with what follows the LF.
void ReceivedText::append(const QByteArray &bytes, qint64 arrivedAt)
{
    if (bytes.isEmpty())
        return;
    const qsizetype from = store.size();
    const unsigned char before = from > 0 ? store.at(from - 1) : 0;
    const bool continuesStampedLine = arrivals.size() / qsizetype(sizeof(qint64)) == lines;
    if (continuesStampedLine && lineArrival(lines - 1) != arrivedAt) {
        const Continuation continuation{from, arrivedAt};
        continuations.append(reinterpret_cast<const char *>(&continuation), sizeof continuation);
    }
    store.append(bytes.constData(), bytes.size());
    // Whether these bytes of the last line, lineFrom..lineTo, are LFs that
    // show nothing, and nothing else.
    const auto byteAt = [&](qsizetype offset) { return uchar(bytes[offset - from]); };
    const auto onlyHiddenLineFeeds = [&](qsizetype lineFrom, qsizetype lineTo) {
        for (qsizetype offset = lineFrom; offset < lineTo; ++offset)
            if (byteAt(offset) != uchar(lineFeed)
                || lineFeedBreaksAt(offset, offset > from ? byteAt(offset - 1) : before))
                return false;
        return true;
    };
    qsizetype lineFrom = from;
    const auto stampIfBegun = [&](qsizetype lineTo) {
        if (arrivals.size() / qsizetype(sizeof(qint64)) < lines
            && !onlyHiddenLineFeeds(lineFrom, lineTo))
            stampLine(arrivedAt);
    };
    forEachLineBreak(from, store.size(), [&](qsizetype lineBreakAt) {
        stampIfBegun(lineBreakAt + 1);
        lineFrom = lastLineStart = lineBreakAt + 1;
        if (lines++ % linesPerMark == 0 || lastLineStart - lineMarks.back().start >= bytesPerMark)
            lineMarks.push_back({lines - 1, lastLineStart});
        return true;
    });
    stampIfBegun(store.size());
}

void ReceivedText::setLineFeedBreaks(bool breaks)
{
    if (breaks == lineFeedsBreak)
        return;
    lineFeedsBreak = breaks;
    if (breaks)
        lineFeedSpans.push_back({size(), std::numeric_limits<qsizetype>::max()});
    else if (lineFeedSpans.back().first == size())
        lineFeedSpans.pop_back();
    else
        lineFeedSpans.back().second = size();
}

bool ReceivedText::inLineFeedSpan(qsizetype offset) const
{
    const auto span = std::upper_bound(lineFeedSpans.begin(), lineFeedSpans.end(), offset,
        [](qsizetype offset, const Range &span) { return offset < span.first; });
    return span != lineFeedSpans.begin() && offset < std::prev(span)->second;
}

bool ReceivedText::lineFeedsMayBreakIn(qsizetype from, qsizetype to) const
{
    const auto span = std::upper_bound(lineFeedSpans.begin(), lineFeedSpans.end(), from,
        [](qsizetype offset, const Range &span) { return offset < span.first; });
    return (span != lineFeedSpans.begin() && from < std::prev(span)->second)
        || (span != lineFeedSpans.end() && span->first < to);
}

// A block at a time, lone LFs looked for only where the rule held.
template <typename Took>
void ReceivedText::forEachLineBreak(qsizetype from, qsizetype to, Took took) const
{
    while (from < to) {
        const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
        const unsigned char before = from > 0 ? store.at(from - 1) : 0;
        const char *data = store.block(from / blockSize) + from % blockSize;
        const auto breaks = [this](qsizetype offset, unsigned char before) {
            return lineFeedBreaksAt(offset, before);
        };
        if (!findLineBreaks(data, inBlock, from, before, lineFeedsMayBreakIn(from, from + inBlock),
                breaks, took))
            return;
        from += inBlock;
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
    continuations.clear();
    lineMarks.assign(1, {0, 0});
    lines = 1;
    lastLineStart = 0;
    lineFeedSpans.clear();
    if (lineFeedsBreak)
        lineFeedSpans.push_back({0, std::numeric_limits<qsizetype>::max()});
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
    if (atMost <= 0)
        return 0;
    forEachLineBreak(from, to, [&](qsizetype lineBreakAt) {
        *after = lineBreakAt + 1;
        return ++count < atMost;
    });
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

qsizetype ReceivedText::lineOf(qsizetype offset) const
{
    return lineAndStartOf(offset).first;
}

// Every line start between two marks lies within bytesPerMark of the first,
// so the count stops there.
std::pair<qsizetype, qsizetype> ReceivedText::lineAndStartOf(qsizetype offset) const
{
    if (offset >= lastLineStart)
        return {lines - 1, lastLineStart};
    const auto mark = std::prev(std::upper_bound(lineMarks.begin(), lineMarks.end(), offset,
        [](qsizetype offset, const LineMark &mark) { return offset < mark.start; }));
    qsizetype start = mark->start;
    const qsizetype breaks
        = lineBreaksIn(mark->start, std::min(offset, mark->start + bytesPerMark), size(), &start);
    return {mark->line + breaks, start};
}

ReceivedText::Continuation ReceivedText::continuationAt(qsizetype index) const
{
    const qsizetype offset = index * qsizetype(sizeof(Continuation));
    Continuation continuation;
    std::memcpy(&continuation,
        continuations.block(offset / continuations.blockSize())
            + offset % continuations.blockSize(),
        sizeof continuation);
    return continuation;
}

void ReceivedText::forEachLinePiece(
    qsizetype from, qsizetype to, LineFeeds feeds, const TakePiece &take) const
{
    const auto breaks = [this, feeds](qsizetype offset, unsigned char before) {
        return lineFeedBreaksAt(offset, before, feeds);
    };
    while (from < to) {
        const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
        const unsigned char before = from > 0 ? store.at(from - 1) : 0;
        const char *data = store.block(from / blockSize) + from % blockSize;
        const bool lineFeedsMayBreak
            = feeds == LineFeeds::AllBreak || lineFeedsMayBreakIn(from, from + inBlock);
        linePiecesIn(data, inBlock, from, before, lineFeedsMayBreak, breaks, 0, take);
        from += inBlock;
    }
}

void ReceivedText::forEachLinePiece(QByteArrayView bytes, qsizetype offset, unsigned char before,
    qint64 arrivedAt, const TakePiece &take)
{
    linePiecesIn(
        bytes.data(), bytes.size(), offset, before, true,
        [](qsizetype offset, unsigned char before) { return !endsCrLf(offset, before); }, arrivedAt,
        take);
}

// A piece's first byte arrived with its line's first, unless an append
// that continued the line brought it: the latest such at or before it, in
// its line, tells.
void ReceivedText::forEachTimedLinePiece(
    qsizetype from, qsizetype to, LineFeeds feeds, const TakePiece &take) const
{
    // Named apart, not bound as a pair: the lambdas below change them.
    const std::pair<qsizetype, qsizetype> first = lineAndStartOf(from);
    qsizetype line = first.first;
    qsizetype lineFrom = first.second;
    qint64 lineTime = lineArrival(line);
    const qsizetype count = continuationCount();
    // the first continuation after from, and the latest at or before it
    qsizetype next = 0;
    for (qsizetype past = count; next < past;) {
        const qsizetype middle = (next + past) / 2;
        if (continuationAt(middle).offset <= from)
            next = middle + 1;
        else
            past = middle;
    }
    Continuation latest = next > 0 ? continuationAt(next - 1) : Continuation{-1, 0};
    forEachLinePiece(from, to, feeds, [&](const LinePiece &piece) {
        for (; next < count && continuationAt(next).offset <= piece.offset; ++next)
            latest = continuationAt(next);
        LinePiece timed = piece;
        timed.arrivedAt = latest.offset >= lineFrom ? latest.arrivedAt : lineTime;
        take(timed);
        const qsizetype breakAt = piece.offset + piece.size;
        if (piece.ends
            && (at(breakAt) == uchar(lineBreak)
                || lineFeedBreaksAt(breakAt, breakAt > 0 ? at(breakAt - 1) : 0))) {
            lineFrom = breakAt + 1;
            lineTime = lineArrival(++line);
        }
    });
}

QByteArray ReceivedText::bytes(qsizetype from, qsizetype to) const
{
    QByteArray range;
    range.reserve(to - from);
    forEachPiece(from, to, [&](const char *data, qsizetype size) { range.append(data, size); });
    return range;
}

// Copies spans between the CRs and LFs as they stand, and handles each of
// those by the rule; where a line break is written as CR LF, a CR LF that
// came stays as it came, so text of CR LF lines is copied in long spans.
QByteArray ReceivedText::textBytes(qsizetype from, qsizetype to, QByteArrayView lineBreakAs) const
{
    const bool crLfStays = lineBreakAs == QByteArrayView("\r\n");
    QByteArray text;
    text.reserve(to - from);
    qsizetype pieceFrom = from;
    forEachPiece(from, to, [&](const char *data, qsizetype size) {
        const char *end = data + size;
        const char *copied = data;
        const auto find = [&](const char *after, char byte) {
            return static_cast<const char *>(std::memchr(after, byte, size_t(end - after)));
        };
        const auto followedByLineFeed = [&](const char *carriageReturn) {
            const qsizetype next = pieceFrom + (carriageReturn - data) + 1;
            return carriageReturn + 1 < end ? carriageReturn[1] == lineFeed
                                            : next < to && at(next) == uchar(lineFeed);
        };
        for (const char *cr = find(data, lineBreak), *lf = find(data, lineFeed); cr || lf;) {
            const qsizetype offset = pieceFrom + ((cr && (!lf || cr < lf) ? cr : lf) - data);
            if (cr && (!lf || cr < lf)) {
                if (!crLfStays || !followedByLineFeed(cr)) {
                    text.append(copied, cr - copied).append(lineBreakAs);
                    copied = cr + 1;
                }
                cr = find(cr + 1, lineBreak);
                continue;
            }
            const unsigned char before = lf > data ? uchar(lf[-1])
                : offset > 0                       ? at(offset - 1)
                                                   : 0;
            // The LF of a CR LF that stayed, its CR in these bytes too.
            if (!crLfStays || before != uchar(lineBreak) || offset == from) {
                text.append(copied, lf - copied);
                if (lineFeedBreaksAt(offset, before))
                    text.append(lineBreakAs);
                copied = lf + 1;
            }
            lf = find(lf + 1, lineFeed);
        }
        text.append(copied, end - copied);
        pieceFrom += size;
    });
    return text;
}
