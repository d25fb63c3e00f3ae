// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceiveView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The colour over the byte at offset: the last that covers it, 0 for none.
quint32 colourAt(const LineDecorations::Line &line, qsizetype offset)
{
    quint32 found = 0;
    for (const LineDecorations::Colour &colour : line.colours)
        if (colour.from <= offset && offset < colour.to)
            found = colour.colour;
    return found;
}

} // namespace

ReceiveView::ReceiveView(ReceivedDocument &document, QWidget *parent)
    : CaretView(document, parent)
    , laidOut(document)
    , documentAlive(&document)
{
    findField = new FindField(this, *this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!settingSideways)
            sidewaysPixels = qint64(value) * sidewaysScale;
    });
    takeFont();
    connect(&document, &ReceivedDocument::appended, this, &ReceiveView::showAppended);
    connect(&document, &ReceivedDocument::cleared, this, &ReceiveView::showCleared);
    connect(&document, &ReceivedDocument::readingChanged, this, &ReceiveView::showReadAgain);
    document.setLayout(this);
    widestLine = std::max(widestLine, lastLineWidth);
    updateScrollBars();
    placeArrivalMargin();
}

// A window may end its document before its views.
ReceiveView::~ReceiveView()
{
    if (documentAlive)
        laidOut.setLayout(nullptr);
}

// Before the document hands over units: from the start, every width goes;
// otherwise, whether the end shows decides whether the view follows it.
void ReceiveView::startLayout(bool fromStart)
{
    if (!fromStart) {
        followingEnd = showsEnd();
        return;
    }
    lastLineWidth = 0;
    nextWidthMark = bytesPerWidthMark;
    widestLine = 0;
    widthMarks.clear();
    for (int byte = 0; byte < 256; ++byte) {
        const char32_t character = shown.characterOf(uchar(byte));
        byteAdvance[byte] = character == ShownUnit::none ? 0 : advanced(0, {0, 1, character, {}});
    }
}

void ReceiveView::showAppended(qsizetype from)
{
    findHiddenLines(stored.lineOf(from));
    widestLine = std::max(widestLine, lastLineWidth);
    updateScrollBars();
    if (followingEnd)
        showEnd();
    viewport()->update();
    receivedChanged();
}

void ReceiveView::showCleared()
{
    findHiddenLines(0);
    updateScrollBars();
    viewport()->update();
    receivedChanged();
}

void ReceiveView::showReadAgain(qsizetype oldLength)
{
    widestLine = std::max(widestLine, lastLineWidth);
    updateScrollBars();
    select(shown.unitStart(anchor()), shown.unitStart(caret()));
    viewport()->update();
    shownReplaced(oldLength);
}

// The width of a unit that is complete now, with a mark at least every
// bytesPerWidthMark along each line.
void ReceiveView::measure(const ShownUnit &unit)
{
    if (unit.character == uchar(ReceivedText::lineBreak)) {
        widestLine = std::max(widestLine, lastLineWidth);
        lastLineWidth = 0;
        nextWidthMark = unit.to + bytesPerWidthMark;
        return;
    }
    if (unit.from >= nextWidthMark) {
        widthMarks.push_back({unit.from, lastLineWidth});
        nextWidthMark = unit.from + bytesPerWidthMark;
    }
    lastLineWidth = advanced(lastLineWidth, unit);
}

// The widths of bytes that are each a character, as measure() takes them,
// with their widths looked up by byte.
void ReceiveView::measureRun(const unsigned char *data, qsizetype from, qsizetype count)
{
    Width width = lastLineWidth;
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned char byte = data[i];
        if (byte == uchar(ReceivedText::lineBreak)) {
            widestLine = std::max(widestLine, width);
            width = 0;
            nextWidthMark = from + i + 1 + bytesPerWidthMark;
            continue;
        }
        if (from + i >= nextWidthMark) {
            widthMarks.push_back({from + i, width});
            nextWidthMark = from + i + bytesPerWidthMark;
        }
        width = byte == '\t' ? (width / tabStop + 1) * tabStop : width + byteAdvance[byte];
    }
    lastLineWidth = width;
}

// Measures the whole text again, as with another font.
void ReceiveView::measureAll()
{
    laidOut.layOutAgain();
    widestLine = std::max(widestLine, lastLineWidth);
    updateScrollBars();
}

ReceiveView::Width ReceiveView::measuredAdvance(char32_t character) const
{
    const QFontMetricsF metrics(unshapedFont);
    const char32_t picture = ShownText::pictureOf(character);
    return qRound64(metrics.horizontalAdvance(QString::fromUcs4(&picture, 1)) * unitsPerPixel);
}

// The 16 colours of a terminal as a theme readable on the palette's base:
// on a light base the light ones darker, on a dark base the dark ones
// lighter.
QColor ReceiveView::colourOf(quint32 colour) const
{
    static constexpr QRgb onLight[16]
        = {0x000000, 0xB21818, 0x18790F, 0x7A5E00, 0x1E4FC8, 0x9B239B, 0x0F7480, 0x5E5E5E, 0x555555,
            0xD42020, 0x187A18, 0x7A6500, 0x3465D4, 0xB030B0, 0x10727E, 0x3A3A3A};
    static constexpr QRgb onDark[16]
        = {0x8A8A8A, 0xF05050, 0x4CC94C, 0xE0C040, 0x70A0FF, 0xE070E0, 0x40D0D0, 0xD0D0D0, 0xA0A0A0,
            0xFF7878, 0x78F078, 0xFFFF70, 0x98B8FF, 0xFF90FF, 0x78FFFF, 0xFFFFFF};
    const quint32 value = colour & 0xFFFFFF;
    if (colour & CharacterStyle::direct)
        return QColor::fromRgb(value);
    if (value < 16) {
        const bool darkBase = palette().color(QPalette::Base).lightness() < 128;
        return QColor::fromRgb(darkBase ? onDark[value] : onLight[value]);
    }
    if (value < 232) { // a 6 x 6 x 6 cube
        const auto level = [](quint32 step) { return step == 0 ? 0 : int(55 + 40 * step); };
        const quint32 index = value - 16;
        return QColor(level(index / 36), level(index / 6 % 6), level(index % 6));
    }
    const int grey = int(8 + 10 * (value - 232));
    return QColor(grey, grey, grey);
}

void ReceiveView::setDecorations(const LineDecorations *source)
{
    decorations = source;
    decorationsChanged();
}

// Which lines are hidden may change too: a view at the end stays there,
// any other keeps its first line at the top.
void ReceiveView::decorationsChanged()
{
    QScrollBar *vertical = verticalScrollBar();
    const bool atEnd = vertical->value() == vertical->maximum();
    const qsizetype firstLine = lineOfRow(firstVisibleRow());
    findHiddenLines(0);
    updateScrollBars();
    vertical->setValue(atEnd ? vertical->maximum() : int(rowOfLine(firstLine)));
    paintRowsAgain();
}

// From the line where what changed starts on. The last line, where what
// arrives goes on, always shows.
void ReceiveView::findHiddenLines(qsizetype fromLine)
{
    hiddenLines.erase(
        std::lower_bound(hiddenLines.begin(), hiddenLines.end(), fromLine), hiddenLines.end());
    if (!decorations)
        return;
    for (const qsizetype start : decorations->hiddenIn(stored.lineStart(fromLine), stored.size())) {
        const qsizetype line = stored.lineOf(start);
        if (stored.lineStart(line) == start && line + 1 < stored.lineCount())
            hiddenLines.push_back(line);
    }
}

bool ReceiveView::hides(qsizetype offset) const
{
    return std::binary_search(hiddenLines.begin(), hiddenLines.end(), stored.lineOf(offset));
}

// Past each hidden line at or before it: hidden line i has i hidden lines
// and hiddenLines[i] - i rows before it.
qsizetype ReceiveView::lineOfRow(qsizetype row) const
{
    const auto past = std::partition_point(hiddenLines.begin(), hiddenLines.end(),
        [&](const qsizetype &line) { return line - (&line - hiddenLines.data()) <= row; });
    return row + qsizetype(past - hiddenLines.begin());
}

qsizetype ReceiveView::rowOfLine(qsizetype line) const
{
    return line
        - qsizetype(
            std::lower_bound(hiddenLines.begin(), hiddenLines.end(), line) - hiddenLines.begin());
}

qsizetype ReceiveView::rowOf(qsizetype offset) const
{
    return rowOfLine(stored.lineOf(offset));
}

// The caret goes from the end of a line that shows to the start of the
// next that shows, and back.
qsizetype ReceiveView::nextCharacter(qsizetype offset) const
{
    const qsizetype next = shown.nextCharacter(offset);
    return hides(next) ? rowStart(rowOf(next)) : next;
}

qsizetype ReceiveView::previousCharacter(qsizetype offset) const
{
    const qsizetype previous = shown.previousCharacter(offset);
    return hides(previous) && rowOf(previous) > 0 ? rowEnd(rowOf(previous) - 1) : previous;
}

// A decorated line that starts where no line of the document does (cut by
// a clearing) is not shown.
QList<LineDecorations::Line> ReceiveView::decoratedLines(qsizetype from, qsizetype to) const
{
    if (!decorations || from >= to)
        return {};
    QList<LineDecorations::Line> lines = decorations->linesIn(
        stored.lineStart(from), to < stored.lineCount() ? stored.lineStart(to) : stored.size() + 1);
    lines.removeIf([this](const LineDecorations::Line &line) {
        return stored.lineStart(stored.lineOf(line.start)) != line.start;
    });
    return lines;
}

QList<qsizetype> ReceiveView::markedRows(qsizetype from, qsizetype to) const
{
    QList<qsizetype> rows;
    for (qsizetype row = from; row < to; ++row) {
        const qsizetype line = lineOfRow(row);
        const QList<LineDecorations::Line> decorated = decoratedLines(line, line + 1);
        if (!decorated.isEmpty() && decorated.front().marked)
            rows.append(row);
    }
    return rows;
}

// A run ends where a colour begins or ends, and at the line's end: the
// line's background goes with its line break.
CaretView::ShownColours ReceiveView::shownColoursAt(qsizetype position) const
{
    if (!decorations)
        return CaretView::shownColoursAt(position);
    const qsizetype offset = shown.offsetAt(position);
    const qsizetype line = stored.lineOf(offset);
    ReceivedText::Range run{
        stored.lineStart(line), std::min(stored.lineEnd(line) + 1, stored.size())};
    ShownColours painted;
    const QList<LineDecorations::Line> decorated = decoratedLines(line, line + 1);
    if (!decorated.isEmpty()) {
        const LineDecorations::Line &on = decorated.front();
        for (const LineDecorations::Colour &colour : on.colours)
            for (const qsizetype edge : {colour.from, colour.to}) {
                if (edge <= offset)
                    run.first = std::max(run.first, edge);
                else
                    run.second = std::min(run.second, edge);
            }
        if (const quint32 colour = colourAt(on, offset))
            painted.foreground = colourOf(colour);
        if (on.background)
            painted.background = colourOf(on.background);
    }
    painted.run = {shown.positionOf(run.first), shown.positionOf(run.second)};
    return painted;
}

QString ReceiveView::text() const
{
    return shown.copied(0, stored.size(), u"\r\n");
}

QString ReceiveView::selectedText() const
{
    return copiedText(selectionStart(), selectionEnd());
}

QString ReceiveView::copiedText(qsizetype from, qsizetype to) const
{
    return shown.copied(from, to);
}

QString ReceiveView::shownText(qsizetype from, qsizetype to) const
{
    return shown.shown(shown.offsetAt(from), shown.offsetAt(to));
}

// Positions go to offsets and back; a line takes its line break.
ReceivedText::Range ReceiveView::shownRange(
    qsizetype position, QAccessible::TextBoundaryType boundary) const
{
    const qsizetype offset = shown.offsetAt(position);
    const auto positions = [this](ReceivedText::Range range) {
        return ReceivedText::Range{shown.positionOf(range.first), shown.positionOf(range.second)};
    };
    switch (boundary) {
    case QAccessible::CharBoundary:
        return positions({offset, shown.nextCharacter(offset)});
    case QAccessible::WordBoundary:
        return positions(shown.wordAt(offset));
    case QAccessible::SentenceBoundary:
        return positions(shown.sentenceAt(offset));
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        const qsizetype line = stored.lineOf(offset);
        return positions(
            {stored.lineStart(line), std::min(stored.lineEnd(line) + 1, stored.size())});
    }
    case QAccessible::NoBoundary:
        break;
    }
    return {0, shown.length()};
}

// Bytes held at the end showed nothing, so what changed starts where the
// first of them stands, and nothing went.
ReceiveView::ShownChange ReceiveView::shownGrowth(qsizetype oldSize) const
{
    return {shown.positionOf(oldSize), QString(), shown.shown(oldSize, stored.size())};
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
    shown.forEachUnit(from, offset, [&](const ShownUnit &unit) {
        if (unit.to <= offset)
            x = advanced(x, unit);
        return true;
    });
    return x;
}

// The offset whose left edge is nearest to x along the line.
qsizetype ReceiveView::offsetAtX(qsizetype line, Width target) const
{
    const qsizetype end = stored.lineEnd(line);
    auto [offset, x] = markedLeftOf(line, target);
    qsizetype found = end;
    shown.forEachUnit(offset, end, [&](const ShownUnit &unit) {
        const Width next = advanced(x, unit);
        if (x + (next - x) / 2 > target) {
            found = unit.from;
            return false;
        }
        x = next;
        return true;
    });
    return found;
}

qsizetype ReceiveView::offsetAt(QPoint position) const
{
    const qsizetype row = std::clamp<qsizetype>(
        verticalScrollBar()->value() + (position.y() - textMargin) / lineHeight, 0, rowCount() - 1);
    return offsetAtX(lineOfRow(row), Width(position.x() + left() - textMargin) * unitsPerPixel);
}

QRect ReceiveView::characterRect(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, stored.size());
    const qsizetype line = stored.lineOf(offset);
    const Width x = xOf(offset);
    ShownUnit unit{offset, offset, ' ', {}};
    shown.forEachUnit(offset, offset + 1, [&](const ShownUnit &holding) {
        if (holding.character != uchar(ReceivedText::lineBreak))
            unit = holding;
        return false;
    });
    const Width width = advanced(x, unit) - x;
    const double leftEdge = textMargin + x / unitsPerPixel - double(left());
    const int top = textMargin + int(rowOfLine(line) - verticalScrollBar()->value()) * lineHeight;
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
    const qsizetype row = rowOf(offset);
    QScrollBar *vertical = verticalScrollBar();
    if (row < vertical->value())
        vertical->setValue(int(row));
    else if (row >= vertical->value() + visibleRows())
        vertical->setValue(int(row - visibleRows() + 1));
    const qint64 x = textMargin + qint64(xOf(offset) / unitsPerPixel);
    if (x < left() + textMargin)
        scrollSideways(x - textMargin);
    else if (x > left() + viewport()->width() - textMargin)
        scrollSideways(x - viewport()->width() + textMargin);
}

void ReceiveView::measureFont()
{
    takeFont();
    // Every width changes with the font.
    measureAll();
    placeArrivalMargin();
}

void ReceiveView::takeFont()
{
    unshapedFont = font();
    unshapedFont.setKerning(false);
    unshapedFont.setStyleStrategy(QFont::PreferNoShaping);
    viewport()->setFont(unshapedFont);
    const QFontMetricsF metrics(unshapedFont);
    advances.assign(0x10000, -1);
    lineHeight = std::max(1, int(std::ceil(metrics.height())));
    ascent = int(std::ceil(metrics.ascent()));
}

void ReceiveView::updateScrollBars()
{
    QScrollBar *vertical = verticalScrollBar();
    vertical->setRange(0, int(std::max<qsizetype>(0, rowCount() - visibleRows())));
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
    sideways->setSingleStep(std::max<int>(1, int(advanceOf('x') / unitsPerPixel / sidewaysScale)));
    sideways->setValue(int(std::min(sidewaysPixels, range) / sidewaysScale));
    settingSideways = false;
    sidewaysPixels = std::min(sidewaysPixels, range);
}

void ReceiveView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const qsizetype firstRow = firstVisibleRow();
    for (qsizetype row = firstRow; row < pastVisibleRows(); ++row) {
        const qsizetype line = lineOfRow(row);
        const QList<LineDecorations::Line> decorated = decoratedLines(line, line + 1);
        paintLine(painter, line, textMargin + int(row - firstRow) * lineHeight,
            decorated.isEmpty() ? nullptr : &decorated.front());
    }
    if (!showsArrivalTimes())
        paintRowMarks(painter);
    paintCaret(painter);
}

// Lays out only the part of the line inside the viewport: runs of characters
// of one style between tabs, each drawn where it starts, and the selection
// over them. A decoration's colour stands over the text's own.
void ReceiveView::paintLine(
    QPainter &painter, qsizetype line, int top, const LineDecorations::Line *decorated) const
{
    const Width left = Width(this->left() - textMargin) * unitsPerPixel;
    const Width right = left + Width(viewport()->width()) * unitsPerPixel;
    const qsizetype end = stored.lineEnd(line);
    const auto [marked, markedX] = markedLeftOf(line, left);

    struct Run {
        Width x;
        Width to;
        CharacterStyle style;
        QString text;
    };
    std::vector<Run> runs;
    const qsizetype selectedTo = selectionEnd();
    const qsizetype selectedFrom = std::max(selectionStart(), marked);
    Width selectionLeft = -1, selectionRight = -1;
    Width x = markedX;
    bool afterTab = true;
    shown.forEachUnit(marked, end, [&](const ShownUnit &unit) {
        const Width next = advanced(x, unit);
        if (next >= left) {
            if (unit.from >= selectedFrom && selectionLeft < 0)
                selectionLeft = x;
            if (unit.from >= selectedTo && selectionRight < 0)
                selectionRight = x;
            if (unit.character != '\t' && unit.character != ShownUnit::none) {
                CharacterStyle style = unit.style;
                if (const quint32 colour = decorated ? colourAt(*decorated, unit.from) : 0)
                    style.foreground = colour;
                if (afterTab || !(runs.back().style == style))
                    runs.push_back({x, x, style, QString()});
                runs.back().text.append(QChar::fromUcs4(ShownText::pictureOf(unit.character)));
                runs.back().to = next;
            }
            if (unit.character != ShownUnit::none)
                afterTab = unit.character == '\t';
        }
        x = next;
        return x < right;
    });
    if (selectionLeft < 0 && selectedFrom <= end)
        selectionLeft = x;
    if (selectionLeft >= 0 && selectionRight < 0)
        selectionRight = x; // the selection goes on past what is drawn

    const auto pixels = [&](Width x) { return (x - left) / unitsPerPixel; };
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    if (decorated && decorated->background)
        painter.fillRect(0, top, viewport()->width(), lineHeight, colourOf(decorated->background));
    for (const Run &run : runs) {
        QColor foreground = run.style.foreground ? colourOf(run.style.foreground) : text;
        QColor background = run.style.background ? colourOf(run.style.background) : QColor();
        if (run.style.reverse) {
            std::swap(foreground, background);
            if (!foreground.isValid())
                foreground = base;
            if (!background.isValid())
                background = text;
        }
        if (background.isValid())
            painter.fillRect(
                QRectF(pixels(run.x), top, (run.to - run.x) / unitsPerPixel, lineHeight),
                background);
        painter.setPen(foreground);
        QFont font = unshapedFont;
        font.setUnderline(run.style.underline);
        painter.setFont(font);
        painter.drawText(QPointF(pixels(run.x), top + ascent), run.text);
        // Bold is drawn twice a pixel apart, so that it takes the width it
        // was measured in.
        if (run.style.bold)
            painter.drawText(QPointF(pixels(run.x) + 1, top + ascent), run.text);
    }
    if (selectedTo <= selectedFrom || selectionLeft < 0 || selectionRight <= selectionLeft)
        return;
    const QRectF highlight(
        pixels(selectionLeft), top, (selectionRight - selectionLeft) / unitsPerPixel, lineHeight);
    painter.fillRect(highlight, palette().color(QPalette::Highlight));
    painter.save();
    painter.setClipRect(highlight);
    painter.setPen(palette().color(QPalette::HighlightedText));
    for (const Run &run : runs)
        painter.drawText(QPointF(pixels(run.x), top + ascent), run.text);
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
