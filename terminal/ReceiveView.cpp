// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceiveView.h"

#include "serial/Windows1250.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int margin = 4;
constexpr char lineBreak = '\r';

// How a byte is drawn. Control characters have no glyph of their own, so
// they show as their control pictures (the C1 ones as a replacement mark)
// instead of vanishing; copying gives the characters themselves.
QChar displayedCharacter(unsigned char byte)
{
    if (byte < 0x20)
        return QChar(char16_t(0x2400 + byte));
    if (byte == 0x7F)
        return QChar(char16_t(0x2421));
    const QChar character = Windows1250::decodeByte(byte);
    return character.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter)
                                                        : character;
}

QString received(const QByteArray &bytes, QLatin1String lineBreakAs)
{
    return Windows1250::decode(bytes).replace(QLatin1Char(lineBreak), lineBreakAs);
}

// Tools that read the screen get the whole received text.
class ReceiveViewAccessible : public QAccessibleWidget {
public:
    explicit ReceiveViewAccessible(ReceiveView *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return static_cast<ReceiveView *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }
};

QAccessibleInterface *accessibleReceiveView(const QString &className, QObject *object)
{
    if (className == QLatin1String("ReceiveView") && object->isWidgetType())
        return new ReceiveViewAccessible(static_cast<ReceiveView *>(object));
    return nullptr;
}

} // namespace

ReceiveView::ReceiveView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(accessibleReceiveView);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    measureFont();
}

void ReceiveView::append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    const bool following = showsEnd();
    Width width = lineWidths.back();
    for (const char byte : bytes) {
        if (size % blockSize == 0)
            blocks.emplace_back(new char[blockSize]); // left unwritten, so not yet in memory
        blocks.back()[size % blockSize] = byte;
        ++size;
        if (byte == lineBreak) {
            lineWidths.back() = width;
            widestLine = std::max(widestLine, width);
            lineStarts.push_back(size);
            lineWidths.push_back(0);
            width = 0;
        } else {
            width += advance[static_cast<unsigned char>(byte)];
        }
    }
    lineWidths.back() = width;
    widestLine = std::max(widestLine, width);
    updateScrollBars();
    if (following)
        showEnd();
    viewport()->update();
}

void ReceiveView::clear()
{
    blocks.clear();
    size = 0;
    lineStarts.assign(1, 0);
    lineWidths.assign(1, 0);
    widestLine = 0;
    selectionAnchor = selectionCursor = 0;
    updateScrollBars();
    viewport()->update();
}

QByteArray ReceiveView::bytes(qsizetype from, qsizetype to) const
{
    QByteArray range;
    range.reserve(to - from);
    while (from < to) {
        const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
        range.append(&blocks[from / blockSize][from % blockSize], inBlock);
        from += inBlock;
    }
    return range;
}

ReceiveView::Width ReceiveView::widthOf(qsizetype from, qsizetype to) const
{
    Width width = 0;
    for (qsizetype i = from; i < to; ++i)
        width += advance[byteAt(i)];
    return width;
}

QString ReceiveView::text() const
{
    return received(bytes(0, size), QLatin1String("\r\n"));
}

QString ReceiveView::selectedText() const
{
    const qsizetype from = std::min(selectionAnchor, selectionCursor);
    const qsizetype to = std::max(selectionAnchor, selectionCursor);
    return received(bytes(from, to), QLatin1String("\n"));
}

void ReceiveView::selectAll()
{
    selectionAnchor = 0;
    selectionCursor = size;
    viewport()->update();
}

void ReceiveView::copy() const
{
    if (selectionAnchor != selectionCursor)
        QApplication::clipboard()->setText(selectedText());
}

qsizetype ReceiveView::lineEnd(qsizetype line) const
{
    return line + 1 < lineCount() ? lineStarts[line + 1] - 1 : size;
}

int ReceiveView::visibleLines() const
{
    return std::max(1, (viewport()->height() - margin) / lineHeight);
}

double ReceiveView::endX() const
{
    return margin + lineWidths.back() / unitsPerPixel;
}

bool ReceiveView::showsEnd() const
{
    const int left = horizontalScrollBar()->value();
    return verticalScrollBar()->value() == verticalScrollBar()->maximum() && endX() >= left
        && endX() <= left + viewport()->width();
}

// Shows the last line, scrolled sideways as little as shows its end.
void ReceiveView::showEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    QScrollBar *sideways = horizontalScrollBar();
    const int end = int(std::ceil(endX()));
    if (end < sideways->value() || end > sideways->value() + viewport()->width())
        sideways->setValue(std::max(0, end - viewport()->width() + margin));
}

void ReceiveView::measureFont()
{
    QFont unshaped = font();
    unshaped.setKerning(false);
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    viewport()->setFont(unshaped);
    const QFontMetricsF metrics(unshaped);
    for (int byte = 0; byte < 256; ++byte)
        advance[byte]
            = qRound64(metrics.horizontalAdvance(displayedCharacter(uchar(byte))) * unitsPerPixel);
    lineHeight = std::max(1, int(std::ceil(metrics.height())));
    ascent = int(std::ceil(metrics.ascent()));

    widestLine = 0;
    for (qsizetype line = 0; line < lineCount(); ++line) {
        const Width width = widthOf(lineStarts[line], lineEnd(line));
        lineWidths[line] = width;
        widestLine = std::max(widestLine, width);
    }
    updateScrollBars();
}

void ReceiveView::updateScrollBars()
{
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(std::max<qsizetype>(0, lineCount() - visibleLines())));
    vertical->setPageStep(visibleLines());
    vertical->setSingleStep(1);
    QScrollBar *sideways = horizontalScrollBar();
    const int width = int(std::ceil(widestLine / unitsPerPixel)) + 2 * margin;
    sideways->setRange(0, std::max(0, width - viewport()->width()));
    sideways->setPageStep(viewport()->width());
    sideways->setSingleStep(std::max(1, int(advance['x'] / unitsPerPixel)));
}

QString ReceiveView::displayed(qsizetype from, qsizetype to) const
{
    QString text(to - from, Qt::Uninitialized);
    for (qsizetype i = from; i < to; ++i)
        text[i - from] = displayedCharacter(byteAt(i));
    return text;
}

void ReceiveView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const Width left = Width(horizontalScrollBar()->value() - margin) * unitsPerPixel;
    const Width width = Width(viewport()->width()) * unitsPerPixel;
    const qsizetype firstLine = verticalScrollBar()->value();
    const qsizetype lastLine = std::min(lineCount(), firstLine + visibleLines() + 1);
    const qsizetype selectionFrom = std::min(selectionAnchor, selectionCursor);
    const qsizetype selectionTo = std::max(selectionAnchor, selectionCursor);

    for (qsizetype line = firstLine; line < lastLine; ++line) {
        // The part of the line that falls inside the viewport.
        const qsizetype end = lineEnd(line);
        qsizetype from = lineStarts[line];
        Width x = -left;
        while (from < end && x + advance[byteAt(from)] < 0)
            x += advance[byteAt(from++)];
        qsizetype to = from;
        for (Width right = x; to < end && right < width; ++to)
            right += advance[byteAt(to)];

        const int top = margin + int(line - firstLine) * lineHeight;
        const QPointF baseline(x / unitsPerPixel, top + ascent);
        const QString text = displayed(from, to);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(baseline, text);

        const qsizetype selectedFrom = std::clamp(selectionFrom, from, to);
        const qsizetype selectedTo = std::clamp(selectionTo, from, to);
        if (selectedFrom == selectedTo)
            continue;
        const Width selectedLeft = x + widthOf(from, selectedFrom);
        const Width selectedWidth = widthOf(selectedFrom, selectedTo);
        const QRectF highlight(
            selectedLeft / unitsPerPixel, top, selectedWidth / unitsPerPixel, lineHeight);
        painter.fillRect(highlight, palette().color(QPalette::Highlight));
        painter.save();
        painter.setClipRect(highlight);
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(baseline, text);
        painter.restore();
    }
}

qsizetype ReceiveView::offsetAt(QPoint position) const
{
    const qsizetype line = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (position.y() - margin) / lineHeight, 0, lineCount() - 1);
    const qsizetype end = lineEnd(line);
    const Width target
        = Width(position.x() + horizontalScrollBar()->value() - margin) * unitsPerPixel;
    qsizetype offset = lineStarts[line];
    for (Width x = 0; offset < end; ++offset) {
        const Width width = advance[byteAt(offset)];
        if (x + width / 2 > target)
            break;
        x += width;
    }
    return offset;
}

void ReceiveView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReceiveView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measureFont();
}

qsizetype ReceiveView::lineOf(qsizetype offset) const
{
    return std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin() - 1;
}

// Where the selection's moving end goes for a selecting key (Shift with a
// movement key), or -1 for any other key.
qsizetype ReceiveView::movedSelectionEnd(const QKeyEvent *event) const
{
    const qsizetype line = lineOf(selectionCursor);
    const qsizetype column = selectionCursor - lineStarts[line];
    const auto sameColumn
        = [&](qsizetype other) { return std::min(lineStarts[other] + column, lineEnd(other)); };
    if (event->matches(QKeySequence::SelectNextChar))
        return std::min(selectionCursor + 1, size);
    if (event->matches(QKeySequence::SelectPreviousChar))
        return std::max<qsizetype>(selectionCursor - 1, 0);
    if (event->matches(QKeySequence::SelectNextLine))
        return line + 1 < lineCount() ? sameColumn(line + 1) : size;
    if (event->matches(QKeySequence::SelectPreviousLine))
        return line > 0 ? sameColumn(line - 1) : 0;
    if (event->matches(QKeySequence::SelectStartOfLine))
        return lineStarts[line];
    if (event->matches(QKeySequence::SelectEndOfLine))
        return lineEnd(line);
    if (event->matches(QKeySequence::SelectStartOfDocument))
        return 0;
    if (event->matches(QKeySequence::SelectEndOfDocument))
        return size;
    return -1;
}

void ReceiveView::ensureVisible(qsizetype offset)
{
    const qsizetype line = lineOf(offset);
    QScrollBar *vertical = verticalScrollBar();
    if (line < vertical->value())
        vertical->setValue(int(line));
    else if (line >= vertical->value() + visibleLines())
        vertical->setValue(int(line - visibleLines() + 1));
    QScrollBar *sideways = horizontalScrollBar();
    const int x = margin + int(widthOf(lineStarts[line], offset) / unitsPerPixel);
    if (x < sideways->value() + margin)
        sideways->setValue(x - margin);
    else if (x > sideways->value() + viewport()->width() - margin)
        sideways->setValue(x - viewport()->width() + margin);
}

void ReceiveView::keyPressEvent(QKeyEvent *event)
{
    if (const qsizetype moved = movedSelectionEnd(event); moved >= 0) {
        selectionCursor = moved;
        ensureVisible(selectionCursor);
        viewport()->update();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
        showEnd();
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ReceiveView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selectionCursor = offsetAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        selectionAnchor = selectionCursor;
    viewport()->update();
}

void ReceiveView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past an edge scrolls that way.
    const QPoint position = event->position().toPoint();
    if (position.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (position.x() < 0)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.x() > viewport()->width())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    selectionCursor = offsetAt(position);
    viewport()->update();
}

void ReceiveView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(QStringLiteral("Kopírovat"), this, &ReceiveView::copy);
    copyAction->setEnabled(selectionAnchor != selectionCursor);
    menu.addAction(QStringLiteral("Vybrat vše"), this, &ReceiveView::selectAll);
    menu.exec(event->globalPos());
}
