// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the watch rules did to the lines they matched, for a view to colour,
// hide and mark them: each line by where it starts among all the bytes that
// ever arrived (Arrivals::total()), as ReceivedText starts a line, just
// past the line break before it.
//
// Only lines that some rule matched are kept, and only the newest
// mostLines of them, so a run of days holds a bounded number whatever
// matches: a line further back shows plain. Each paint names the rule that
// made it, so that a view applies it only while that rule is on.
#pragma once

#include "WatchRules.h"

#include <QList>

#include <deque>

class WatchMarks {
public:
    static constexpr qsizetype mostLines = 1 << 20;

    struct Paint {
        quint32 rule; // the rule's id (Watcher::isOn)
        WatchAction::Kind kind; // Colour, LineColour, Mark or Hide
        qint32 from = 0; // Colour: the text's bytes, from the line's start
        qint32 to = 0;
        quint32 colour = 0; // Colour, LineColour
        bool operator==(const Paint &) const = default;
    };
    struct Line {
        qint64 start;
        QList<Paint> paints;
    };

    // A line later than all added so far, with what the rules did to it.
    void add(qint64 lineStart, const QList<Paint> &paints);
    // The marked lines that start within from..to (past the end), in order.
    QList<Line> linesIn(qint64 from, qint64 to) const;
    qsizetype lineCount() const { return qsizetype(lines.size()); }

private:
    struct Kept {
        qint64 start;
        qint64 firstPaint; // among all paints ever added
    };
    std::deque<Kept> lines;
    std::deque<Paint> paints;
    qint64 paintsLetGo = 0;
};
