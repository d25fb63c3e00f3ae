// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceiveView.h"

#include "FindField.h"
#include "MessageBox.h"
#include "ReceiveViewAccessible.h"
#include "serial/Windows1250.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Blank pixels kept between the viewport's edges and the text: lines start margin pixels down,
// text starts margin pixels in, and the sideways range adds it at both ends.
constexpr int margin = 4;

// Screen readers count in ints.
int accessibleOffset(qsizetype offset)
{
    // An offset past INT_MAX is reported as INT_MAX rather than wrapping negative: 3,000,000,000
    // becomes 2,147,483,647.
    return int(std::min<qsizetype>(offset, INT_MAX));
}

// The selection as X11's primary selection. Its text is made only when
// another program pastes it, so selecting all of a large box costs nothing
// until then.
class PrimarySelection : public QMimeData {
public:
    // The range is fixed when the selection is offered; later selections in the view do not change
    // what this object gives.
    PrimarySelection(const ReceiveView *view, qsizetype from, qsizetype to)
        : view(view)
        , from(from)
        , to(to)
    {
    }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    // Only plain text is offered, so a paste asking for any other format gets nothing.
    bool hasFormat(const QString &format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        // Gives nothing once the view is gone, for any other format, or when the text has since
        // shrunk below the range's end, as after a clear.
        if (!view || !hasFormat(format) || to > view->received().size())
            return {};
        return view->received().characters(from, to);
    }

private:
    // QPointer turns null when the view is destroyed, which is what the check in retrieveData
    // relies on.
    QPointer<const ReceiveView> view;
    qsizetype from;
    qsizetype to;
};

} // namespace

ReceiveView::ReceiveView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // A function-local static is initialised once per process, so the accessibility factory is
    // installed once however many views are made.
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(accessibleReceiveView);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);

    // With both bars always shown, the viewport's size does not change as text arrives, so
    // visibleLines and the sideways range only change on a resize.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    findField = new FindField(this);
    // The bar counts in steps of sidewaysScale pixels. While the view sets the bar itself,
    // settingSideways keeps this handler from rounding sidewaysPixels down: with scale 3, pixel
    // 1000 sets the bar to 333, which read back would give 999.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!settingSideways)
            sidewaysPixels = qint64(value) * sidewaysScale;
    });
    // At construction the text is empty, so only the advance table, line height and ascent come
    // out of this.
    measureFont();
}

// Whether the end was in view is taken before the text grows, because updateScrollBars raises the
// vertical maximum and showsEnd would then answer false.
void ReceiveView::append(const QByteArray &bytes)
{
    // An empty append emits no changed signal and schedules no announcement.
    if (bytes.isEmpty())
        return;
    const bool following = showsEnd();
    const qsizetype from = stored.size();
    stored.append(bytes);
    measure(bytes, from);
    // Called after the append, since storing the bytes is what can make the overflow file fail.
    tellOverflowFailure();
    updateScrollBars();
    if (following)
        showEnd();
    viewport()->update();
    emit changed();

    // Screen readers hear of what a tick appended once, when it is over.
    if (QAccessible::isActive() && unannounced < 0) {
        unannounced = from;
        QMetaObject::invokeMethod(this, &ReceiveView::announceInsertion, Qt::QueuedConnection);
    }
}

// Widths of what arrived from offset on, with a mark every
// bytesPerWidthMark along each line.
void ReceiveView::measure(const QByteArray &bytes, qsizetype from)
{
    qsizetype offset = from;
    // The new bytes may continue an unfinished line: with the line starting at 100 and from at
    // 130, counting goes on from column 30.
    qsizetype column = from - stored.lineStart(stored.lineOf(from));
    // The last line's width so far, so that the widths of its new bytes continue from it.
    Width width = lastLineWidth;
    for (const char byte : bytes) {
        if (byte == ReceivedText::lineBreak) {
            widestLine = std::max(widestLine, width);
            width = 0;
            column = 0;
        } else {
            // Marks are pushed in growing offset order, which the binary searches in markedBefore
            // and markedLeftOf rely on. None is made at column 0, since a line's start is known to
            // be width 0.
            if (column > 0 && column % bytesPerWidthMark == 0)
                widthMarks.push_back({offset, width});
            // The width after a byte is computed from the width before it, so the widths must be
            // walked in order.
            width = advanced(width, static_cast<unsigned char>(byte));
            ++column;
        }
        ++offset;
    }
    lastLineWidth = width;
    // The last line may have no line break yet, and it still counts toward the widest line.
    widestLine = std::max(widestLine, width);
}

// The overflow file failed: the text stays in memory, and the operator
// hears of it once, after the poll that found it.
void ReceiveView::tellOverflowFailure()
{
    // The failure is taken out of the text, so later polls find it empty unless the file fails
    // again; that is what makes the message come once.
    const QString reason = stored.takeOverflowFailure();
    if (reason.isEmpty())
        return;
    // The reason is captured by value because the message runs later, from the event loop, not
    // inside append.
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            showMessageBox(window(), QStringLiteral("Přijatá data zůstávají v paměti"),
                QStringLiteral("Dočasný soubor pro přijatá data nelze zvětšit: %1. Další přijatá "
                               "data program drží v paměti; žádný bajt se neztratí.")
                    .arg(reason));
        },
        Qt::QueuedConnection);
}

void ReceiveView::announceInsertion()
{
    // A clear between the append and this queued call resets unannounced, and then there is
    // nothing to announce.
    if (unannounced < 0)
        return;
    QAccessibleTextInsertEvent inserted(
        this, accessibleOffset(unannounced), stored.shown(unannounced, stored.size()));
    // Reset before the event goes out, so the next append schedules a new announcement.
    unannounced = -1;
    QAccessible::updateAccessibility(&inserted);
}

void ReceiveView::clear()
{
    // Screen readers know only what was announced: with 500 bytes announced and 200 more pending,
    // unannounced is 500 and the removal reports 500.
    const qsizetype known = unannounced >= 0 ? unannounced : stored.size();
    QClipboard *clipboard = QApplication::clipboard();
    // The primary selection is dropped only while this program owns it and it is a
    // PrimarySelection, whose offsets point into the text about to go.
    if (clipboard->ownsSelection()
        && dynamic_cast<const PrimarySelection *>(clipboard->mimeData(QClipboard::Selection)))
        clipboard->clear(QClipboard::Selection);

    stored.clear();
    lastLineWidth = 0;
    widestLine = 0;
    widthMarks.clear();
    unannounced = -1;
    // Called after the text is emptied, so both ends clamp to 0.
    select(0, 0);
    updateScrollBars();
    viewport()->update();
    emit changed();

    // Like Qt's own text boxes, tell how much went, in blanks, rather than
    // keep a copy of it.
    if (QAccessible::isActive() && known > 0) {
        // A string of known blanks, its length limited like every offset given to screen readers.
        QAccessibleTextRemoveEvent removed(this, 0, QString(accessibleOffset(known), u' '));
        QAccessible::updateAccessibility(&removed);
    }
}

QString ReceiveView::text() const
{
    // The whole text, with "\r\n" passed as the line break where selectedText passes none.
    return stored.characters(0, stored.size(), u"\r\n");
}

QString ReceiveView::selectedText() const
{
    // The anchor may lie after the caret when the selection was made backwards, hence min and max.
    return stored.characters(
        std::min(selectionAnchor, selectionCursor), std::max(selectionAnchor, selectionCursor));
}

void ReceiveView::selectAll()
{
    select(0, stored.size());
    offerPrimarySelection();
}

void ReceiveView::copy() const
{
    // An empty selection leaves the clipboard as it was.
    if (selectionAnchor != selectionCursor)
        QApplication::clipboard()->setText(selectedText());
}

void ReceiveView::offerPrimarySelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    // Where the platform has no primary selection, or nothing is selected, nothing is offered and
    // the current owner keeps it.
    if (!clipboard->supportsSelection() || selectionAnchor == selectionCursor)
        return;
    // The clipboard takes ownership of the mime data object.
    clipboard->setMimeData(new PrimarySelection(this, std::min(selectionAnchor, selectionCursor),
                               std::max(selectionAnchor, selectionCursor)),
        QClipboard::Selection);
}

void ReceiveView::select(qsizetype anchor, qsizetype caret)
{
    // Both ends are clamped to 0..size, so callers may pass any offset, such as one computed past
    // the end.
    anchor = std::clamp<qsizetype>(anchor, 0, stored.size());
    caret = std::clamp<qsizetype>(caret, 0, stored.size());
    // Compared against the old ends before they are overwritten.
    const bool selectionChanged = anchor != selectionAnchor || caret != selectionCursor;
    const bool caretMoved = caret != selectionCursor;
    selectionAnchor = anchor;
    selectionCursor = caret;
    // Every selection change forgets the x that up and down keys aim at; moveCaret puts it back
    // for those keys.
    caretGoal = -1;
    // The caret is shown at once after any move rather than waiting out a blink.
    restartCaretBlink();
    if (!QAccessible::isActive())
        return;
    if (caretMoved) {
        QAccessibleTextCursorEvent moved(this, accessibleOffset(caret));
        QAccessible::updateAccessibility(&moved);
    }
    if (selectionChanged) {
        QAccessibleTextSelectionEvent selected(this, accessibleOffset(std::min(anchor, caret)),
            accessibleOffset(std::max(anchor, caret)));
        selected.setCursorPosition(accessibleOffset(caret));
        QAccessible::updateAccessibility(&selected);
    }
}

// The nearest width mark at or before offset on the line starting at
// lineFrom, or the line's start.
std::pair<qsizetype, ReceiveView::Width> ReceiveView::markedBefore(
    qsizetype offset, qsizetype lineFrom) const
{
    // upper_bound finds the first mark past offset, so the one before it is the last at or before
    // offset. If that mark lies at or before lineFrom it belongs to an earlier line: with marks at
    // 356 and 612, offset 500 and lineFrom 300 give 356, lineFrom 400 gives {400, 0}.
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
    // first and last bound the marks of this line by offset; the search by x within them relies on
    // x not falling along a line.
    const auto first = std::upper_bound(widthMarks.begin(), widthMarks.end(), lineFrom,
        [](qsizetype offset, const WidthMark &mark) { return offset < mark.offset; });
    const auto last = std::upper_bound(first, widthMarks.end(), stored.lineEnd(line),
        [](qsizetype offset, const WidthMark &mark) { return offset < mark.offset; });
    // right is the first of the line's marks whose x exceeds x, so the mark before it is the last
    // at or left of x.
    const auto right = std::upper_bound(
        first, last, x, [](Width x, const WidthMark &mark) { return x < mark.x; });
    if (right == first)
        return {lineFrom, 0};
    return {std::prev(right)->offset, std::prev(right)->x};
}

ReceiveView::Width ReceiveView::xOf(qsizetype offset) const
{
    auto [from, x] = markedBefore(offset, stored.lineStart(stored.lineOf(offset)));
    // From the mark, each byte's advance is added up to offset, so at most bytesPerWidthMark bytes
    // are walked.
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
        // Stops at the first character whose middle lies right of the target: with x 100 and next
        // 120 the middle is 110, so target 108 gives this offset and target 112 the one after.
        // Past the last character the line's end is returned.
        if (x + (next - x) / 2 > target)
            break;
        x = next;
    }
    return offset;
}

qsizetype ReceiveView::offsetAt(QPoint position) const
{
    // Rows below the text land on the last line and rows above it on the first; a drag above the
    // viewport gives a negative y, which the clamp also catches.
    const qsizetype line
        = std::clamp<qsizetype>(verticalScrollBar()->value() + (position.y() - margin) / lineHeight,
            0, stored.lineCount() - 1);
    // The pixel x in the viewport becomes a text x by adding left() and taking off the margin,
    // then is turned into width units.
    return offsetAtX(line, Width(position.x() + left() - margin) * unitsPerPixel);
}

QRect ReceiveView::characterRect(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, stored.size());
    const qsizetype line = stored.lineOf(offset);
    const Width x = xOf(offset);
    const bool isCharacter
        = offset < stored.size() && stored.at(offset) != uchar(ReceivedText::lineBreak);
    // A line break or the end of text has no glyph, so the rectangle is given a space's width.
    const Width width = (isCharacter ? advanced(x, stored.at(offset)) : x + advance[' ']) - x;
    const double leftEdge = margin + x / unitsPerPixel - double(left());
    const int top = margin + int(line - verticalScrollBar()->value()) * lineHeight;
    return QRectF(leftEdge, top, width / unitsPerPixel, lineHeight).toAlignedRect();
}

int ReceiveView::visibleLines() const
{
    // At least one line, so paging and the scroll range never use zero.
    return std::max(1, (viewport()->height() - margin) / lineHeight);
}

double ReceiveView::endX() const
{
    // The pixel x of the text's end in text coordinates, before any sideways scroll.
    return margin + lastLineWidth / unitsPerPixel;
}

bool ReceiveView::showsEnd() const
{
    // The end counts as shown only on the last page and with its x inside the horizontal span in
    // view.
    return verticalScrollBar()->value() == verticalScrollBar()->maximum()
        && endX() >= double(left()) && endX() <= double(left() + viewport()->width());
}

// Shows the last line, scrolled sideways as little as shows its end.
void ReceiveView::showEnd()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    const qint64 end = qint64(std::ceil(endX()));
    // Scrolls only if the end is out of view, and then puts it margin pixels left of the right
    // edge: end 1500 in an 800-pixel viewport scrolls to 704, leaving the end at 796.
    if (end < left() || end > left() + viewport()->width())
        scrollSideways(std::max<qint64>(0, end - viewport()->width() + margin));
}

void ReceiveView::scrollSideways(qint64 pixels)
{
    // Clamped to what the bar's maximum can reach in pixels.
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
    // Scrolls up or down only as far as brings the offset's line to the top or bottom row.
    if (line < vertical->value())
        vertical->setValue(int(line));
    else if (line >= vertical->value() + visibleLines())
        vertical->setValue(int(line - visibleLines() + 1));
    const qint64 x = margin + qint64(xOf(offset) / unitsPerPixel);
    // Sideways, the offset is kept a margin's width inside either edge.
    if (x < left() + margin)
        scrollSideways(x - margin);
    else if (x > left() + viewport()->width() - margin)
        scrollSideways(x - viewport()->width() + margin);
}

void ReceiveView::measureFont()
{
    QFont unshaped = font();
    // With kerning and shaping off, each character takes its own advance whatever stands beside
    // it, which the per-byte table and summing advances assume.
    unshaped.setKerning(false);
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    viewport()->setFont(unshaped);
    const QFontMetricsF metrics(unshaped);
    // One advance per byte value, in width units, rounded to whole units.
    for (int byte = 0; byte < 256; ++byte)
        advance[byte] = qRound64(
            metrics.horizontalAdvance(ReceivedText::shownAs(uchar(byte))) * unitsPerPixel);
    // At least 1, since the line height divides in offsetAt and visibleLines.
    lineHeight = std::max(1, int(std::ceil(metrics.height())));
    ascent = int(std::ceil(metrics.ascent()));

    // Every width changes with the font: measure the whole text again.
    lastLineWidth = 0;
    widestLine = 0;
    widthMarks.clear();
    // Every width restarts at 0, and the pieces continue one another's lines through
    // lastLineWidth; from tracks each piece's offset, and fromRawData wraps the piece without a
    // copy.
    stored.forEachPiece(
        0, stored.size(), [this, from = qsizetype(0)](const char *data, qsizetype size) mutable {
            measure(QByteArray::fromRawData(data, size), from);
            from += size;
        });
    updateScrollBars();
}

void ReceiveView::updateScrollBars()
{
    QScrollBar *vertical = verticalScrollBar();
    // The value is the first line shown, so the range ends where the last line is on the bottom
    // row.
    vertical->setRange(0, int(std::max<qsizetype>(0, stored.lineCount() - visibleLines())));
    vertical->setPageStep(visibleLines());
    vertical->setSingleStep(1);
    // Past what an int holds, a step of the scroll bar stands for several
    // pixels; the view itself keeps its place to the pixel.
    const qint64 range = std::max<qint64>(
        0, qint64(std::ceil(widestLine / unitsPerPixel)) + 2 * margin - viewport()->width());
    // Keeps the bar's range at or below 2^30: a range of 3×2^30 pixels gives scale 4 and a bar
    // maximum of about 0.75×2^30.
    sidewaysScale = range / (1 << 30) + 1;
    QScrollBar *sideways = horizontalScrollBar();
    settingSideways = true;
    sideways->setRange(0, int(range / sidewaysScale));
    sideways->setPageStep(std::max<int>(1, int(viewport()->width() / sidewaysScale)));
    sideways->setSingleStep(std::max<int>(1, int(advance['x'] / unitsPerPixel / sidewaysScale)));
    sideways->setValue(int(std::min(sidewaysPixels, range) / sidewaysScale));
    settingSideways = false;
    // Shrinking text or a wider viewport can leave the old position past the new range.
    sidewaysPixels = std::min(sidewaysPixels, range);
}

void ReceiveView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const qsizetype firstLine = verticalScrollBar()->value();
    // One line more than fits, so a partly visible line at the bottom is drawn.
    const qsizetype lastLine = std::min(stored.lineCount(), firstLine + visibleLines() + 1);
    for (qsizetype line = firstLine; line < lastLine; ++line)
        paintLine(painter, line, margin + int(line - firstLine) * lineHeight);
    paintCaret(painter);
}

// Lays out only the part of the line inside the viewport: runs of characters
// between tabs, each drawn where it starts, and the selection over them.
void ReceiveView::paintLine(QPainter &painter, qsizetype line, int top) const
{
    const Width left = Width(this->left() - margin) * unitsPerPixel;
    const Width right = left + Width(viewport()->width()) * unitsPerPixel;
    const qsizetype end = stored.lineEnd(line);
    auto [offset, x] = markedLeftOf(line, left);
    // Skips the characters that end left of the viewport, so drawing starts with the first one
    // that shows at least in part.
    while (offset < end && advanced(x, stored.at(offset)) < left)
        x = advanced(x, stored.at(offset++));

    struct Run {
        Width x;
        QString text;
    };
    std::vector<Run> runs;
    const qsizetype selectionEnd = std::max(selectionAnchor, selectionCursor);
    // A selection that starts left of what is drawn is highlighted from the first drawn character.
    const qsizetype selectedFrom = std::max(std::min(selectionAnchor, selectionCursor), offset);
    Width selectionLeft = -1, selectionRight = -1;
    // Tabs are not drawn; each one ends a run, and the next character starts a new run at the x
    // after the tab.
    bool afterTab = true;
    for (; offset < end && x < right; ++offset) {
        if (offset == selectedFrom)
            selectionLeft = x;
        if (offset == selectionEnd)
            selectionRight = x;
        const unsigned char byte = stored.at(offset);
        if (byte != '\t' && afterTab)
            runs.push_back({x, QString()});
        if (byte != '\t')
            runs.back().text.append(ReceivedText::shownAs(byte));
        afterTab = byte == '\t';
        x = advanced(x, byte);
    }
    // The loop may stop at the line's end or at the right edge with the selection's start exactly
    // there.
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
    // Nothing of the selection falls on this line's drawn part.
    if (selectionEnd <= selectedFrom || selectionLeft < 0 || selectionRight <= selectionLeft)
        return;
    const QRectF highlight((selectionLeft - left) / unitsPerPixel, top,
        (selectionRight - selectionLeft) / unitsPerPixel, lineHeight);
    painter.fillRect(highlight, palette().color(QPalette::Highlight));
    painter.save();
    // The selected part is drawn again in the highlighted text colour, clipped to the highlight,
    // over the fill.
    painter.setClipRect(highlight);
    painter.setPen(palette().color(QPalette::HighlightedText));
    drawRuns();
    painter.restore();
}

void ReceiveView::paintCaret(QPainter &painter) const
{
    if (!hasFocus() || !caretShown)
        return;
    const QRect character = characterRect(selectionCursor);
    // A caret scrolled off above or below the viewport is not painted.
    if (character.bottom() < 0 || character.top() > viewport()->height())
        return;
    painter.fillRect(
        QRect(character.left(), character.top(), 1, lineHeight), palette().color(QPalette::Text));
}

void ReceiveView::restartCaretBlink()
{
    caretShown = true;
    // A flash time of 0 means no blinking, and the caret then stays shown; otherwise it is on half
    // the time and off half.
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        caretBlink.start(QApplication::cursorFlashTime() / 2, this);
    viewport()->update();
}

void ReceiveView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartCaretBlink();
}

void ReceiveView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caretBlink.stop();
    // No caret is painted without focus.
    caretShown = false;
    viewport()->update();
}

void ReceiveView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == caretBlink.timerId()) {
        caretShown = !caretShown;
        viewport()->update();
    } else if (event->timerId() == dragScroll.timerId()) {
        // While the drag timer runs, the last pointer position is dragged to again, so the view
        // keeps scrolling without mouse movement.
        dragTo(dragPosition);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void ReceiveView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ReceiveView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Every width depends on the font, so a font change measures the whole text again.
    if (event->type() == QEvent::FontChange)
        measureFont();
}

qsizetype ReceiveView::nextCharacter(qsizetype offset) const
{
    return std::min(offset + 1, stored.size());
}

qsizetype ReceiveView::previousCharacter(qsizetype offset) const
{
    return std::max<qsizetype>(offset - 1, 0);
}

qsizetype ReceiveView::nextWord(qsizetype offset) const
{
    return stored.nextWordStart(offset);
}

qsizetype ReceiveView::previousWord(qsizetype offset) const
{
    return stored.previousWordStart(offset);
}

qsizetype ReceiveView::lineBelow(qsizetype offset) const
{
    const qsizetype line = stored.lineOf(offset);
    // Down from the last line goes to the end of the text.
    return line + 1 < stored.lineCount() ? offsetAtX(line + 1, caretGoal) : stored.size();
}

qsizetype ReceiveView::lineAbove(qsizetype offset) const
{
    const qsizetype line = stored.lineOf(offset);
    return line > 0 ? offsetAtX(line - 1, caretGoal) : 0;
}

qsizetype ReceiveView::pageBelow(qsizetype offset) const
{
    const qsizetype line = stored.lineOf(offset) + visibleLines();
    return line < stored.lineCount() ? offsetAtX(line, caretGoal) : stored.size();
}

qsizetype ReceiveView::pageAbove(qsizetype offset) const
{
    const qsizetype line = stored.lineOf(offset) - visibleLines();
    // Up a page from the first page goes to the start of the text.
    return line >= 0 ? offsetAtX(line, caretGoal) : 0;
}

qsizetype ReceiveView::startOfLine(qsizetype offset) const
{
    return stored.lineStart(stored.lineOf(offset));
}

qsizetype ReceiveView::endOfLine(qsizetype offset) const
{
    return stored.lineEnd(stored.lineOf(offset));
}

qsizetype ReceiveView::startOfText(qsizetype) const
{
    return 0;
}

qsizetype ReceiveView::endOfText(qsizetype) const
{
    return stored.size();
}

// Moves the caret for a movement key, extending the selection with Shift;
// false for any other key.
bool ReceiveView::moveCaret(const QKeyEvent *event)
{
    struct KeyMovement {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Movement to;
        int pages = 0; // the view scrolls by as many pages as the caret moves
        bool upOrDown = false; // keeps aiming at the same x
    };
    static const KeyMovement movements[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, &ReceiveView::nextCharacter},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
            &ReceiveView::previousCharacter},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, &ReceiveView::nextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
            &ReceiveView::previousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, &ReceiveView::lineBelow, 0,
            true},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine,
            &ReceiveView::lineAbove, 0, true},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, &ReceiveView::pageBelow, 1,
            true},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage,
            &ReceiveView::pageAbove, -1, true},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine,
            &ReceiveView::startOfLine},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, &ReceiveView::endOfLine},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
            &ReceiveView::startOfText},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
            &ReceiveView::endOfText},
    };
    for (const KeyMovement &movement : movements) {
        const bool selecting = event->matches(movement.select);
        if (!selecting && !event->matches(movement.move))
            continue;
        // Up and down keys keep the x already aimed at, or start from the caret's x; any other
        // movement forgets it. From x 300 down to a short line ending at 120 and down again, the
        // caret aims at 300 again.
        const Width goal = !movement.upOrDown ? -1
            : caretGoal >= 0                  ? caretGoal
                                              : xOf(selectionCursor);
        caretGoal = goal;
        // The movement starts from the caret, not from the anchor.
        const qsizetype to = (this->*movement.to)(selectionCursor);
        QScrollBar *vertical = verticalScrollBar();
        // Page keys scroll the view by as many pages as the caret moves, so the caret keeps its
        // row on the screen.
        vertical->setValue(vertical->value() + movement.pages * visibleLines());
        select(selecting ? selectionAnchor : to, to);
        // select has just reset the goal, so it is put back here.
        caretGoal = goal;
        ensureVisible(to);
        if (selecting)
            offerPrimarySelection();
        return true;
    }
    return false;
}

void ReceiveView::keyPressEvent(QKeyEvent *event)
{
    // Movement keys are tried first; any other key goes to find, copy, select all, or the base
    // class.
    if (moveCaret(event))
        return;
    if (event->matches(QKeySequence::Find))
        findField->open();
    else if (event->matches(QKeySequence::FindNext) || event->matches(QKeySequence::FindPrevious))
        findField->find(event->matches(QKeySequence::FindNext));
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void ReceiveView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    const qsizetype offset = offsetAt(position);
    // A press soon enough after a double click and near enough to it is a triple click, which
    // selects the whole line.
    const bool tripleClick = sinceDoubleClick.isValid()
        && !sinceDoubleClick.hasExpired(QApplication::doubleClickInterval())
        && (position - doubleClickPosition).manhattanLength() <= QApplication::startDragDistance();
    // Invalidated on every press, so a fourth click is a plain click.
    sinceDoubleClick.invalidate();
    if (tripleClick) {
        const qsizetype line = stored.lineOf(offset);
        select(stored.lineStart(line), stored.lineEnd(line));
        offerPrimarySelection();
        return;
    }
    // With Shift the anchor stays and the selection extends to the click.
    select(event->modifiers() & Qt::ShiftModifier ? selectionAnchor : offset, offset);
}

void ReceiveView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    qsizetype offset = offsetAt(position);
    // Past a line's end the last word of the line is meant.
    if (offset == stored.lineEnd(stored.lineOf(offset)) && offset > startOfLine(offset))
        --offset;
    const ReceivedText::Range word = stored.wordAt(offset);
    select(word.first, word.second);
    offerPrimarySelection();
    sinceDoubleClick.start();
    doubleClickPosition = position;
}

void ReceiveView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // The position is kept for the drag timer.
    dragPosition = event->position().toPoint();
    dragTo(dragPosition);
    if (viewport()->rect().contains(dragPosition))
        dragScroll.stop();
    else if (!dragScroll.isActive())
        dragScroll.start(50, this);
}

// Extends the selection to a point of a drag; past an edge, the view scrolls
// that way first, once each time.
void ReceiveView::dragTo(QPoint position)
{
    if (position.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (position.x() < 0)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.x() > viewport()->width())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    select(selectionAnchor, offsetAt(position));
}

void ReceiveView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragScroll.stop();
    // The primary selection is offered once a drag ends, not at every move.
    offerPrimarySelection();
}

void ReceiveView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(QStringLiteral("Kopírovat"), this, &ReceiveView::copy);
    copyAction->setEnabled(selectionAnchor != selectionCursor);
    menu.addAction(QStringLiteral("Vybrat vše"), this, &ReceiveView::selectAll);
    // Actions added to the view, such as by the window around it, follow the copy and select-all
    // entries after a separator.
    if (!actions().isEmpty()) {
        menu.addSeparator();
        menu.addActions(actions());
    }
    menu.exec(event->globalPos());
}
