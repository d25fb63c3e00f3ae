// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "HexView.h"

#include "ReceiveView.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The layout of a row, in character columns: ten offset digits, two blanks, three columns per byte
// (two hex digits and a blank) with one extra blank in the middle, two more blanks, then one
// column per byte for its character.
constexpr int margin = 4;
constexpr int offsetDigits = 10;
constexpr int firstHexColumn = offsetDigits + 2;
constexpr int firstCharacterColumn = firstHexColumn + 3 * HexView::bytesPerRow + 2;
// Each row as screen readers get it: the row plus its line break, so row n starts at character n *
// rowWithBreak.
constexpr int rowWithBreak = HexView::rowLength + 1;

// Screen readers read the rows as shown, each ending in a line break.
class HexViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit HexViewAccessible(HexView *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }
    // Hands out the text interface so screen readers can read, walk and select the rows; every
    // other interface comes from QAccessibleWidget.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface *>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? QStringLiteral("ČTENÍ TEXT šestnáctkově")
                                         : QAccessibleWidget::text(kind);
    }
    // The accessible interface counts characters in int, so a box of many gigabytes is capped at
    // INT_MAX.
    int characterCount() const override
    {
        return int(std::min<qsizetype>(view()->rowCount() * rowWithBreak, INT_MAX));
    }
    QString text(int startOffset, int endOffset) const override
    {
        // Out-of-range offsets are clamped, and an end before the start collapses to an empty
        // range.
        startOffset = std::clamp(startOffset, 0, characterCount());
        endOffset = std::clamp(endOffset, startOffset, characterCount());
        if (startOffset == endOffset)
            return QString();
        // Only the rows that cover the range are built, then the slice is cut from the first of
        // them; for example, start 0 and end 1 builds row 0 alone and returns its first character.
        const qsizetype fromRow = startOffset / rowWithBreak;
        return view()
            ->rows(fromRow, (endOffset - 1) / rowWithBreak + 1)
            .mid(startOffset - fromRow * rowWithBreak, endOffset - startOffset);
    }
    // A character, a word (a run without blanks, or of blanks) or a row.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        *startOffset = *endOffset = -1;
        // An offset outside the text gives nothing, with both offsets left at -1.
        if (offset < 0 || offset >= characterCount())
            return QString();
        const int rowStart = offset - offset % rowWithBreak;
        if (boundary == QAccessible::CharBoundary) {
            *startOffset = offset;
            *endOffset = offset + 1;
        } else if (boundary == QAccessible::WordBoundary) {
            // The row's line break counts as a blank, so it joins a run of trailing blanks into
            // one word.
            const QString row = view()->row(rowStart / rowWithBreak) + u'\n';
            const int at = offset - rowStart;
            const bool blank = row[at].isSpace();
            int from = at, to = at + 1;
            while (from > 0 && row[from - 1].isSpace() == blank)
                --from;
            while (to < row.size() && row[to].isSpace() == blank)
                ++to;
            *startOffset = rowStart + from;
            *endOffset = rowStart + to;
        } else {
            *startOffset = rowStart;
            *endOffset = rowStart + rowWithBreak;
        }
        return text(*startOffset, *endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        // Finds the unit holding the offset, then the unit that ends just before it; a unit
        // starting at 0, or an offset outside the text (start -1), has nothing before it.
        textAtOffset(offset, boundary, startOffset, endOffset);
        if (*startOffset <= 0)
            return *startOffset = *endOffset = -1, QString();
        return textAtOffset(*startOffset - 1, boundary, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        // Finds the unit holding the offset, then the one starting where it ends; nothing follows
        // a unit that reaches the end of the text or an offset outside it.
        textAtOffset(offset, boundary, startOffset, endOffset);
        if (*endOffset < 0 || *endOffset >= characterCount())
            return *startOffset = *endOffset = -1, QString();
        return textAtOffset(*endOffset, boundary, startOffset, endOffset);
    }
    // The caret and the selection are on a byte's hex digits.
    int cursorPosition() const override { return characterAt(view()->caret()); }
    // Any column maps to a byte through byteAt, and the selection collapses there.
    void setCursorPosition(int position) override
    {
        const qsizetype offset = byteAt(position);
        view()->select(offset, offset);
    }
    int selectionCount() const override { return view()->anchor() != view()->caret() ? 1 : 0; }
    // The selection's end byte is exclusive, so the end offset falls on the first hex digit of the
    // byte after the last selected one.
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index != 0 || selectionCount() == 0)
            return;
        *startOffset = characterAt(std::min(view()->anchor(), view()->caret()));
        *endOffset = characterAt(std::max(view()->anchor(), view()->caret()));
    }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void setSelection(int index, int startOffset, int endOffset) override
    {
        if (index == 0)
            view()->select(byteAt(startOffset), byteAt(endOffset));
    }
    void removeSelection(int index) override
    {
        if (index == 0)
            view()->select(view()->caret(), view()->caret());
    }
    // The cell of the byte's two hex digits, moved to screen coordinates.
    QRect characterRect(int offset) const override
    {
        const QRect rect = view()->byteRect(byteAt(offset));
        return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
    }
    // A point outside the viewport is no character, so -1.
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport = view()->viewport()->mapFromGlobal(point);
        return view()->viewport()->rect().contains(inViewport)
            ? characterAt(view()->offsetAt(inViewport))
            : -1;
    }
    // Only the substring's start is scrolled to, and only vertically.
    void scrollToSubstring(int startIndex, int) override
    {
        view()->ensureVisible(byteAt(startIndex));
    }
    // The rows carry no formatting, so the whole text is reported as one run without attributes.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    HexView *view() const { return static_cast<HexView *>(widget()); }
    // A byte's position is its row's start plus the column of its first hex digit, capped at
    // INT_MAX like characterCount.
    int characterAt(qsizetype offset) const
    {
        const qsizetype row = offset / HexView::bytesPerRow;
        return int(std::min<qsizetype>(
            row * rowWithBreak + HexView::hexColumn(int(offset % HexView::bytesPerRow)), INT_MAX));
    }
    // Every column maps to a byte of its row: the offset digits to the first byte, the line break
    // and columns past the row's end to the last. The result may lie past the text's end; select
    // clamps it.
    qsizetype byteAt(int position) const
    {
        const qsizetype row = position / rowWithBreak;
        return row * HexView::bytesPerRow + HexView::byteInRow(position % rowWithBreak);
    }
};

// Qt asks each installed factory for each widget; returning null for anything but a HexView leaves
// those to the others.
QAccessibleInterface *accessibleHexView(const QString &className, QObject *object)
{
    if (className == QLatin1String("HexView") && object->isWidgetType())
        return new HexViewAccessible(static_cast<HexView *>(object));
    return nullptr;
}

} // namespace

HexView::HexView(const ReceiveView *box, QWidget *parent)
    : QAbstractScrollArea(parent)
    , box(box)
{
    // The static initializer installs the factory once per process, when the first view is built.
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(accessibleHexView);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
}

// The bytes are read from the receive box each time; the view keeps no copy of them.
const ReceivedText &HexView::text() const
{
    return box->received();
}

qsizetype HexView::rowCount() const
{
    // Rows by ceiling division, at least one, so an empty box still shows a row with offset 0.
    return std::max<qsizetype>(1, (text().size() + bytesPerRow - 1) / bytesPerRow);
}

int HexView::hexColumn(int indexInRow)
{
    // The middle extra blank shifts every byte of the second half one column right; byte 0 starts
    // at column 12, byte 1 at column 15.
    return firstHexColumn + 3 * indexInRow + (indexInRow >= bytesPerRow / 2 ? 1 : 0);
}

// The inverse of hexColumn for any column. In the hex area a byte owns its two digits and the
// blank after them (inHex 0, 1 and 2 all give byte 0), and the middle extra blank goes to the byte
// after it. Columns before the hex area give byte 0, and columns past either area are clamped to
// the last byte.
int HexView::byteInRow(int column)
{
    if (column >= firstCharacterColumn)
        return std::min(column - firstCharacterColumn, bytesPerRow - 1);
    int inHex = std::max(0, column - firstHexColumn);
    if (inHex >= 3 * bytesPerRow / 2)
        inHex = std::max(3 * bytesPerRow / 2, inHex - 1);
    return std::min(inHex / 3, bytesPerRow - 1);
}

QString HexView::row(qsizetype index) const
{
    // The offset is the row's first byte in upper-case hex, zero-padded to ten digits. Bytes past
    // the text's end leave blanks, so the last row may be partial.
    QString shown(rowLength, u' ');
    const QString offset
        = QString::number(index * bytesPerRow, 16).rightJustified(offsetDigits, u'0');
    shown.replace(0, offsetDigits, offset.toUpper());
    const qsizetype from = index * bytesPerRow;
    const int count = int(std::clamp<qsizetype>(text().size() - from, 0, bytesPerRow));
    static const char digits[] = "0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        const unsigned char byte = text().at(from + i);
        shown[hexColumn(i)] = QLatin1Char(digits[byte >> 4]);
        shown[hexColumn(i) + 1] = QLatin1Char(digits[byte & 15]);
        shown[firstCharacterColumn + i] = ReceivedText::shownAs(byte);
    }
    return shown;
}

// Rows fromRow up to but not including toRow, each followed by a line break.
QString HexView::rows(qsizetype fromRow, qsizetype toRow) const
{
    QString shown;
    shown.reserve((toRow - fromRow) * rowWithBreak);
    for (qsizetype index = fromRow; index < toRow; ++index)
        shown += row(index) + u'\n';
    return shown;
}

void HexView::select(qsizetype anchor, qsizetype caret)
{
    // Both ends are clamped to 0..size, where size is the place just after the last byte, so
    // callers may pass any offset.
    selectionAnchor = std::clamp<qsizetype>(anchor, 0, text().size());
    selectionCursor = std::clamp<qsizetype>(caret, 0, text().size());
    viewport()->update();
}

// The rows that hold the selection, as shown.
QString HexView::selectedRows() const
{
    // The selection's end is exclusive, hence to - 1 for the last row; whole rows are taken,
    // offsets and bytes beside the selection included.
    const qsizetype from = std::min(selectionAnchor, selectionCursor);
    const qsizetype to = std::max(selectionAnchor, selectionCursor);
    if (from == to)
        return QString();
    return rows(from / bytesPerRow, (to - 1) / bytesPerRow + 1);
}

void HexView::copy() const
{
    if (selectionAnchor != selectionCursor)
        QApplication::clipboard()->setText(selectedRows());
}

void HexView::selectAll()
{
    select(0, text().size());
}

int HexView::visibleRows() const
{
    // Only the full rows that fit below the top margin count, but never fewer than one, so a tiny
    // viewport still scrolls row by row.
    return std::max(1, (viewport()->height() - margin) / lineHeight);
}

void HexView::updateScrollBars()
{
    // The font and its metrics are recomputed each time, and the painting, hit-testing and ranges
    // below all rest on them. A widget font sized in points reports pixelSize -1, so 13 pixels is
    // used instead.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(font().pixelSize() > 0 ? font().pixelSize() : 13);
    viewport()->setFont(fixed);
    const QFontMetricsF metrics(fixed);
    characterWidth = std::max(1.0, metrics.horizontalAdvance(u'0'));
    lineHeight = std::max(1, int(std::ceil(metrics.height())));
    ascent = int(std::ceil(metrics.ascent()));
    // The vertical bar counts rows, so its maximum puts the last rows at the bottom; the
    // horizontal bar counts pixels of the full row width plus both margins.
    verticalScrollBar()->setRange(0, int(std::max<qsizetype>(0, rowCount() - visibleRows())));
    verticalScrollBar()->setPageStep(visibleRows());
    horizontalScrollBar()->setRange(0,
        std::max(0, int(std::ceil(rowLength * characterWidth)) + 2 * margin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(int(std::ceil(characterWidth)));
}

// New bytes show at once; the view follows the end unless scrolled away.
void HexView::received()
{
    // Read before the ranges change, since new rows raise the maximum and would make the view stop
    // following.
    const bool following = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    updateScrollBars();
    if (following)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

QRect HexView::byteRect(qsizetype offset) const
{
    const qsizetype rowIndex = offset / bytesPerRow;
    const int column = hexColumn(int(offset % bytesPerRow));
    // Two character cells wide at the byte's hex digits; a row scrolled above the top gives a
    // negative y.
    return QRectF(margin + column * characterWidth - horizontalScrollBar()->value(),
        margin + int(rowIndex - verticalScrollBar()->value()) * lineHeight, 2 * characterWidth,
        lineHeight)
        .toAlignedRect();
}

qsizetype HexView::offsetAt(QPoint position) const
{
    // The row is clamped into the existing rows and the column found from x, then the result is
    // capped at the text's size, so a click past the last byte puts the caret at the end.
    const qsizetype rowIndex = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (position.y() - margin) / lineHeight, 0, rowCount() - 1);
    const int column
        = int((position.x() + horizontalScrollBar()->value() - margin) / characterWidth);
    return std::min(rowIndex * bytesPerRow + byteInRow(column), text().size());
}

// Scrolls as little as it can, and only vertically: a row above the view becomes the top row, one
// below it the bottom row, and a visible row moves nothing.
void HexView::ensureVisible(qsizetype offset)
{
    const qsizetype rowIndex = offset / bytesPerRow;
    QScrollBar *vertical = verticalScrollBar();
    if (rowIndex < vertical->value())
        vertical->setValue(int(rowIndex));
    else if (rowIndex >= vertical->value() + visibleRows())
        vertical->setValue(int(rowIndex - visibleRows() + 1));
}

void HexView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const qsizetype first = verticalScrollBar()->value();
    // One row more than visibleRows, for the partly shown row at the bottom.
    const qsizetype last = std::min(rowCount(), first + visibleRows() + 1);
    const qsizetype from = std::min(selectionAnchor, selectionCursor);
    const qsizetype to = std::max(selectionAnchor, selectionCursor);
    const double left = margin - horizontalScrollBar()->value();
    const QColor highlight = palette().color(QPalette::Highlight);
    const auto cell = [&](int column, int top, int width) {
        return QRectF(left + column * characterWidth, top, width * characterWidth, lineHeight);
    };
    painter.setPen(palette().color(QPalette::Text));
    for (qsizetype index = first; index < last; ++index) {
        const int top = margin + int(index - first) * lineHeight;
        // Each selected byte is highlighted in both places, behind its two hex digits and behind
        // its character cell.
        for (qsizetype offset = std::max(from, index * bytesPerRow);
             offset < std::min(to, (index + 1) * bytesPerRow); ++offset) {
            const int inRow = int(offset % bytesPerRow);
            painter.fillRect(cell(hexColumn(inRow), top, 2), highlight);
            painter.fillRect(cell(firstCharacterColumn + inRow, top, 1), highlight);
        }
        // The characters one a cell, since a control picture may come from
        // a font of another width.
        const QString shown = row(index);
        // The offset and hex columns hold only hex digits and blanks, so they are drawn as one
        // string in the fixed font.
        painter.drawText(QPointF(left, top + ascent), shown.left(firstCharacterColumn));
        for (int column = firstCharacterColumn; column < rowLength; ++column)
            painter.drawText(
                QPointF(left + column * characterWidth, top + ascent), QString(shown[column]));
    }
    // The caret is a one-pixel line at the left of its byte's hex digits, shown only while the
    // view has focus.
    if (hasFocus()) {
        const QRect caret = byteRect(selectionCursor);
        painter.fillRect(caret.left(), caret.top(), 1, lineHeight, palette().color(QPalette::Text));
    }
}

void HexView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scroll ranges depend on the viewport's size, so they are recomputed after every resize.
    updateScrollBars();
}

void HexView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Brings the ranges and the picture up to date with any bytes that arrived while the view was
    // hidden.
    received();
}

void HexView::keyPressEvent(QKeyEvent *event)
{
    struct Movement {
        QKeySequence::StandardKey move, select;
        qsizetype by; // bytes; 0: to the row's start or end, or the text's
    };
    // A page is as many whole rows as fit in the viewport.
    const qsizetype page = qsizetype(visibleRows()) * bytesPerRow;
    const Movement movements[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, 1},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, -1},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, bytesPerRow},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, -bytesPerRow},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, page},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, -page},
    };
    const qsizetype caret = selectionCursor;
    const qsizetype rowStart = caret - caret % bytesPerRow;
    qsizetype to = caret;
    bool moved = false;
    bool selecting = false;
    // When a key matches more than one entry, the later entry wins.
    for (const Movement &movement : movements)
        if (event->matches(movement.move) || event->matches(movement.select)) {
            to = caret + movement.by;
            moved = true;
            selecting = event->matches(movement.select);
        }
    // The end of a row is its last byte, or the text's end when a partial row stops earlier.
    const std::pair<QKeySequence::StandardKey, qsizetype> jumps[] = {
        {QKeySequence::MoveToStartOfLine, rowStart},
        {QKeySequence::SelectStartOfLine, rowStart},
        {QKeySequence::MoveToEndOfLine, std::min(rowStart + bytesPerRow - 1, text().size())},
        {QKeySequence::SelectEndOfLine, std::min(rowStart + bytesPerRow - 1, text().size())},
        {QKeySequence::MoveToStartOfDocument, 0},
        {QKeySequence::SelectStartOfDocument, 0},
        {QKeySequence::MoveToEndOfDocument, text().size()},
        {QKeySequence::SelectEndOfDocument, text().size()},
    };
    for (const auto &[key, target] : jumps)
        if (event->matches(key)) {
            to = target;
            moved = true;
            selecting = key == QKeySequence::SelectStartOfLine
                || key == QKeySequence::SelectEndOfLine
                || key == QKeySequence::SelectStartOfDocument
                || key == QKeySequence::SelectEndOfDocument;
        }
    if (moved) {
        // A move past either end stops there. A selecting key keeps the anchor; a plain move
        // collapses the selection at the new caret.
        to = std::clamp<qsizetype>(to, 0, text().size());
        select(selecting ? selectionAnchor : to, to);
        ensureVisible(to);
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void HexView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qsizetype offset = offsetAt(event->position().toPoint());
    // Shift+click extends the selection from the existing anchor instead of starting a new one.
    select(event->modifiers() & Qt::ShiftModifier ? selectionAnchor : offset, offset);
}

void HexView::mouseMoveEvent(QMouseEvent *event)
{
    // Dragging with the left button held moves only the caret, so the selection grows from where
    // the press set the anchor.
    if (event->buttons() & Qt::LeftButton)
        select(selectionAnchor, offsetAt(event->position().toPoint()));
}

void HexView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // Copy is offered only when there is a selection; the view's own actions follow the separator.
    menu.addAction(QStringLiteral("Kopírovat"), this, &HexView::copy)
        ->setEnabled(selectionAnchor != selectionCursor);
    menu.addAction(QStringLiteral("Vybrat vše"), this, &HexView::selectAll);
    menu.addSeparator();
    menu.addActions(actions());
    menu.exec(event->globalPos());
}
