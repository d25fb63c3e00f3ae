// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "HexView.h"

#include <QFontDatabase>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using namespace HexRows;

HexView::HexView(const ReceivedDocument &document, QWidget *parent)
    : CaretView(document, parent)
    , codePage(document.howRead().codePage)
{
    measureFont();
    connect(&document, &ReceivedDocument::appended, this, &HexView::receivedMore);
    // A clear goes the same way as an append: receivedMore recomputes the scroll range from the
    // size, whichever way the size moved.
    connect(&document, &ReceivedDocument::cleared, this, &HexView::receivedMore);
    connect(&document, &ReceivedDocument::readingChanged, this,
        [this, &document] { setCodePage(document.howRead().codePage); });
}

QString HexView::rows(qsizetype fromRow, qsizetype toRow) const
{
    return HexRows::rows(received(), fromRow, toRow, received().size(), codePage);
}

// The rows that hold the selection, as shown.
QString HexView::copiedText(qsizetype from, qsizetype to) const
{
    // to is one past the last selected byte, so the last row is that of to - 1: bytes 10 to 20
    // give rows 0 and 1 whole.
    return from == to ? QString() : rows(rowOf(from), rowOf(to - 1) + 1);
}

qsizetype HexView::rowEnd(qsizetype row) const
{
    return std::min(rowStart(row + 1), received().size());
}

// End goes to the row's last byte: a caret past it stands on the next row.
qsizetype HexView::rowEndCaret(qsizetype row) const
{
    return std::min(rowStart(row) + bytesPerRow - 1, received().size());
}

qsizetype HexView::offsetAtAim(qsizetype row, qint64 aim) const
{
    // The aim is the byte's place in its row (aimOf), so up and down keep that place. On a shorter
    // last row, it is held to the end of the text.
    return std::min(rowStart(row) + aim, received().size());
}

// Screen readers read the rows as shown, each ending in a line break; the
// caret and the selection are on a byte's hex digits.
qsizetype HexView::shownLengthOf(qsizetype size) const
{
    // Every row counts in full with its break, the last one too, since row() pads each row to
    // rowLength.
    return HexRows::rowCount(size) * rowWithBreak;
}

QString HexView::shownText(qsizetype from, qsizetype to) const
{
    if (from >= to)
        return QString();
    // Only the rows the range touches are made, then cut to it: positions 80 to 90 lie in row 1
    // (80 / 79), so that row is made and its characters 1 to 10 are taken.
    const qsizetype fromRow = from / rowWithBreak;
    return rows(fromRow, (to - 1) / rowWithBreak + 1).mid(from - fromRow * rowWithBreak, to - from);
}

// A character, a word (a run without blanks, or of blanks) or a row.
ReceivedText::Range HexView::shownRange(
    qsizetype position, QAccessible::TextBoundaryType boundary) const
{
    const qsizetype length = shownLength();
    if (position >= length)
        return {length, length};
    // The position's row starts at a multiple of rowWithBreak in the shown text.
    const qsizetype rowFrom = position - position % rowWithBreak;
    switch (boundary) {
    case QAccessible::CharBoundary:
        return {position, position + 1};
    case QAccessible::WordBoundary: {
        const QString row = rows(rowFrom / rowWithBreak, rowFrom / rowWithBreak + 1);
        const qsizetype at = position - rowFrom;
        // A word runs over the characters that are as blank as the one at the position and stays
        // inside its row; the row's line break counts as a blank.
        const bool blank = row[at].isSpace();
        qsizetype from = at, to = at + 1;
        while (from > 0 && row[from - 1].isSpace() == blank)
            --from;
        while (to < row.size() && row[to].isSpace() == blank)
            ++to;
        return {rowFrom + from, rowFrom + to};
    }
    case QAccessible::SentenceBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return {rowFrom, rowFrom + rowWithBreak};
    case QAccessible::NoBoundary:
        break;
    }
    // NoBoundary gives the whole shown text.
    return {0, length};
}

qsizetype HexView::shownPosition(qsizetype offset) const
{
    // A byte shows at its first hex digit: offset 17 is in row 1, so 79 + hexColumn(1) = 79 + 15 =
    // 94.
    return rowOf(offset) * rowWithBreak + hexColumn(int(offset % bytesPerRow));
}

qsizetype HexView::offsetShownAt(qsizetype position) const
{
    // Any column of a byte (its digits, the space after them or its character) goes back to that
    // byte, held to the size: position 94 gives 16 + byteInRow(15) = 17.
    return std::min(position / rowWithBreak * bytesPerRow + byteInRow(position % rowWithBreak),
        received().size());
}

// The row the last bytes were in changes in place, and rows follow it.
HexView::ShownChange HexView::shownGrowth(qsizetype oldSize) const
{
    // oldSize 20 gives row 1 at position 79: the old rows from 1 to rowCount(20) = 2, made at the
    // old size, give way to rows 1 to the end at the new size. At oldSize 32 the old part is empty
    // and new rows start at row 2.
    const qsizetype firstChanged = oldSize / bytesPerRow;
    return {firstChanged * rowWithBreak,
        HexRows::rows(received(), firstChanged, HexRows::rowCount(oldSize), oldSize, codePage),
        rows(firstChanged, rowCount())};
}

int HexView::visibleRows() const
{
    // At least one row counts as visible, even in a viewport lower than a line, so paging always
    // moves.
    return std::max(1, (viewport()->height() - textMargin) / lineHeight);
}

void HexView::measureFont()
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed-width font at the widget's pixel size, or 13 pixels when the widget's
    // size is in points (pixelSize then is -1).
    fixed.setPixelSize(font().pixelSize() > 0 ? font().pixelSize() : 13);
    viewport()->setFont(fixed);
    const QFontMetricsF metrics(fixed);
    // Both are at least 1, since offsetAt and visibleRows divide by them.
    characterWidth = std::max(1.0, metrics.horizontalAdvance(u'0'));
    lineHeight = std::max(1, int(std::ceil(metrics.height())));
    ascent = int(std::ceil(metrics.ascent()));
    updateScrollBars();
    placeArrivalMargin();
}

void HexView::updateScrollBars()
{
    // The vertical bar counts rows: its value is the first row shown, and its maximum leaves the
    // last row at the bottom.
    verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, rowCount() - visibleRows())));
    verticalScrollBar()->setPageStep(visibleRows());
    // The horizontal bar counts pixels: a row's width plus both margins, less the viewport's
    // width.
    horizontalScrollBar()->setRange(0,
        std::max(
            0, int(std::ceil(rowLength * characterWidth)) + 2 * textMargin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(int(std::ceil(characterWidth)));
}

// New bytes show at once; the view follows the end unless scrolled away.
void HexView::receivedMore()
{
    receivedChanged();
    // A hidden dump only tells CaretView. Its scroll bars catch up in showEvent.
    if (!isVisible())
        return;
    // Whether the view is at the end is read before the range grows; afterwards the old value
    // would no longer be the maximum.
    const bool following = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateScrollBars();
    if (following)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

QRect HexView::characterRect(qsizetype offset) const
{
    const int column = hexColumn(int(offset % bytesPerRow));
    // The rectangle covers the byte's two hex digits in viewport coordinates, with its row counted
    // from the first row shown.
    return QRectF(textMargin + column * characterWidth - horizontalScrollBar()->value(),
        textMargin + int(rowOf(offset) - verticalScrollBar()->value()) * lineHeight,
        2 * characterWidth, lineHeight)
        .toAlignedRect();
}

qsizetype HexView::offsetAt(QPoint position) const
{
    // Points above or below the rows go to the first or last row. byteInRow turns any column, the
    // gap and the characters too, into a byte.
    const qsizetype row = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (position.y() - textMargin) / lineHeight, 0, rowCount() - 1);
    const int column
        = int((position.x() + horizontalScrollBar()->value() - textMargin) / characterWidth);
    // A point past the last byte puts the offset at the end of the text.
    return std::min(rowStart(row) + byteInRow(column), received().size());
}

void HexView::ensureVisible(qsizetype offset)
{
    const qsizetype row = rowOf(offset);
    QScrollBar *vertical = verticalScrollBar();
    // The view scrolls only as far as needed: the row comes to the top when it is above, to the
    // bottom when it is below.
    if (row < vertical->value())
        vertical->setValue(int(row));
    else if (row >= vertical->value() + visibleRows())
        vertical->setValue(int(row - visibleRows() + 1));
}

void HexView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const qsizetype first = verticalScrollBar()->value();
    // One row more than fits is drawn, for the part-shown row at the bottom.
    const qsizetype last = std::min(rowCount(), first + visibleRows() + 1);
    const double left = textMargin - horizontalScrollBar()->value();
    const QColor highlight = palette().color(QPalette::Highlight);
    const auto cell = [&](int column, int top, int width) {
        return QRectF(left + column * characterWidth, top, width * characterWidth, lineHeight);
    };
    painter.setPen(palette().color(QPalette::Text));
    for (qsizetype index = first; index < last; ++index) {
        const int top = textMargin + int(index - first) * lineHeight;
        // Each selected byte of this row is lit on both its hex digits and its character.
        for (qsizetype offset = std::max(selectionStart(), rowStart(index));
             offset < std::min(selectionEnd(), rowStart(index + 1)); ++offset) {
            const int inRow = int(offset % bytesPerRow);
            painter.fillRect(cell(hexColumn(inRow), top, 2), highlight);
            painter.fillRect(cell(firstCharacterColumn + inRow, top, 1), highlight);
        }
        // The characters one a cell, since a control picture may come from
        // a font of another width.
        const QString shown = row(received(), index, received().size(), codePage);
        // The offset and the hex part are drawn at once, since the fixed-width font keeps their
        // columns.
        painter.drawText(QPointF(left, top + ascent), shown.left(firstCharacterColumn));
        for (int column = firstCharacterColumn; column < rowLength; ++column)
            painter.drawText(
                QPointF(left + column * characterWidth, top + ascent), QString(shown[column]));
    }
    // The caret is a one-pixel bar at the left of its byte's hex digits.
    if (showsCaret()) {
        const QRect caretCell = characterRect(caret());
        painter.fillRect(
            caretCell.left(), caretCell.top(), 1, lineHeight, palette().color(QPalette::Text));
    }
}

void HexView::resizeEvent(QResizeEvent *event)
{
    CaretView::resizeEvent(event);
    updateScrollBars();
}

void HexView::changeEvent(QEvent *event)
{
    CaretView::changeEvent(event);
    // All geometry is in character cells and lines, so a font change measures them anew.
    if (event->type() == QEvent::FontChange)
        measureFont();
}

void HexView::showEvent(QShowEvent *event)
{
    CaretView::showEvent(event);
    // The view catches up on the bytes that came while it was hidden, and goes to the end if it
    // was following.
    receivedMore();
}

void HexView::setCodePage(CodePage page)
{
    if (page == codePage)
        return;
    codePage = page;
    viewport()->update();
    // Every character column may change, so screen readers are told the whole shown text was
    // replaced.
    shownReplaced(shownLength());
}
