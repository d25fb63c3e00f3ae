// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReadingSummary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// indexAt gives a block's entry on a level by dropping four bits per level. For example, block 37
// is entry 2 on level 1 and entry 0 on level 2.
constexpr int levels = 6; // the top block covers 64 × 16⁵ rows, more than a gigabyte's
// NaN marks a slot with no value. Every comparison with it is false, so tests written as !(low <=
// x) replace it with the first real value.
constexpr float none = std::numeric_limits<float>::quiet_NaN();

qsizetype indexAt(qsizetype block, int level)
{
    return block >> (4 * level);
}

} // namespace

ReadingSummary::ReadingSummary() = default;

void ReadingSummary::take(const ReceivedText::LinePiece &piece)
{
    if (printed.add(piece))
        takeLine();
}

void ReadingSummary::take(const char *data, qsizetype size, qint64 offset, qint64 arrivedAt)
{
    // The last byte of each chunk is kept and handed to forEachLinePiece with the next chunk; an
    // empty chunk leaves it as it was.
    ReceivedText::forEachLinePiece(QByteArrayView(data, size), offset, lastTaken, arrivedAt,
        [this](const ReceivedText::LinePiece &piece) { take(piece); });
    if (size > 0)
        lastTaken = uchar(data[size - 1]);
}

void ReadingSummary::takeLine()
{
    // A line that is not whole is counted as Other without being read.
    const ReadingLines::Kind kind
        = printed.whole() ? lines.read(printed.text(), values) : ReadingLines::Kind::Other;
    switch (kind) {
    case ReadingLines::Kind::Empty:
        return;
    case ReadingLines::Kind::Other:
        ++others;
        return;
    case ReadingLines::Kind::Names:
        // namings always holds an entry, since clear leaves one at row 0. A names line with no
        // reading since the last one replaces that entry; otherwise a new entry starts at the
        // current row, for readRows to look up.
        if (namings.back().first == rowCount)
            namings.back().second = lines.namesByPosition();
        else
            namings.emplace_back(rowCount, lines.namesByPosition());
        return;
    case ReadingLines::Kind::Reading:
        // addRow opens the row's block before note runs, because note writes into the last level-0
        // slot, which must be this row's block.
        addRow(printed.offset(), printed.arrival());
        for (const ChannelValue &reading : values)
            note(reading.channel, reading.value);
        ++rowCount;
        return;
    }
}

void ReadingSummary::addRow(qint64 offset, qint64 arrivedAt)
{
    // Every row's arrival time is stored as eight raw bytes, which rowTime reads back by row
    // index.
    times.append(reinterpret_cast<const char *>(&arrivedAt), sizeof arrivedAt);
    if (rowCount % rowsPerBlock != 0)
        return;
    // This is the new block's index, taken before blockStarts grows.
    const qsizetype block = blocks();
    blockStarts.push_back(offset);
    blockTimes.push_back(arrivedAt);
    for (Channel &channel : channels) {
        // The block before the new one is finished now, so it is folded into the levels above.
        if (block > 0)
            foldUpwards(channel, block - 1);
        // An upper-level slot is added only when this block is the first in it. Block 16 needs
        // level 1's slot 1, while block 17 shares it.
        for (int level = 0; level < levels; ++level)
            if (indexAt(block, level) == qsizetype(channel.low[size_t(level)].size())) {
                channel.low[size_t(level)].push_back(none);
                channel.high[size_t(level)].push_back(none);
            }
    }
}

void ReadingSummary::note(int index, double value)
{
    // A new channel gets NaN slots for every existing block on every level, so its indices line up
    // with older channels. With 20 blocks, that is 20 slots on level 0, 2 on level 1 and 1 above.
    while (index >= channelCount()) {
        Channel &added = channels.emplace_back();
        added.low.resize(levels);
        added.high.resize(levels);
        for (int level = 0; level < levels; ++level) {
            const size_t size = size_t(indexAt(blocks() - 1, level) + 1);
            added.low[size_t(level)].assign(size, none);
            added.high[size_t(level)].assign(size, none);
        }
    }
    Channel &channel = channels[size_t(index)];
    if (channel.count == 0 || value < channel.least)
        channel.least = value;
    if (channel.count == 0 || value > channel.greatest)
        channel.greatest = value;
    channel.last = value;
    ++channel.count;
    // The per-block summary is stored as float, while the overall least, greatest and last values
    // stay in double.
    const float narrow = float(value);
    float &low = channel.low[0].back();
    float &high = channel.high[0].back();
    if (!(low <= narrow))
        low = narrow;
    if (!(high >= narrow))
        high = narrow;
}

// A finished block goes into the levels above it; the block that is
// filling is in none of them yet (extremes takes it from its own level).
void ReadingSummary::foldUpwards(Channel &channel, qsizetype block)
{
    const float low = channel.low[0][size_t(block)];
    const float high = channel.high[0][size_t(block)];
    // Low and high are set together, so a NaN low means the channel had no value in this block and
    // there is nothing to fold.
    if (std::isnan(low))
        return;
    for (int level = 1; level < levels; ++level) {
        float &levelLow = channel.low[size_t(level)][size_t(indexAt(block, level))];
        float &levelHigh = channel.high[size_t(level)][size_t(indexAt(block, level))];
        if (!(levelLow <= low))
            levelLow = low;
        if (!(levelHigh >= high))
            levelHigh = high;
    }
}

void ReadingSummary::clear()
{
    // namings is reset to one unnamed entry at row 0, the entry that takeLine and readRows rely
    // on.
    printed.clear();
    lastTaken = 0;
    lines.clear();
    channels.clear();
    rowCount = 0;
    others = 0;
    blockStarts.clear();
    blockTimes.clear();
    times.clear();
    namings = {{0, {}}};
}

qint64 ReadingSummary::rowTime(qsizetype row) const
{
    // Row 3 lies at byte 24, which is split into the storage block and the position within it.
    const qsizetype offset = row * qsizetype(sizeof(qint64));
    qint64 time;
    std::memcpy(
        &time, times.block(offset / times.blockSize()) + offset % times.blockSize(), sizeof time);
    return time;
}

qsizetype ReadingSummary::blockRowAtTime(qint64 time) const
{
    const auto from = std::lower_bound(blockTimes.begin(), blockTimes.end(), time);
    // This gives the first row of the first block starting at or after the time, or rowCount if
    // none does.
    return std::min(rowCount, (from - blockTimes.begin()) * rowsPerBlock);
}

qsizetype ReadingSummary::rowAtTime(qint64 time) const
{
    // Rows that arrived together may straddle two blocks: the first one at
    // that time is in the block before the first that starts at it or later.
    const auto after = std::lower_bound(blockTimes.begin(), blockTimes.end(), time);
    if (after == blockTimes.begin())
        return 0;
    // The binary search runs only within the block before, capped at rowCount for a block still
    // filling. It returns the first row there whose time is at least the given one.
    qsizetype low = (after - blockTimes.begin() - 1) * rowsPerBlock;
    qsizetype high = std::min(rowCount, low + rowsPerBlock);
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (rowTime(middle) < time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool ReadingSummary::extremes(
    int index, qsizetype from, qsizetype to, float &low, float &high) const
{
    // Here from and to are block indices, and index must be below channelCount.
    const Channel &channel = channels[size_t(index)];
    low = none;
    high = none;
    const auto take = [&](int level, qsizetype block) {
        const float blockLow = channel.low[size_t(level)][size_t(block)];
        const float blockHigh = channel.high[size_t(level)][size_t(block)];
        if (!(low <= blockLow))
            low = std::isnan(blockLow) ? low : blockLow;
        if (!(high >= blockHigh))
            high = std::isnan(blockHigh) ? high : blockHigh;
    };
    // The filling block exists only on level 0, so it is taken there and dropped from the range
    // before climbing.
    if (to == blocks() && from < to)
        take(0, --to); // the block that is filling, in no level above
    // At each level the unaligned ends are taken one by one and the rest moves up. With 16 blocks
    // per level, blocks 3..40 take 3–15 and 32–39 on level 0, then level 1's slot 1 for blocks
    // 16–31.
    for (int level = 0; from < to; ++level) {
        // The top level has no level above, so whatever remains is taken slot by slot.
        if (level == levels - 1) {
            while (from < to)
                take(level, from++);
            break;
        }
        while (from < to && from % levelFactor != 0)
            take(level, from++);
        while (from < to && to % levelFactor != 0)
            take(level, --to);
        from /= levelFactor;
        to /= levelFactor;
    }
    return !std::isnan(low);
}

void ReadingSummary::readRows(
    const ReceivedText &text, qsizetype from, qsizetype to, const TakeRow &take) const
{
    to = std::min(to, rowCount);
    if (from >= to)
        return;
    // Parsing starts at the first line of from's block, because only blocks record where they
    // start; rows before from are read but not passed on.
    const qsizetype block = from / rowsPerBlock;
    qsizetype row = block * rowsPerBlock;
    // The reader is copied so the summary's own names stay untouched. It starts with the names in
    // effect at the block's first row: the last naming that starts at or before it, which always
    // exists because the first naming starts at row 0.
    ReadingLines reader = lines;
    const auto naming = std::upper_bound(namings.begin(), namings.end(), row,
        [](qsizetype at, const auto &entry) { return at < entry.first; });
    reader.setNamesByPosition(std::prev(naming)->second);
    PrintedLine rowLine;
    std::vector<ChannelValue> rowValues;
    // Row to - 1 ends before the next block's first line starts.
    const qsizetype nextBlock = (to - 1) / rowsPerBlock + 1;
    const qint64 end = nextBlock < blocks() ? blockStarts[size_t(nextBlock)] : text.size();
    text.forEachLinePiece(blockStarts[size_t(block)], end, ReceivedText::LineFeeds::AllBreak,
        [&](const ReceivedText::LinePiece &piece) {
            // Only whole Reading lines advance row, just as only they add rows in takeLine, so the
            // numbering here matches the summary's.
            if (row >= to || !rowLine.add(piece) || !rowLine.whole()
                || reader.read(rowLine.text(), rowValues) != ReadingLines::Kind::Reading)
                return;
            if (row >= from)
                take(row, rowTime(row), rowValues);
            ++row;
        });
}
