// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WatchMarks.h"

#include <algorithm>

void WatchMarks::add(qint64 lineStart, const QList<Paint> &linePaints)
{
    if (linePaints.isEmpty())
        return;
    // firstPaint is the paint's index among all paints ever added, so it stays valid when older
    // paints are erased.
    lines.push_back({lineStart, paintsLetGo + qint64(paints.size())});
    paints.insert(paints.end(), linePaints.begin(), linePaints.end());
    // Past mostLines, the oldest line goes with its paints. With paintsLetGo 10 and the new
    // front's firstPaint 13, three paints are erased and paintsLetGo becomes 13.
    if (lineCount() <= mostLines)
        return;
    lines.pop_front();
    const qint64 letGo = lines.front().firstPaint - paintsLetGo;
    paints.erase(paints.begin(), paints.begin() + letGo);
    paintsLetGo += letGo;
}

QList<WatchMarks::Line> WatchMarks::linesIn(qint64 from, qint64 to) const
{
    QList<Line> found;
    // The search finds the first line starting at or after from, relying on lines being added in
    // order.
    auto line = std::lower_bound(lines.begin(), lines.end(), from,
        [](const Kept &kept, qint64 offset) { return kept.start < offset; });
    for (; line != lines.end() && line->start < to; ++line) {
        // A line's paints run up to the next line's first paint, or to the end for the last line.
        const qint64 next = std::next(line) != lines.end() ? std::next(line)->firstPaint
                                                           : paintsLetGo + qint64(paints.size());
        const auto first = paints.begin() + (line->firstPaint - paintsLetGo);
        found.append({line->start, QList<Paint>(first, first + (next - line->firstPaint))});
    }
    return found;
}
