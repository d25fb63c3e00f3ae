// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The watch rules' marks (WatchMarks) as the text view paints them: the
// colours, the lines' backgrounds, the margin marks and the hidden lines of
// the rules that are on now, so a rule switched off or gone leaves its lines plain and
// one switched on again shows them once more. The marks count bytes from
// the first that ever arrived, the received document from where it was
// last cleared: the window says when it clears it, and how much went.
#pragma once

#include "receive/LineDecorations.h"

class Watcher;

class WatchDecorations : public LineDecorations {
public:
    explicit WatchDecorations(const Watcher &watcher)
        : watcher(watcher)
    {
    }

    // The received document was cleared holding that many bytes.
    void documentCleared(qsizetype size) { documentStart += size; }

    QList<Line> linesIn(qsizetype from, qsizetype to) const override;
    QList<qsizetype> hiddenIn(qsizetype from, qsizetype to) const override;

private:
    const Watcher &watcher;
    qint64 documentStart = 0; // among all the bytes that arrived
};
