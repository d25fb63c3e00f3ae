// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What each pixel column of the plot shows of each channel: the least and
// the greatest value of the rows the column covers.
//
// A column covers the rows from its bound to the next column's. Over few
// rows the rows themselves are read back from the received bytes; over
// more, a column covers whole blocks of the summary, those its rows start
// in, so drawing any span costs the columns, not the rows.
#pragma once

#include "ReadingSummary.h"

#include <vector>

class ReceivedText;

namespace PlotColumns {

struct Extremes {
    float low; // NaN: no reading in the column
    float high;
};

// Spans over at most this many rows a column are drawn from the rows.
constexpr qsizetype detailRowsPerColumn = 16;

// The rows that start each of count columns (count + 1 bounds, the last
// past the end): rows from..to spread evenly, each in the column where
// its place begins, or the rows that arrived from time from to time to.
std::vector<qsizetype> boundsByNumber(qsizetype from, qsizetype to, int count);
std::vector<qsizetype> boundsByTime(
    const ReadingSummary &summary, qint64 from, qint64 to, int count);

// Whether the columns are drawn from the rows themselves.
bool fromRows(const std::vector<qsizetype> &bounds);
// The blocks a column over rows from..to covers, when not drawn from rows.
std::pair<qsizetype, qsizetype> blocksOf(qsizetype from, qsizetype to);

// Per channel, per column.
std::vector<std::vector<Extremes>> extremes(
    const ReadingSummary &summary, const ReceivedText &text, const std::vector<qsizetype> &bounds);

} // namespace PlotColumns
