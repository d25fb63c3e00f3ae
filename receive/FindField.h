// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Finding text in the receive box: a small field over the box's bottom
// edge, opened with Ctrl+F. Enter or F3 finds the next match after the
// selection, Shift+F3 the one before, going round the end; Escape closes
// it. A match is shown by the box (selected and scrolled into view);
// "nenalezeno" shows in the field when there is none. Lines the box hides
// are passed over unless "i skryté" (a toggle at the field's start) is
// on. The search itself is TextSearch's: it ignores case and goes on in
// slices.
#pragma once

#include "TextSearch.h"

#include <QLineEdit>

class QAbstractScrollArea;
class QLabel;
class QToolButton;
class ShownText;

class FindField : public QLineEdit {
    Q_OBJECT

public:
    // What the field needs of the box it finds in.
    class Target {
    public:
        virtual const ShownText &searched() const = 0;
        // Where a search in that direction starts.
        virtual qsizetype searchFrom(bool forward) const = 0;
        virtual void showMatch(qsizetype from, qsizetype to) = 0;
        // Whether the box hides the line the byte at offset is in.
        virtual bool hides(qsizetype offset) const = 0;

    protected:
        ~Target() = default;
    };

    FindField(QAbstractScrollArea *box, Target &target);

    void open();
    void find(bool forward);
    bool searching() const { return search.searching(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOverBottomEdge();
    void showNotFound(bool notFound);
    void found(qsizetype from, qsizetype to);

    QAbstractScrollArea *box;
    Target &target;
    TextSearch search;
    QLabel *notFound;
    QToolButton *hiddenToo;
    bool forward = true;
    qsizetype firstPassedOver = -1; // a match in a hidden line, where going round ends
};
