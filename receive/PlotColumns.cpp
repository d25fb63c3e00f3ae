// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotColumns.h"

#include <cmath>
#include <limits>

namespace PlotColumns {

namespace {

    // A column that no reading has reached keeps NaN for both low and high.
    constexpr float none = std::numeric_limits<float>::quiet_NaN();

    void widen(Extremes &column, float value)
    {
        // The comparisons are negated so that they are true while the bound is still NaN, and the
        // first value replaces it.
        if (!(column.low <= value))
            column.low = value;
        if (!(column.high >= value))
            column.high = value;
    }

} // namespace

std::vector<qsizetype> boundsByNumber(qsizetype from, qsizetype to, int count)
{
    std::vector<qsizetype> bounds(size_t(count) + 1);
    for (int column = 0; column <= count; ++column)
        bounds[size_t(column)] = from + ((to - from) * column + count - 1) / count;
    return bounds;
}

// Over many rows the blocks' times, which are in memory, place the
// bounds; each row's time (most of them on the overflow file) is read
// only when the columns are drawn from the rows.
std::vector<qsizetype> boundsByTime(
    const ReadingSummary &summary, qint64 from, qint64 to, int count)
{
    std::vector<qsizetype> bounds(size_t(count) + 1);
    for (int column = 0; column <= count; ++column)
        bounds[size_t(column)] = summary.blockRowAtTime(from + (to - from) * column / count);
    const qsizetype near = 2 * ReadingSummary::rowsPerBlock; // how far a block's bound may be
    // If the block bounds span more rows than columns drawn from rows can take, plus two blocks of
    // slack, the columns will be drawn from blocks anyway and these bounds serve. Otherwise each
    // row's exact time places the bounds.
    if (bounds.back() - bounds.front() > detailRowsPerColumn * count + near)
        return bounds;
    for (int column = 0; column <= count; ++column)
        bounds[size_t(column)] = summary.rowAtTime(from + (to - from) * column / count);
    return bounds;
}

bool fromRows(const std::vector<qsizetype> &bounds)
{
    const qsizetype columns = qsizetype(bounds.size()) - 1;
    // A list with one bound counts as one column here. For example, 4 columns over 64 rows are
    // drawn from rows, but 4 columns over 65 rows are drawn from blocks.
    return bounds.back() - bounds.front() <= detailRowsPerColumn * std::max<qsizetype>(1, columns);
}

std::pair<qsizetype, qsizetype> blocksOf(qsizetype from, qsizetype to)
{
    if (to <= from)
        return {0, 0};
    const qsizetype first = from / ReadingSummary::rowsPerBlock;
    // The first block is the one where from falls. The end rounds down, so a block that to only
    // partly enters goes to the next column; a span inside one block still gets that block.
    return {first, std::max(first + 1, to / ReadingSummary::rowsPerBlock)};
}

std::vector<std::vector<Extremes>> extremes(
    const ReadingSummary &summary, const ReceivedText &text, const std::vector<qsizetype> &bounds)
{
    const size_t columns = bounds.size() - 1;
    std::vector<std::vector<Extremes>> result(
        size_t(summary.channelCount()), std::vector<Extremes>(columns, Extremes{none, none}));
    // One bound means no columns, and the all-NaN result is returned without reading.
    if (columns == 0)
        return result;
    if (fromRows(bounds)) {
        size_t column = 0;
        summary.readRows(text, bounds.front(), bounds.back(),
            [&](qsizetype row, qint64, const std::vector<ChannelValue> &values) {
                // The column only moves forward as rows pass its bounds. Rows at or past the last
                // inner bound stay in the last column.
                while (column + 1 < columns && row >= bounds[column + 1])
                    ++column;
                for (const ChannelValue &value : values)
                    widen(result[size_t(value.channel)][column], float(value.value));
            });
        return result;
    }
    for (size_t column = 0; column < columns; ++column) {
        const auto [first, past] = blocksOf(bounds[column], bounds[column + 1]);
        for (int channel = 0; channel < summary.channelCount(); ++channel) {
            Extremes &extremes = result[size_t(channel)][column];
            summary.extremes(
                channel, first, std::min(past, summary.blocks()), extremes.low, extremes.high);
        }
    }
    return result;
}

} // namespace PlotColumns
