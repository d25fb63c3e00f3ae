// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Everything the receive box holds, as received: every byte as the line
// delivered it (how they read is ShownText's), where its lines break, and
// when each line's first byte arrived, at a memory cost that stays flat
// however much arrives.
//
// A CR breaks a line. An LF after a CR is part of that line break, and a
// lone LF breaks a line only where the text was told it does: the rule is
// switched at a place, from which on it holds, so what arrived before keeps
// the lines it had. An LF that breaks no line shows nothing.
//
// The bytes sit in a BlockStore of 1 MiB blocks, the newest 32 in memory
// and the older ones in an overflow file; each line's arrival time (8 bytes
// a line) sits in another, with 4 blocks in memory, and where bytes that
// arrived later continued a line, their offset and time (16 bytes such an
// append), so that the time every byte arrived is known. Lines are found
// through a sparse index (the start of every 64th line, and of any line
// more than 64 KiB past the last one indexed), so finding a line scans at
// most 64 KiB. Appending costs what arrived; every read costs what it
// returns, never the size of the whole.
#pragma once

#include "BlockStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <functional>
#include <utility>
#include <vector>

class ReceivedText {
public:
    static constexpr char lineBreak = '\r';
    static constexpr char lineFeed = '\n';
    static constexpr qsizetype blockSize = 1 << 20;
    static constexpr qsizetype blocksInMemory = 32;
    using Range = std::pair<qsizetype, qsizetype>; // from, to (past the end)
    // Which lone LFs break a line: those where the text was told they do,
    // or all of them (a reader that takes LF-ended lines whatever the box
    // shows, such as the plot).
    enum class LineFeeds { AsTold, AllBreak };
    // A stretch of one line's bytes, without its line break.
    struct LinePiece {
        const char *data;
        qsizetype size;
        qsizetype offset; // of its first byte
        qint64 arrivedAt; // when its first byte arrived (by forEachTimedLinePiece)
        bool ends; // its line's break follows it
    };
    using TakePiece = std::function<void(const LinePiece &piece)>;

    ReceivedText();

    // Bytes that arrived together, at that time (milliseconds since the
    // epoch, when the serial line read them).
    void append(const QByteArray &bytes, qint64 arrivedAt = QDateTime::currentMSecsSinceEpoch());
    void clear(); // the overflow files' contents go too
    // Whether a lone LF breaks a line, from the end of what has arrived on.
    void setLineFeedBreaks(bool breaks);
    bool lineFeedBreaks() const { return lineFeedsBreak; }
    // Whether the LF at offset, after the byte before, is a CR LF's: part
    // of its CR's line break.
    static bool endsCrLf(qsizetype offset, unsigned char before)
    {
        return before == uchar(lineBreak) && offset > 0;
    }
    // Whether the LF at offset, after the byte before, breaks a line.
    bool lineFeedBreaksAt(
        qsizetype offset, unsigned char before, LineFeeds feeds = LineFeeds::AsTold) const
    {
        return !endsCrLf(offset, before)
            && (feeds == LineFeeds::AllBreak || (!lineFeedSpans.empty() && inLineFeedSpan(offset)));
    }

    qsizetype size() const { return store.size(); }
    unsigned char at(qsizetype offset) const { return store.at(offset); }

    qsizetype lineCount() const { return lines; }
    qsizetype lineStart(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const; // the offset of its line break, or the end
    qsizetype lineOf(qsizetype offset) const;
    // When the line's first byte arrived; -1 for the last line while it
    // has none.
    qint64 lineArrival(qsizetype line) const;

    // Hands the bytes from..to to take(data, size) a block at a time,
    // without copying those in memory.
    template <typename Take> void forEachPiece(qsizetype from, qsizetype to, Take take) const
    {
        while (from < to) {
            const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
            take(store.block(from / blockSize) + from % blockSize, inBlock);
            from += inBlock;
        }
    }
    QByteArray bytes(qsizetype from, qsizetype to) const;
    // Hands the bytes from..to line by line to take, without copying: each
    // piece lies within one line and one block, and each line break in
    // from..to ends one (an empty one where a line holds no bytes). A range
    // that starts within a line starts with the rest of it.
    void forEachLinePiece(
        qsizetype from, qsizetype to, LineFeeds feeds, const TakePiece &take) const;
    // The same, each piece with the time its first byte arrived (an LF that
    // breaks no line arrives with what follows it).
    void forEachTimedLinePiece(
        qsizetype from, qsizetype to, LineFeeds feeds, const TakePiece &take) const;
    // Bytes kept in no text, all of which arrived at that time, cut into
    // pieces by the same rule with every LF a break; they follow the byte
    // before and start at offset.
    static void forEachLinePiece(QByteArrayView bytes, qsizetype offset, unsigned char before,
        qint64 arrivedAt, const TakePiece &take);
    // The bytes from..to as the text reads them: each line break as
    // lineBreakAs, and the LFs that break no line left out.
    QByteArray textBytes(qsizetype from, qsizetype to, QByteArrayView lineBreakAs) const;
    // The bytes from offset to the end of its block (or of the text), without
    // copying; valid until the next read of another block on the file.
    std::pair<const char *, qsizetype> pieceAt(qsizetype offset) const
    {
        return {store.block(offset / blockSize) + offset % blockSize,
            std::min(size() - offset, blockSize - offset % blockSize)};
    }

    // How many received bytes have gone to the overflow file.
    qsizetype bytesOnFile() const { return store.bytesOnFile(); }
    // Why an overflow file stopped taking blocks, the first time it did;
    // empty otherwise, and after it has been taken once.
    QString takeOverflowFailure();

private:
    void stampLine(qint64 arrivedAt);
    std::pair<qsizetype, qsizetype> lineAndStartOf(qsizetype offset) const;
    // Where bytes that arrived later continued a line, and when.
    struct Continuation {
        qint64 offset;
        qint64 arrivedAt;
    };
    qsizetype continuationCount() const
    {
        return continuations.size() / qsizetype(sizeof(Continuation));
    }
    Continuation continuationAt(qsizetype index) const;
    qsizetype lineBreaksIn(qsizetype from, qsizetype to, qsizetype atMost, qsizetype *after) const;
    // Hands took(offset) each line break in from..to while it returns true.
    template <typename Took> void forEachLineBreak(qsizetype from, qsizetype to, Took took) const;
    bool lineFeedsMayBreakIn(qsizetype from, qsizetype to) const;
    bool inLineFeedSpan(qsizetype offset) const;

    BlockStore store{blockSize, blocksInMemory};
    BlockStore arrivals{blockSize, 4}; // a qint64 a line
    BlockStore continuations{64 * 1024, 2}; // a Continuation each

    // The sparse line index: a line and where it starts.
    struct LineMark {
        qsizetype line;
        qsizetype start;
    };
    static constexpr qsizetype linesPerMark = 64;
    static constexpr qsizetype bytesPerMark = 64 * 1024;
    std::vector<LineMark> lineMarks{{0, 0}};
    qsizetype lines = 1;
    qsizetype lastLineStart = 0;

    // Where a lone LF breaks a line: from..to, the last one open while the
    // rule holds.
    std::vector<Range> lineFeedSpans;
    bool lineFeedsBreak = false;
};
