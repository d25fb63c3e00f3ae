// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What both views of the received bytes share: a read-only scroll area with
// a caret and a selection over the bytes, moved and made as in a text box
// that can be selected from the keyboard.
//
// The caret and its anchor are offsets into the received bytes, equal when
// nothing is selected. One table of movement keys serves both views (arrows,
// Ctrl+arrows by words, Home/End, Page Up/Down, Ctrl+Home/End, with Shift to
// select); a view tells only how it lays the bytes out in rows and where a
// byte is on the screen. The mouse places the caret, selects by dragging
// (scrolling while the drag is held past an edge), double-click takes a
// word and triple-click a row; a selection is offered as X11's primary
// selection, copied with Ctrl+C and made whole with Ctrl+A. Screen readers
// read the view through one accessible interface (CaretViewAccessible.cpp)
// that asks the view only how offsets map onto the characters it shows, and
// they hear of caret moves, selections and of text that came or went.
//
// With arrival times shown, a margin left of the rows gives, for each row,
// when the first byte of its line arrived (HH:MM:SS.mmm); the times are not
// part of the text, so selecting, copying and finding pass them by, and
// screen readers get them as the "arrival-time" attribute of each row. A
// row may carry a mark, a bar left of its text, in the margin of times or,
// without them, in the space before the text.
#pragma once

#include "ReceivedDocument.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QBasicTimer>
#include <QElapsedTimer>

class ArrivalMargin;
class QPainter;

class CaretView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CaretView(const ReceivedDocument &document, QWidget *parent = nullptr);
    ~CaretView() override;

    void showArrivalTimes(bool shown);
    bool showsArrivalTimes() const { return arrivalMargin != nullptr; }
    // When the first byte of the line the byte at offset is in arrived, as
    // the margin shows it; empty when unknown.
    QString arrivalTimeAt(qsizetype offset) const;

    const ReceivedDocument &document() const { return viewed; }
    const ReceivedText &received() const { return text; }

    qsizetype caret() const { return selectionCursor; }
    qsizetype anchor() const { return selectionAnchor; }
    void select(qsizetype anchor, qsizetype caret);
    void selectAll();
    void copy() const;

    // Where a byte is in the viewport, which byte is at a point, and
    // scrolling a byte into view.
    virtual QRect characterRect(qsizetype offset) const = 0;
    virtual qsizetype offsetAt(QPoint position) const = 0;
    virtual void ensureVisible(qsizetype offset) = 0;

    // What the view shows, as screen readers read it: characters counted
    // from the start of what it shows, and the byte each stands for.
    // One answer holds at most mostCharactersAnswered of them (a few MiB
    // on the accessibility bus, which drops for good a program whose
    // message exceeds 128 MiB): a longer range gives its beginning, and a
    // longer line the piece of that many characters from its start that
    // holds the offset asked about; asking on reads the rest.
    static constexpr qsizetype mostCharactersAnswered = 1 << 20;
    qsizetype shownLength() const { return shownLengthOf(text.size()); }
    virtual qsizetype shownLengthOf(qsizetype size) const = 0;
    virtual QString shownText(qsizetype from, qsizetype to) const = 0;
    virtual ReceivedText::Range shownRange(
        qsizetype position, QAccessible::TextBoundaryType boundary) const = 0;
    virtual qsizetype shownPosition(qsizetype offset) const = 0;
    virtual qsizetype offsetShownAt(qsizetype position) const = 0;
    // The colours the view paints over what it shows besides the text's
    // own, as screen readers hear them: the run of positions around
    // position painted alike, and its colours (invalid: the text's own).
    struct ShownColours {
        ReceivedText::Range run;
        QColor foreground;
        QColor background;
    };
    virtual ShownColours shownColoursAt(qsizetype position) const;

protected:
    // The space between the view's edges and its rows.
    static constexpr int textMargin = 4;

    // The rows the view lays the bytes out in: lines of text, or 16 bytes.
    virtual qsizetype rowCount() const = 0;
    virtual qsizetype rowOf(qsizetype offset) const = 0;
    virtual qsizetype rowStart(qsizetype row) const = 0;
    virtual qsizetype rowEnd(qsizetype row) const = 0; // past its last byte
    // Where End puts the caret in a row.
    virtual qsizetype rowEndCaret(qsizetype row) const { return rowEnd(row); }
    virtual int visibleRows() const = 0;
    virtual int rowHeight() const = 0;
    // Up and Down keep aiming at the same place across the rows.
    virtual qint64 aimOf(qsizetype offset) const = 0;
    virtual qsizetype offsetAtAim(qsizetype row, qint64 aim) const = 0;
    // The selection as copying gives it.
    virtual QString copiedText(qsizetype from, qsizetype to) const = 0;
    // Where the caret goes by a character or a word, and the word a double
    // click takes: by bytes, unless the view reads several as one, and by
    // the words of the document as it reads.
    virtual qsizetype nextCharacter(qsizetype offset) const;
    virtual qsizetype previousCharacter(qsizetype offset) const;
    qsizetype nextWord(qsizetype offset) const { return viewed.shown().nextWordStart(offset); }
    qsizetype previousWord(qsizetype offset) const
    {
        return viewed.shown().previousWordStart(offset);
    }
    ReceivedText::Range wordAt(qsizetype offset) const { return viewed.shown().wordAt(offset); }

    // What screen readers are told when the bytes grew from oldSize: the
    // position where what the view shows changed, what it showed from there
    // and what it shows now.
    struct ShownChange {
        qsizetype position = 0;
        QString removed;
        QString inserted;
    };
    virtual ShownChange shownGrowth(qsizetype oldSize) const = 0;
    // The rows from..to (past the end) that carry a mark, in order.
    virtual QList<qsizetype> markedRows(qsizetype, qsizetype) const { return {}; }
    // What the view paints over its rows changed: rows and margin again.
    void paintRowsAgain();
    // The marks of the rows in view, in the textMargin pixels left of them.
    void paintRowMarks(QPainter &painter) const;
    qsizetype firstVisibleRow() const;
    qsizetype pastVisibleRows() const;

    // Each view calls this after the bytes changed (grew or were cleared),
    // and the other after its font changed.
    void receivedChanged();
    // The same bytes show another way: readers hear that all of it changed.
    void shownReplaced(qsizetype oldLength);
    void placeArrivalMargin();
    bool showsCaret() const { return caretShown && hasFocus(); }
    bool hasSelection() const { return selectionAnchor != selectionCursor; }
    qsizetype selectionStart() const { return std::min(selectionAnchor, selectionCursor); }
    qsizetype selectionEnd() const { return std::max(selectionAnchor, selectionCursor); }

    void resizeEvent(QResizeEvent *event) override;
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
    using Movement = qsizetype (CaretView::*)(qsizetype) const;
    qsizetype rowBelow(qsizetype offset) const;
    qsizetype rowAbove(qsizetype offset) const;
    qsizetype pageBelow(qsizetype offset) const;
    qsizetype pageAbove(qsizetype offset) const;
    qsizetype startOfRow(qsizetype offset) const;
    qsizetype endOfRow(qsizetype offset) const;
    qsizetype startOfText(qsizetype offset) const;
    qsizetype endOfText(qsizetype offset) const;
    bool moveCaret(const QKeyEvent *event);
    void dragTo(QPoint position);
    void restartCaretBlink();
    void offerPrimarySelection() const;
    void announceGrowth();
    void announceClearing(qsizetype oldLength);

    friend class ArrivalMargin;

    const ReceivedDocument &viewed;
    const ReceivedText &text;
    qsizetype selectionAnchor = 0;
    qsizetype selectionCursor = 0;
    qint64 caretAim = -1; // where Up and Down aim, kept over a run of them

    QBasicTimer caretBlink;
    bool caretShown = false;
    QBasicTimer dragScroll; // scrolls while a drag is held past an edge
    QPoint dragPosition;
    QElapsedTimer sinceDoubleClick; // a press soon after makes a triple click
    QPoint doubleClickPosition;

    qsizetype announcedSize = 0; // the bytes that screen readers have heard of
    qsizetype announcedLength = 0; // and the characters they showed as
    bool announcementQueued = false;

    ArrivalMargin *arrivalMargin = nullptr;
};

// The accessibility factory for both views.
QAccessibleInterface *accessibleCaretView(const QString &className, QObject *object);
