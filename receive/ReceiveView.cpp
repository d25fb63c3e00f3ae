// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceiveView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

ReceiveView::ReceiveView(QWidget *parent)
    : CaretView(stored, parent)
{
    findField = new FindField(this, *this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!settingSideways)
            sidewaysPixels = qint64(value) * sidewaysScale;
    });
    measureFont();
}

void ReceiveView::append(const QByteArray &bytes, qint64 arrivedAt)
{
    if (bytes.isEmpty())
        return;
    const bool following = showsEnd();
    const qsizetype from = stored.size();
    stored.append(bytes, arrivedAt);
    measure(bytes, from);
    tellOverflowFailure();
    updateScrollBars();
    if (following)
        showEnd();
    viewport()->update();
    receivedChanged();
    emit changed();
}

// Widths of what arrived from offset on, with a mark every
// bytesPerWidthMark along each line.
void ReceiveView::measure(const QByteArray &bytes, qsizetype from)
{
    qsizetype offset = from;
    qsizetype column = from - stored.lineStart(stored.lineOf(from));
    Width width = lastLineWidth;
    for (const char byte : bytes) {
        if (byte == ReceivedText::lineBreak) {
            widestLine = std::max(widestLine, width);
            width = 0;
            column = 0;
        } else {
            if (column > 0 && column % bytesPerWidthMark == 0)
                widthMarks.push_back({offset, width});
            width = advanced(width, static_cast<unsigned char>(byte));
            ++column;
        }
        ++offset;
    }
    lastLineWidth = width;
    widestLine = std::max(widestLine, width);
}

// The overflow file failed: the text stays in memory, and the operator
// hears of it once, after the poll that found it.
void ReceiveView::tellOverflowFailure()
{
    const QString reason = stored.takeOverflowFailure();
    if (!reason.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, reason] { emit overflowFailed(reason); }, Qt::QueuedConnection);
}

void ReceiveView::clear()
{
    stored.clear();
    lastLineWidth = 0;
    widestLine = 0;
    widthMarks.clear();
    updateScrollBars();
    viewport()->update();
    receivedChanged();
    emit changed();
}

QString ReceiveView::text() const
{
    return stored.characters(0, stored.size(), u"\r\n");
}

QString ReceiveView::selectedText() const
{
    return copiedText(selectionStart(), selectionEnd());
}

QString ReceiveView::copiedText(qsizetype from, qsizetype to) const
{
    return stored.characters(from, to);
}

QString ReceiveView::shownText(qsizetype from, qsizetype to) const
{
    return stored.shown(from, to);
}

// A line takes its line break.
ReceivedText::Range ReceiveView::shownRange(
    qsizetype position, QAccessible::TextBoundaryType boundary) const
{
    const qsizetype size = stored.size();
    switch (boundary) {
    case QAccessible::CharBoundary:
        return {position, std::min(position + 1, size)};
    case QAccessible::WordBoundary:
        return stored.wordAt(position);
    case QAccessible::SentenceBoundary:
        return stored.sentenceAt(position);
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        const qsizetype line = stored.lineOf(std::min(position, size));
        return {stored.lineStart(line), std::min(stored.lineEnd(line) + 1, size)};
    }
    case QAccessible::NoBoundary:
        break;
    }
    return {0, size};
}

ReceiveView::ShownChange ReceiveView::shownGrowth(qsizetype oldSize) const
{
    return {oldSize, QString(), stored.shown(oldSize, stored.size())};
}

// The nearest width mark at or before offset on the line starting at
// lineFrom, or the line's start.
std::pair<qsizetype, ReceiveView::Width> ReceiveView::markedBefore(
    qsizetype offset, qsizetype lineFrom) const
{
    const auto after = std::upper_bound(widthMarks.begin(), widthMarks.end(), offset,
        [](qsizetype offset, const WidthMark &mark) { return offset < mark.offset; });
    if (after == widthMarks.begin() || std::prev(after)->offset <= lineFrom)
        return {lineFrom, 0};
    return {std::prev(after)->offset, std::prev(after)->x};
}

// The last width mark of the line that lies at or left of x, or the line's
// start.
std::pair<qsizetype, ReceiveView::Width> ReceiveView::markedLeftOf(qsizetype line, Width x) const
{
    const qsizetype lineFrom = stored.lineStart(line);
    const auto first = std::upper_bound(widthMarks.begin(), widthMarks.end(), lineFrom,
        [](qsizetype offset, const WidthMark &mark) { return offset < mark.offset; });
    const auto last = std::upper_bound(first, widthMarks.end(), stored.lineEnd(line),
        [](qsizetype offset, const WidthMark &mark) { return offset < mark.offset; });
    const auto right = std::upper_bound(
        first, last, x, [](Width x, const WidthMark &mark) { return x < mark.x; });
    if (right == first)
        return {lineFrom, 0};
    return {std::prev(right)->offset, std::prev(right)->x};
}

ReceiveView::Width ReceiveView::xOf(qsizetype offset) const
{
    auto [from, x] = markedBefore(offset, stored.lineStart(stored.lineOf(offset)));
    for (; from < offset; ++from)
        x = advanced(x, stored.at(from));
    return x;
}

// The offset whose left edge is nearest to x along the line.
qsizetype ReceiveView::offsetAtX(qsizetype line, Width target) const
{
    const qsizetype end = stored.lineEnd(line);
    auto [offset, x] = markedLeftOf(line, target);
    for (; offset < end; ++offset) {
        const Width next = advanced(x, stored.at(offset));
        if (x + (next - x) / 2 > target)
            break;
        x = next;
    }
    return offset;
}

qsizetype ReceiveView::offsetAt(QPoint position) const
{
    const qsizetype line = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (position.y() - textMargin) / lineHeight, 0,
        stored.lineCount() - 1);
    return offsetAtX(line, Width(position.x() + left() - textMargin) * unitsPerPixel);
}

QRect ReceiveView::characterRect(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, stored.size());
    const qsizetype line = stored.lineOf(offset);
    const Width x = xOf(offset);
    const bool isCharacter
        = offset < stored.size() && stored.at(offset) != uchar(ReceivedText::lineBreak);
    const Width width = (isCharacter ? advanced(x, stored.at(offset)) : x + advance[' ']) - x;
    const double leftEdge = textMargin + x / unitsPerPixel - double(left());
    const int top = textMargin + int(line - verticalScrollBar()->value()) * lineHeight;
    return QRectF(leftEdge, top, width / unitsPerPixel, lineHeight).toAlignedRect();
}

int ReceiveView::visibleRows() const
{
    return std::max(1, (viewport()->height() - textMargin) / lineHeight);
}

double ReceiveView::endX() const
{
    return textMargin + lastLineWidth / unitsPerPixel;
}

bool ReceiveView::showsEnd() const
{
    return verticalScrollBar()->value() == verticalScrollBar()->maximum()
        && endX() >= double(left()) && endX() <= double(left() + viewport()->width());
}

// Shows the last line, scrolled sideways as little as shows its end.
void ReceiveView::showEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    const qint64 end = qint64(std::ceil(endX()));
    if (end < left() || end > left() + viewport()->width())
        scrollSideways(std::max<qint64>(0, end - viewport()->width() + textMargin));
}

void ReceiveView::scrollSideways(qint64 pixels)
{
    sidewaysPixels
        = std::clamp<qint64>(pixels, 0, qint64(horizontalScrollBar()->maximum()) * sidewaysScale);
    settingSideways = true;
    horizontalScrollBar()->setValue(int(sidewaysPixels / sidewaysScale));
    settingSideways = false;
    viewport()->update();
}

void ReceiveView::ensureVisible(qsizetype offset)
{
    const qsizetype line = stored.lineOf(offset);
    QScrollBar *vertical = verticalScrollBar();
    if (line < vertical->value())
        vertical->setValue(int(line));
    else if (line >= vertical->value() + visibleRows())
        vertical->setValue(int(line - visibleRows() + 1));
    const qint64 x = textMargin + qint64(xOf(offset) / unitsPerPixel);
    if (x < left() + textMargin)
        scrollSideways(x - textMargin);
    else if (x > left() + viewport()->width() - textMargin)
        scrollSideways(x - viewport()->width() + textMargin);
}

void ReceiveView::measureFont()
{
    QFont unshaped = font();
    unshaped.setKerning(false);
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    viewport()->setFont(unshaped);
    const QFontMetricsF metrics(unshaped);
    for (int byte = 0; byte < 256; ++byte)
        advance[byte] = qRound64(
            metrics.horizontalAdvance(ReceivedText::shownAs(uchar(byte))) * unitsPerPixel);
    lineHeight = std::max(1, int(std::ceil(metrics.height())));
    ascent = int(std::ceil(metrics.ascent()));

    // Every width changes with the font: measure the whole text again.
    lastLineWidth = 0;
    widestLine = 0;
    widthMarks.clear();
    stored.forEachPiece(
        0, stored.size(), [this, from = qsizetype(0)](const char *data, qsizetype size) mutable {
            measure(QByteArray::fromRawData(data, size), from);
            from += size;
        });
    updateScrollBars();
    placeArrivalMargin();
}

void ReceiveView::updateScrollBars()
{
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(std::max<qsizetype>(0, stored.lineCount() - visibleRows())));
    vertical->setPageStep(visibleRows());
    vertical->setSingleStep(1);
    // Past what an int holds, a step of the scroll bar stands for several
    // pixels; the view itself keeps its place to the pixel.
    const qint64 range = std::max<qint64>(
        0, qint64(std::ceil(widestLine / unitsPerPixel)) + 2 * textMargin - viewport()->width());
    sidewaysScale = range / (1 << 30) + 1;
    QScrollBar *sideways = horizontalScrollBar();
    settingSideways = true;
    sideways->setRange(0, int(range / sidewaysScale));
    sideways->setPageStep(std::max<int>(1, int(viewport()->width() / sidewaysScale)));
    sideways->setSingleStep(std::max<int>(1, int(advance['x'] / unitsPerPixel / sidewaysScale)));
    sideways->setValue(int(std::min(sidewaysPixels, range) / sidewaysScale));
    settingSideways = false;
    sidewaysPixels = std::min(sidewaysPixels, range);
}

void ReceiveView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const qsizetype firstLine = verticalScrollBar()->value();
    const qsizetype lastLine = std::min(stored.lineCount(), firstLine + visibleRows() + 1);
    for (qsizetype line = firstLine; line < lastLine; ++line)
        paintLine(painter, line, textMargin + int(line - firstLine) * lineHeight);
    paintCaret(painter);
}

// Lays out only the part of the line inside the viewport: runs of characters
// between tabs, each drawn where it starts, and the selection over them.
void ReceiveView::paintLine(QPainter &painter, qsizetype line, int top) const
{
    const Width left = Width(this->left() - textMargin) * unitsPerPixel;
    const Width right = left + Width(viewport()->width()) * unitsPerPixel;
    const qsizetype end = stored.lineEnd(line);
    auto [offset, x] = markedLeftOf(line, left);
    while (offset < end && advanced(x, stored.at(offset)) < left)
        x = advanced(x, stored.at(offset++));

    struct Run {
        Width x;
        QString text;
    };
    std::vector<Run> runs;
    const qsizetype selectedTo = selectionEnd();
    const qsizetype selectedFrom = std::max(selectionStart(), offset);
    Width selectionLeft = -1, selectionRight = -1;
    bool afterTab = true;
    for (; offset < end && x < right; ++offset) {
        if (offset == selectedFrom)
            selectionLeft = x;
        if (offset == selectedTo)
            selectionRight = x;
        const unsigned char byte = stored.at(offset);
        if (byte != '\t' && afterTab)
            runs.push_back({x, QString()});
        if (byte != '\t')
            runs.back().text.append(ReceivedText::shownAs(byte));
        afterTab = byte == '\t';
        x = advanced(x, byte);
    }
    if (offset == selectedFrom)
        selectionLeft = x;
    if (selectionLeft >= 0 && selectionRight < 0)
        selectionRight = x; // the selection goes on past what is drawn

    const auto drawRuns = [&] {
        for (const Run &run : runs)
            painter.drawText(QPointF((run.x - left) / unitsPerPixel, top + ascent), run.text);
    };
    painter.setPen(palette().color(QPalette::Text));
    drawRuns();
    if (selectedTo <= selectedFrom || selectionLeft < 0 || selectionRight <= selectionLeft)
        return;
    const QRectF highlight((selectionLeft - left) / unitsPerPixel, top,
        (selectionRight - selectionLeft) / unitsPerPixel, lineHeight);
    painter.fillRect(highlight, palette().color(QPalette::Highlight));
    painter.save();
    painter.setClipRect(highlight);
    painter.setPen(palette().color(QPalette::HighlightedText));
    drawRuns();
    painter.restore();
}

void ReceiveView::paintCaret(QPainter &painter) const
{
    if (!showsCaret())
        return;
    const QRect character = characterRect(caret());
    if (character.bottom() < 0 || character.top() > viewport()->height())
        return;
    painter.fillRect(
        QRect(character.left(), character.top(), 1, lineHeight), palette().color(QPalette::Text));
}

void ReceiveView::resizeEvent(QResizeEvent *event)
{
    CaretView::resizeEvent(event);
    updateScrollBars();
}

void ReceiveView::changeEvent(QEvent *event)
{
    CaretView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measureFont();
}

void ReceiveView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Find))
        findField->open();
    else if (event->matches(QKeySequence::FindNext) || event->matches(QKeySequence::FindPrevious))
        findField->find(event->matches(QKeySequence::FindNext));
    else
        CaretView::keyPressEvent(event);
}

// A search starts just after the selection's start going forward, or just
// before it going back, so the match already selected is passed over.
qsizetype ReceiveView::searchFrom(bool forward) const
{
    return forward ? selectionStart() + (hasSelection() ? 1 : 0) : selectionStart() - 1;
}

void ReceiveView::showMatch(qsizetype from, qsizetype to)
{
    select(from, to);
    ensureVisible(from);
    ensureVisible(to);
}
