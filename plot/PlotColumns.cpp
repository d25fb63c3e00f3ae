// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotColumns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PlotColumns {

namespace {

    // A quiet NaN marks "no reading": every column's extremes start as it, and a cached block's
    // rows hold it for each channel that had no value in that row.
    constexpr float none = std::numeric_limits<float>::quiet_NaN();
    constexpr qsizetype rowsPerBlock = ReadingSummary::rowsPerBlock;

    // The tests are negated so that a column still at NaN takes the first value as both its low
    // and its high, since any comparison with NaN is false: {NaN, NaN} widened by 3 becomes {3,
    // 3}, then widened by 5 becomes {3, 5}.
    void widen(Extremes &column, float value)
    {
        if (!(column.low <= value))
            column.low = value;
        if (!(column.high >= value))
            column.high = value;
    }

    // True when the rows exceed exactRowsPerColumn for each of count columns. With 100 columns,
    // for example, the rows must number more than 100 * exactRowsPerColumn; only then may bounds
    // be rounded to blocks.
    bool overBlocks(qsizetype rows, int count)
    {
        return rows > exactRowsPerColumn * count;
    }

    // The blocks whose rows all lie in rows from..to; the one still
    // filling counts once to reaches the last row.
    std::pair<qsizetype, qsizetype> wholeBlocks(
        const ReadingSummary &summary, qsizetype from, qsizetype to)
    {
        // first rounds from up to the next block start. past rounds to down to a block start,
        // except when to reaches the last row: then every block counts, the filling one too. With
        // R rows a block, rows 3R-2..6R+1 give blocks 3 to 6.
        const qsizetype first = (from + rowsPerBlock - 1) / rowsPerBlock;
        const qsizetype past = to >= summary.rows() ? summary.blocks() : to / rowsPerBlock;
        // When from and to both lie inside one block, past would fall below first (rows R+1..R+5
        // give first 2 and past 1). The max turns this into the empty pair {2, 2}.
        return {first, std::max(first, past)};
    }

    // Rows to read back, in order, those that follow each other joined.
    class RowRanges {
    public:
        // Callers add ranges in rising row order, so only the last range needs checking. A range
        // that starts where the last one ended extends it, which lets the leftovers of
        // neighbouring columns be read as one run.
        void add(qsizetype from, qsizetype to)
        {
            if (from >= to)
                return;
            if (!ranges.empty() && ranges.back().second == from)
                ranges.back().second = to;
            else
                ranges.emplace_back(from, to);
        }
        const std::vector<std::pair<qsizetype, qsizetype>> &all() const { return ranges; }

    private:
        std::vector<std::pair<qsizetype, qsizetype>> ranges;
    };

} // namespace

std::vector<qsizetype> boundsByNumber(qsizetype from, qsizetype to, int count)
{
    std::vector<qsizetype> bounds(size_t(count) + 1);
    const bool byBlocks = overBlocks(to - from, count);
    for (int column = 0; column <= count; ++column) {
        // This is from plus the ceiling of the column's share of the rows. From 0 to 10 in 4
        // columns it gives 0, 3, 5, 8, 10, and the last bound is always to.
        qsizetype bound = from + ((to - from) * column + count - 1) / count;
        // Each bound but the last is rounded up to a block start and capped at to, so the last
        // column still ends exactly at the span's end.
        if (byBlocks && column < count)
            bound = std::min(to, (bound + rowsPerBlock - 1) / rowsPerBlock * rowsPerBlock);
        bounds[size_t(column)] = bound;
    }
    return bounds;
}

// Over many rows the blocks' times, which are in memory, place the
// bounds; each row's time (most of them on the overflow file) is read
// only over fewer rows.
std::vector<qsizetype> boundsByTime(
    const ReadingSummary &summary, qint64 from, qint64 to, int count)
{
    std::vector<qsizetype> bounds(size_t(count) + 1);
    for (int column = 0; column <= count; ++column)
        bounds[size_t(column)] = summary.blockRowAtTime(from + (to - from) * column / count);
    const qsizetype near = 2 * rowsPerBlock; // how far a block's bound may be
    // Subtracting near judges the span by the fewest rows it can hold despite the blocks' rough
    // bounds. A span near the threshold therefore gets exact per-row bounds.
    if (overBlocks(bounds.back() - bounds.front() - near, count))
        return bounds;
    for (int column = 0; column <= count; ++column)
        bounds[size_t(column)] = summary.rowAtTime(from + (to - from) * column / count);
    return bounds;
}

std::vector<std::vector<Extremes>> extremes(const ReadingSummary &summary, const ReceivedText &text,
    const std::vector<qsizetype> &bounds, SharedBlocks &shared)
{
    // There are count + 1 bounds, so 5 bounds make 4 columns.
    const size_t columns = bounds.size() - 1;
    std::vector<std::vector<Extremes>> result(
        size_t(summary.channelCount()), std::vector<Extremes>(columns, Extremes{none, none}));
    RowRanges readBack;
    for (size_t column = 0; column < columns; ++column) {
        const qsizetype from = bounds[column], to = bounds[column + 1];
        const auto [first, past] = wholeBlocks(summary, from, to);
        // The column holds no whole block, so all of its rows are read back.
        if (first == past) {
            readBack.add(from, to);
            continue;
        }
        for (int channel = 0; channel < summary.channelCount(); ++channel) {
            Extremes &extremes = result[size_t(channel)][column];
            summary.extremes(channel, first, past, extremes.low, extremes.high);
        }
        // These are the rows before the first whole block and after the last. For rows 3R-2..6R+1,
        // blocks 3 to 5 come from the summary, and rows 3R-2..3R and 6R..6R+1 are read back; add
        // drops an empty range.
        readBack.add(from, first * rowsPerBlock);
        readBack.add(past * rowsPerBlock, to);
    }
    size_t column = 0;
    // column persists between calls and only moves forward. This works because the read-back rows
    // arrive in rising order, and it keeps the mapping linear over all rows.
    const auto toColumn = [&](qsizetype row) {
        while (column + 1 < columns && row >= bounds[column + 1])
            ++column;
        return column;
    };
    const int channels = summary.channelCount();
    for (const auto &[from, to] : readBack.all())
        for (qsizetype block = from / rowsPerBlock; block * rowsPerBlock < to; ++block) {
            const qsizetype first = std::max(from, block * rowsPerBlock);
            const qsizetype past = std::min(to, (block + 1) * rowsPerBlock);
            // A block whose end lies past the last row is still filling. Its rows are read
            // straight from the text, because a cached copy would go stale as rows arrive.
            if ((block + 1) * rowsPerBlock > summary.rows()) { // still filling
                summary.readRows(text, first, past,
                    [&](qsizetype row, qint64, const std::vector<ChannelValue> &values) {
                        const size_t at = toColumn(row);
                        for (const ChannelValue &value : values)
                            widen(result[size_t(value.channel)][at], float(value.value));
                    });
                continue;
            }
            const std::vector<float> &rows = shared.rowsOf(summary, text, block);
            // The number of channels per row is recovered from the size rowsOf gave the block: 3
            // channels make 3R floats, so kept is 3. Reading only min(kept, channels) channels
            // stays within both the cached rows and the summary's channels now.
            const int kept = int(qsizetype(rows.size()) / rowsPerBlock);
            for (qsizetype row = first; row < past; ++row) {
                const size_t at = toColumn(row);
                const float *values = rows.data() + (row - block * rowsPerBlock) * kept;
                for (int channel = 0; channel < std::min(kept, channels); ++channel)
                    if (!std::isnan(values[channel]))
                        widen(result[size_t(channel)][at], values[channel]);
            }
        }
    return result;
}

const std::vector<float> &SharedBlocks::rowsOf(
    const ReadingSummary &summary, const ReceivedText &text, qsizetype block)
{
    // If the summary object differs, or it has fewer rows than at the last call, the cached blocks
    // may no longer match its rows, so all of them are dropped.
    if (&summary != summaryRead || summary.rows() < rowsRead)
        clear();
    summaryRead = &summary;
    rowsRead = summary.rows();
    if (const auto kept = blocks.find(block); kept != blocks.end()) {
        // Each use takes the next counter value; makeRoom evicts by these stamps.
        kept->second.used = ++uses;
        return kept->second.values;
    }
    // Room is made once the float count reaches mostValues, before the new block is read.
    if (values >= mostValues)
        makeRoom();
    Rows &kept = blocks[block];
    kept.used = ++uses;
    // At least one slot per row is kept even when there are no channels. This keeps the size a
    // multiple of rowsPerBlock, as extremes' division needs.
    const int channels = std::max(1, summary.channelCount());
    kept.values.assign(size_t(rowsPerBlock * channels), none);
    summary.readRows(text, block * rowsPerBlock, (block + 1) * rowsPerBlock,
        [&](qsizetype row, qint64, const std::vector<ChannelValue> &rowValues) {
            float *rowStart = kept.values.data() + (row - block * rowsPerBlock) * channels;
            for (const ChannelValue &value : rowValues)
                rowStart[value.channel] = float(value.value);
        });
    // values counts the floats held across all blocks, which is what mostValues limits.
    values += kept.values.size();
    return kept.values;
}

// The older half goes at once, so that making room is rare.
void SharedBlocks::makeRoom()
{
    std::vector<quint64> used;
    used.reserve(blocks.size());
    for (const auto &[block, rows] : blocks)
        used.push_back(rows.used);
    // nth_element puts the median stamp at middle, and only blocks stamped strictly below it are
    // erased. With stamps 1 to 6, the median is 4, so 1, 2 and 3 go. With ties fewer go, and a
    // single block is never erased.
    const auto middle = used.begin() + qsizetype(used.size() / 2);
    std::nth_element(used.begin(), middle, used.end());
    for (auto kept = blocks.begin(); kept != blocks.end();) {
        if (kept->second.used < *middle) {
            values -= kept->second.values.size();
            kept = blocks.erase(kept);
        } else {
            ++kept;
        }
    }
}

// Forgetting the summary lets the next rowsOf take whatever summary it is given.
void SharedBlocks::clear()
{
    blocks.clear();
    values = 0;
    summaryRead = nullptr;
    rowsRead = 0;
}

} // namespace PlotColumns
