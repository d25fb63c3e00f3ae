// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The receive box: a read-only text box over everything received, however
// much.
//
// It shows a received document (ReceivedDocument), as its layout: it keeps
// the widest line and, every 4 KiB along a line, how wide the line is so
// far, measured as the document reads what arrives, so that only the
// visible part of a line is laid out and painted and the end of a line of
// hundreds of megabytes costs what its start does. Sideways it scrolls in
// whole pixels however wide the text, scaling the scroll bar past what an
// int holds. The bytes read as the document reads them (a code page, and
// terminal colours if asked for); tabs go to tab stops, control characters
// show as their pictures, and the colours are the palette's, the 16 of a
// terminal as a theme readable on its base, light or dark. It follows the
// end as text arrives unless scrolled away. The caret, the selection and what screen
// readers read are CaretView's; Ctrl+F finds in it (FindField). Over the
// text it paints what a source of line decorations gives for the lines in
// view (the watch rules' colours and marks), and tells screen readers the
// colours as the text's attributes. Lines the source hides take no row:
// the rows are the lines that show, and the caret steps over the others;
// they stay in the document for copying, saving and screen readers.
#pragma once

#include "CaretView.h"
#include "FindField.h"
#include "LineDecorations.h"
#include "ReceivedDocument.h"

#include <QByteArray>
#include <QPointer>

#include <array>

#include <utility>
#include <vector>

class ReceiveView : public CaretView, private FindField::Target, private ReceivedDocument::Layout {
    Q_OBJECT

public:
    explicit ReceiveView(ReceivedDocument &document, QWidget *parent = nullptr);
    ~ReceiveView() override;

    // The colour a terminal colour shows in on this view's palette.
    QColor colourOf(quint32 colour) const;

    // What is painted over the lines from now on (none: nullptr); the
    // source stays while the view shows it.
    void setDecorations(const LineDecorations *source);
    // The source's decorations changed for lines already shown.
    void decorationsChanged();
    bool hides(qsizetype offset) const override;

    // The whole text, line breaks as CR LF.
    QString text() const;
    // The selection, line breaks as LF, as copying gives it.
    QString selectedText() const;

    QRect characterRect(qsizetype offset) const override;
    qsizetype offsetAt(QPoint position) const override;
    void ensureVisible(qsizetype offset) override;

    qsizetype shownLengthOf(qsizetype size) const override { return shown.positionOf(size); }
    QString shownText(qsizetype from, qsizetype to) const override;
    ReceivedText::Range shownRange(
        qsizetype position, QAccessible::TextBoundaryType boundary) const override;
    qsizetype shownPosition(qsizetype offset) const override { return shown.positionOf(offset); }
    qsizetype offsetShownAt(qsizetype position) const override { return shown.offsetAt(position); }
    ShownColours shownColoursAt(qsizetype position) const override;

protected:
    qsizetype rowCount() const override
    {
        return stored.lineCount() - qsizetype(hiddenLines.size());
    }
    qsizetype rowOf(qsizetype offset) const override;
    qsizetype rowStart(qsizetype row) const override { return stored.lineStart(lineOfRow(row)); }
    qsizetype rowEnd(qsizetype row) const override { return stored.lineEnd(lineOfRow(row)); }
    int visibleRows() const override;
    int rowHeight() const override { return lineHeight; }
    qint64 aimOf(qsizetype offset) const override { return xOf(offset); }
    qsizetype offsetAtAim(qsizetype row, qint64 aim) const override
    {
        return offsetAtX(lineOfRow(row), aim);
    }
    QString copiedText(qsizetype from, qsizetype to) const override;
    ShownChange shownGrowth(qsizetype oldSize) const override;
    QList<qsizetype> markedRows(qsizetype from, qsizetype to) const override;
    qsizetype nextCharacter(qsizetype offset) const override;
    qsizetype previousCharacter(qsizetype offset) const override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // What the find field asks of the box.
    const ShownText &searched() const override { return shown; }
    qsizetype searchFrom(bool forward) const override;
    void showMatch(qsizetype from, qsizetype to) override;

    // Widths in 1/64 of a pixel: whole numbers add up fast and exactly over
    // lines of millions of characters.
    using Width = qint64;
    static constexpr double unitsPerPixel = 64;
    // A tab goes to the next multiple of this from the line's start, as in
    // the stock text box.
    static constexpr Width tabStop = 80 * 64;

    Width advanced(Width x, const ShownUnit &unit) const
    {
        return unit.character == '\t'           ? (x / tabStop + 1) * tabStop
            : unit.character < 0x10000          ? x + advanceOf(char16_t(unit.character))
            : unit.character == ShownUnit::none ? x
                                                : x + measuredAdvance(unit.character);
    }
    Width advanceOf(char16_t character) const
    {
        Width &width = advances[character];
        if (width < 0)
            width = measuredAdvance(character);
        return width;
    }
    Width measuredAdvance(char32_t character) const;
    // As the document's layout.
    void startLayout(bool fromStart) override;
    void layRun(const unsigned char *data, qsizetype from, qsizetype count) override
    {
        measureRun(data, from, count);
    }
    void layUnit(const ShownUnit &unit) override { measure(unit); }
    void showAppended(qsizetype from);
    void showCleared();
    void showReadAgain(qsizetype oldLength);
    Width xOf(qsizetype offset) const; // from its line's start
    qsizetype offsetAtX(qsizetype line, Width x) const;
    std::pair<qsizetype, Width> markedBefore(qsizetype offset, qsizetype lineFrom) const;
    std::pair<qsizetype, Width> markedLeftOf(qsizetype line, Width x) const;
    void measure(const ShownUnit &unit);
    void measureRun(const unsigned char *data, qsizetype from, qsizetype count);
    void measureAll();
    void takeFont();
    qint64 left() const { return sidewaysPixels; } // how far the view is scrolled sideways
    void scrollSideways(qint64 pixels);
    double endX() const; // in pixels, from the view's left edge
    bool showsEnd() const;
    void showEnd();
    void measureFont();
    void updateScrollBars();
    qsizetype lineOfRow(qsizetype row) const;
    qsizetype rowOfLine(qsizetype line) const; // a hidden one's: the next that shows
    void findHiddenLines(qsizetype fromLine);
    // The decorations of the lines from..to (past the end).
    QList<LineDecorations::Line> decoratedLines(qsizetype from, qsizetype to) const;
    void paintLine(
        QPainter &painter, qsizetype line, int top, const LineDecorations::Line *decorated) const;
    void paintCaret(QPainter &painter) const;

    ReceivedDocument &laidOut; // this view is its layout
    QPointer<ReceivedDocument> documentAlive;
    const ReceivedText &stored = laidOut.text();
    const ShownText &shown = laidOut.shown();
    bool followingEnd = false; // the end showed when more arrived
    Width lastLineWidth = 0;
    Width widestLine = 0;
    // Where a line reaches each multiple of bytesPerWidthMark from its start.
    struct WidthMark {
        qsizetype offset;
        Width x;
    };
    static constexpr qsizetype bytesPerWidthMark = 4096;
    std::vector<WidthMark> widthMarks;
    qsizetype nextWidthMark = bytesPerWidthMark; // where the last line's next one is due
    qint64 sidewaysPixels = 0;
    qint64 sidewaysScale = 1; // pixels per step of the scroll bar
    bool settingSideways = false;

    // The width each character of the basic plane shows in, measured when
    // first met; -1 until then.
    mutable std::vector<Width> advances;
    std::array<Width, 256> byteAdvance{}; // of the bytes that are each a character
    QFont unshapedFont;
    int lineHeight = 1;
    int ascent = 0;

    FindField *findField = nullptr;
    const LineDecorations *decorations = nullptr;
    std::vector<qsizetype> hiddenLines; // in order; never the last line
};
