// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the plot keeps of the readings: a summary, not the readings.
//
// Each line that reads as a reading is a row, numbered from 0. The rows
// go in blocks of rowsPerBlock; of each block the summary keeps where its
// first line starts in the received bytes, and for each channel the least
// and greatest value in it. Above these, levels of levelFactor blocks of
// the level below (each block going up once it is full), so that a column
// over millions of rows takes a few dozen comparisons. Each row's arrival time goes to a
// BlockStore, flat in memory. Detail finer than a block is read back from the received bytes
// (readRows), so the summary costs a small fraction of what it sums up.
// Of each channel it keeps besides how many readings it had, the last, the
// least and the greatest over all of them.
#pragma once

#include "Readings.h"
#include "receive/BlockStore.h"
#include "receive/ReceivedText.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

class ReadingSummary {
public:
    static constexpr qsizetype rowsPerBlock = 64;
    static constexpr qsizetype levelFactor = 16;

    struct Channel {
        qsizetype count = 0;
        double last = 0;
        double least = 0;
        double greatest = 0;
        // least and greatest per block, per level (NaN: none in the block)
        std::vector<std::deque<float>> low;
        std::vector<std::deque<float>> high;
    };

    ReadingSummary();

    // A piece of a line, as the received text hands it with every LF a
    // line break.
    void take(const ReceivedText::LinePiece &piece);
    // Bytes kept in no text, from offset on, which arrived at that time.
    void take(const char *data, qsizetype size, qint64 offset, qint64 arrivedAt);
    void clear();

    qsizetype rows() const { return rowCount; }
    qsizetype blocks() const { return qsizetype(blockStarts.size()); }
    qsizetype otherLines() const { return others; }
    const QStringList &names() const { return lines.channels(); }
    int channelCount() const { return int(channels.size()); }
    const Channel &channel(int index) const { return channels[size_t(index)]; }

    qint64 rowTime(qsizetype row) const;
    // The first row that arrived at or after that time (rows() if none).
    qsizetype rowAtTime(qint64 time) const;
    // The first row of the first block whose first row arrived at or
    // after that time, from the blocks' times alone (no row's time read).
    qsizetype blockRowAtTime(qint64 time) const;

    // The least and greatest value of a channel in blocks from..to (past
    // the end); false when it had none there.
    bool extremes(
        int channel, qsizetype fromBlock, qsizetype toBlock, float &low, float &high) const;

    // Reads rows from..to back from the received bytes, handing each its
    // number, time and values.
    using TakeRow
        = std::function<void(qsizetype row, qint64 time, const std::vector<ChannelValue> &)>;
    void readRows(
        const ReceivedText &text, qsizetype from, qsizetype to, const TakeRow &take) const;

private:
    void takeLine();
    void addRow(qint64 offset, qint64 arrivedAt);
    void note(int channel, double value);
    static void foldUpwards(Channel &channel, qsizetype block);

    PrintedLine printed;
    unsigned char lastTaken = 0; // of the bytes kept in no text
    ReadingLines lines;
    std::vector<ChannelValue> values;
    std::vector<Channel> channels;
    qsizetype rowCount = 0;
    qsizetype others = 0;
    std::deque<qint64> blockStarts; // the offset of each block's first line
    std::deque<qint64> blockTimes; // the time of each block's first row
    BlockStore times{1 << 20, 2}; // a qint64 a row
    // The names by position from a row on, for reading rows back.
    std::vector<std::pair<qsizetype, QStringList>> namings{{0, {}}};
};
