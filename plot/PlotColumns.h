// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What each pixel column of the plot shows of each channel: the least and
// the greatest value of the rows the column covers.
//
// A column covers the rows from its bound to the next column's. Up to
// exactRowsPerColumn rows a column, the bounds are the rows themselves (by
// number, or the first row that arrived at the column's time): the blocks
// whole in a column come from the summary, and the rows of a block that
// two or more columns share are read back from the received bytes, each
// to the column it falls in. Such a block is read once for all of them
// and kept for the next frames, so a frame reads at most a block's rows a
// column, and a live plot mostly none. Over more rows a
// column, the bounds are the blocks' first rows (a block is at most a
// sixteenth of a column then), so drawing any span costs the columns, not
// the rows, and reads no row's time from the overflow file.
#pragma once

#include "ReadingSummary.h"

#include <unordered_map>
#include <vector>

class ReceivedText;

namespace PlotColumns {

struct Extremes {
    float low; // NaN: no reading in the column
    float high;
};

constexpr qsizetype exactRowsPerColumn = ReadingSummary::rowsPerBlock * ReadingSummary::levelFactor;

// The rows that start each of count columns (count + 1 bounds, the last
// past the end): rows from..to spread evenly, each in the column where
// its place begins, or the rows that arrived from time from to time to.
std::vector<qsizetype> boundsByNumber(qsizetype from, qsizetype to, int count);
std::vector<qsizetype> boundsByTime(
    const ReadingSummary &summary, qint64 from, qint64 to, int count);

// The rows of finished blocks that columns shared, as read back for
// earlier frames: a live plot moves a little each frame, and reads most of
// them again. It holds at most mostValues values, the least recently used
// going first; cleared with the summary.
class SharedBlocks {
public:
    static constexpr size_t mostValues = 2 << 20;

    // Each row's value of each channel (NaN: none), row by row.
    const std::vector<float> &rowsOf(
        const ReadingSummary &summary, const ReceivedText &text, qsizetype block);
    void clear();

private:
    struct Rows {
        std::vector<float> values;
        quint64 used = 0;
    };
    void makeRoom();

    std::unordered_map<qsizetype, Rows> blocks;
    const ReadingSummary *summaryRead = nullptr;
    qsizetype rowsRead = 0;
    size_t values = 0;
    quint64 uses = 0;
};

// Per channel, per column.
std::vector<std::vector<Extremes>> extremes(const ReadingSummary &summary, const ReceivedText &text,
    const std::vector<qsizetype> &bounds, SharedBlocks &shared);

} // namespace PlotColumns
