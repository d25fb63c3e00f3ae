// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The receive box: a read-only text box over everything received, however
// much.
//
// The text lives in a ReceivedText; the view adds the widest line and, every
// 4 KiB along a line, how wide the line is so far, so that only the visible
// part of a line is laid out and painted and the end of a line of hundreds
// of megabytes costs what its start does. Sideways it scrolls in whole
// pixels however wide the text, scaling the scroll bar past what an int
// holds. It behaves as a read-only text
// box that can be selected from the keyboard: a caret moved by the arrow,
// Home/End and Page keys (with Ctrl for words and the whole text), Shift to
// select, double-click for a word and triple-click for a line, a drag that
// scrolls past the edges, select-all and copy, the selection offered as the
// X11 primary selection, tab stops, and the palette's colours. It follows the
// end as text arrives unless scrolled away. Ctrl+F finds in it (FindField).
// Screen readers read it through its accessible text (ReceiveViewAccessible).
#pragma once

#include "ReceivedText.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QByteArray>
#include <QElapsedTimer>

#include <array>
#include <utility>
#include <vector>

class FindField;

class ReceiveView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ReceiveView(QWidget *parent = nullptr);

    // Received bytes, with CR (13) standing for a line break.
    void append(const QByteArray &received);
    void clear();
    const ReceivedText &received() const { return stored; }

    // The whole text, line breaks as CR LF.
    QString text() const;
    // The selection, line breaks as LF, as copying gives it.
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // The selection runs from the anchor to the caret; both are offsets into
    // the received text, and equal when nothing is selected.
    qsizetype caret() const { return selectionCursor; }
    qsizetype anchor() const { return selectionAnchor; }
    void select(qsizetype anchor, qsizetype caret);

    // Where a character is in the viewport, and which one is at a point.
    QRect characterRect(qsizetype offset) const;
    qsizetype offsetAt(QPoint position) const;
    void ensureVisible(qsizetype offset);

signals:
    void changed(); // text was appended, or the box cleared

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Widths in 1/64 of a pixel: whole numbers add up fast and exactly over
    // lines of millions of characters.
    using Width = qint64;
    static constexpr double unitsPerPixel = 64;
    // A tab goes to the next multiple of this from the line's start, as in
    // the stock text box.
    static constexpr Width tabStop = 80 * 64;

    Width advanced(Width x, unsigned char byte) const
    {
        return byte == '\t' ? (x / tabStop + 1) * tabStop : x + advance[byte];
    }
    Width xOf(qsizetype offset) const; // from its line's start
    qsizetype offsetAtX(qsizetype line, Width x) const;
    std::pair<qsizetype, Width> markedBefore(qsizetype offset, qsizetype lineFrom) const;
    std::pair<qsizetype, Width> markedLeftOf(qsizetype line, Width x) const;
    void measure(const QByteArray &bytes, qsizetype from);
    qint64 left() const { return sidewaysPixels; } // how far the view is scrolled sideways
    void scrollSideways(qint64 pixels);
    int visibleLines() const;
    double endX() const; // in pixels, from the view's left edge
    bool showsEnd() const;
    void showEnd();
    void measureFont();
    void updateScrollBars();
    void paintLine(QPainter &painter, qsizetype line, int top) const;
    void paintCaret(QPainter &painter) const;

    // Caret movements for the keyboard: each gives where the caret goes.
    using Movement = qsizetype (ReceiveView::*)(qsizetype) const;
    qsizetype nextCharacter(qsizetype offset) const;
    qsizetype previousCharacter(qsizetype offset) const;
    qsizetype nextWord(qsizetype offset) const;
    qsizetype previousWord(qsizetype offset) const;
    qsizetype lineBelow(qsizetype offset) const;
    qsizetype lineAbove(qsizetype offset) const;
    qsizetype pageBelow(qsizetype offset) const;
    qsizetype pageAbove(qsizetype offset) const;
    qsizetype startOfLine(qsizetype offset) const;
    qsizetype endOfLine(qsizetype offset) const;
    qsizetype startOfText(qsizetype offset) const;
    qsizetype endOfText(qsizetype offset) const;
    bool moveCaret(const QKeyEvent *event);
    void dragTo(QPoint position);

    void restartCaretBlink();
    void offerPrimarySelection() const;
    void announceInsertion();
    void tellOverflowFailure();

    ReceivedText stored;
    Width lastLineWidth = 0;
    Width widestLine = 0;
    // Where a line reaches each multiple of bytesPerWidthMark from its start.
    struct WidthMark {
        qsizetype offset;
        Width x;
    };
    static constexpr qsizetype bytesPerWidthMark = 4096;
    std::vector<WidthMark> widthMarks;
    qint64 sidewaysPixels = 0;
    qint64 sidewaysScale = 1; // pixels per step of the scroll bar
    bool settingSideways = false;

    std::array<Width, 256> advance{}; // width of each byte's character
    int lineHeight = 1;
    int ascent = 0;

    qsizetype selectionAnchor = 0;
    qsizetype selectionCursor = 0;
    Width caretGoal = -1; // where Up and Down aim, kept over a run of them

    QBasicTimer caretBlink;
    bool caretShown = false;
    QBasicTimer dragScroll; // scrolls while a drag is held past an edge
    QPoint dragPosition;
    QElapsedTimer sinceDoubleClick; // a press soon after makes a triple click
    QPoint doubleClickPosition;

    qsizetype unannounced = -1; // where text not yet told to screen readers starts

    FindField *findField = nullptr;
};
