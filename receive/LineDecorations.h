// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the text view paints over some lines besides what their bytes say,
// from a source beside the received document (the watch rules): colours
// over parts of a line, the line's background, a mark in the margin; and
// the lines it does not show at all. The
// source knows nothing of the view and the view nothing of the source;
// offsets are the document's, and colours are numbered as a character
// style numbers them (CharacterStyle). The view asks only for the lines
// it shows.
#pragma once

#include <QList>

class LineDecorations {
public:
    struct Colour {
        qsizetype from; // the bytes it covers, from and past the end
        qsizetype to;
        quint32 colour;
    };
    struct Line {
        qsizetype start; // as ReceivedText starts a line
        QList<Colour> colours; // a later one over an earlier one
        quint32 background = 0; // 0: the view's own
        bool marked = false;
    };

    // The decorated lines that start within from..to (past the end), in
    // order.
    virtual QList<Line> linesIn(qsizetype from, qsizetype to) const = 0;
    // The starts of the lines not to be shown that start within from..to,
    // in order.
    virtual QList<qsizetype> hiddenIn(qsizetype from, qsizetype to) const = 0;

protected:
    ~LineDecorations() = default;
};
