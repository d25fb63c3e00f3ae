// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WatchDecorations.h"

#include "Watcher.h"

#include <algorithm>

// The view's offsets count from the last clear, the marks' from the first byte. With documentStart
// 5000, a request for 0..200 reads marks 5000..5200, and a mark at 5100 comes back at 100.
QList<LineDecorations::Line> WatchDecorations::linesIn(qsizetype from, qsizetype to) const
{
    using Kind = WatchAction::Kind;
    QList<Line> found;
    for (const WatchMarks::Line &marked :
        watcher.marks().linesIn(documentStart + from, documentStart + to)) {
        Line line{qsizetype(marked.start - documentStart), {}};
        for (const WatchMarks::Paint &paint : marked.paints) {
            if (!watcher.isOn(paint.rule))
                continue;
            // Colour ranges are relative to the line and are shifted to document offsets. A later
            // LineColour paint replaces an earlier one.
            if (paint.kind == Kind::Colour)
                line.colours.append({line.start + paint.from, line.start + paint.to, paint.colour});
            else if (paint.kind == Kind::LineColour)
                line.background = paint.colour;
            else if (paint.kind == Kind::Mark)
                line.marked = true;
        }
        // Lines whose paints all belong to rules that are off are left out.
        if (!line.colours.isEmpty() || line.background || line.marked)
            found.append(line);
    }
    return found;
}

// A line is hidden if any of its Hide paints comes from a rule that is on.
QList<qsizetype> WatchDecorations::hiddenIn(qsizetype from, qsizetype to) const
{
    QList<qsizetype> found;
    for (const WatchMarks::Line &marked :
        watcher.marks().linesIn(documentStart + from, documentStart + to))
        if (std::any_of(marked.paints.begin(), marked.paints.end(), [this](const auto &paint) {
                return paint.kind == WatchAction::Kind::Hide && watcher.isOn(paint.rule);
            }))
            found.append(qsizetype(marked.start - documentStart));
    return found;
}
