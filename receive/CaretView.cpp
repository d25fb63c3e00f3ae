// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CaretView.h"

#include "widgets/ContextMenu.h"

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

// Screen readers count in ints.
int accessibleOffset(qsizetype offset)
{
    // Offsets above INT_MAX are clamped rather than wrapped, so every position past that point is
    // reported as INT_MAX.
    return int(std::min<qsizetype>(offset, INT_MAX));
}

// Clearing tells screen readers how much went, in blanks, rather than keep
// a copy of it, as Qt's own text boxes do; past this many characters it
// tells only this many, so that clearing a huge box costs nothing in
// proportion to it.
constexpr qsizetype clearingToldAtMost = 1 << 16;

// The selection as X11's primary selection. Its text is made only when
// another program pastes it, so selecting all of a large box costs nothing
// until then.
class PrimarySelection : public QMimeData {
public:
    // The selection is kept as a function pointer and a range rather than as text;
    // offerPrimarySelection's lambda captures nothing, so it converts to this pointer.
    PrimarySelection(QString (*copied)(const CaretView *, qsizetype, qsizetype),
        const CaretView *view, qsizetype from, qsizetype to)
        : copied(copied)
        , view(view)
        , from(from)
        , to(to)
    {
    }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString &format) const override { return formats().contains(format); }
    // Lets receivedChanged tell whether the primary selection on offer is still this view's own
    // before it clears it.
    bool isFrom(const CaretView *source) const { return view == source; }

protected:
    // Gives nothing once the view is destroyed (the QPointer becomes null), for another format, or
    // when the range ends past what the view now holds, as after a clear; otherwise the text is
    // built on request.
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        if (!view || !hasFormat(format) || to > view->received().size())
            return {};
        return copied(view, from, to);
    }

private:
    QString (*copied)(const CaretView *, qsizetype, qsizetype);
    QPointer<const CaretView> view;
    qsizetype from;
    qsizetype to;
};

// The contrast of two colours as readability guidelines measure it, 1 to 21.
double contrast(const QColor &one, const QColor &other)
{
    // Relative luminance: each channel is linearised with the sRGB curve and then weighted, with
    // green counting most.
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one);
    const double b = luminance(other);
    // The lighter luminance plus 0.05 over the darker plus 0.05: black on white gives 1.05 / 0.05
    // = 21, and two equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The palette's colour for secondary text, moved toward its text colour as
// far as ordinary text needs to stand out from the background (4.5 to 1):
// a light palette's grey is too pale on its alternate base, and so may a
// dark palette's be.
QColor secondaryTextOn(const QPalette &palette, const QColor &background)
{
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    const QColor text = palette.color(QPalette::Text);
    // Steps run from 0% to 90% of the way toward the text colour, and step 0 tries the palette's
    // own colour unchanged. The first mix that reaches 4.5 is used; if none does, the text colour
    // itself is used.
    for (int step = 0; step < 10; ++step) {
        const float share = step / 10.0F;
        const QColor mixed
            = QColor::fromRgbF(secondary.redF() + (text.redF() - secondary.redF()) * share,
                secondary.greenF() + (text.greenF() - secondary.greenF()) * share,
                secondary.blueF() + (text.blueF() - secondary.blueF()) * share);
        if (contrast(mixed, background) >= 4.5)
            return mixed;
    }
    return text;
}

QString timeOfDay(qint64 msecsSinceEpoch)
{
    // Local time of day to the millisecond; the date is dropped, so times on different days can
    // look alike.
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("HH:mm:ss.zzz"));
}

} // namespace

// The margin of arrival times, beside the viewport: a row's time on the
// row's line, in the view's own font, drawn as the rows are.
class ArrivalMargin : public QWidget {
public:
    explicit ArrivalMargin(CaretView *view)
        : QWidget(view)
        , view(view)
    {
        setObjectName(QStringLiteral("ArrivalMargin"));
        // The margin lets the mouse through, so a press on it goes to the view behind it rather
        // than stopping at the margin.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        show();
    }
    int neededWidth() const
    {
        // Wide enough for the fixed-width time form, with textMargin on each side. It is measured
        // in the viewport's font, so it changes only when placeArrivalMargin runs again.
        return QFontMetrics(view->viewport()->font())
                   .horizontalAdvance(QStringLiteral("00:00:00.000"))
            + 2 * CaretView::textMargin;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor background = palette().color(QPalette::AlternateBase);
        painter.fillRect(rect(), background);
        painter.setFont(view->viewport()->font());
        painter.setPen(secondaryTextOn(palette(), background));
        // Only the visible rows are drawn. Each row's top matches the viewport's layout
        // (textMargin plus whole row heights below the first visible row), and its baseline lies
        // one ascent lower.
        const qsizetype first = view->firstVisibleRow();
        const int ascent = painter.fontMetrics().ascent();
        for (qsizetype row = first; row < view->pastVisibleRows(); ++row) {
            // The time of the line that holds the row's first offset; a line with no arrival time
            // leaves its row blank.
            const QString time = view->arrivalTimeAt(view->rowStart(row));
            const int top = CaretView::textMargin + int(row - first) * view->rowHeight();
            painter.drawText(QPoint(CaretView::textMargin, top + ascent), time);
        }
        // The row marks are painted last, over the left edge of the margin, in the margin's own
        // coordinates.
        view->paintRowMarks(painter);
    }

private:
    CaretView *view;
};

CaretView::CaretView(const ReceivedDocument &document, QWidget *parent)
    : QAbstractScrollArea(parent)
    , viewed(document)
    , text(document.text())
{
    // A function-local static installs the accessibility factory once per process, when the first
    // view is built.
    static const bool accessibilityInstalled = [] {
        QAccessible::installFactory(accessibleCaretView);
        return true;
    }();
    Q_UNUSED(accessibilityInstalled);

    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // The margin's rows follow the vertical scroll value, so the margin repaints whenever that
    // value changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (arrivalMargin)
            arrivalMargin->update();
    });
}

CaretView::~CaretView() = default;

void CaretView::showArrivalTimes(bool shown)
{
    if (shown == showsArrivalTimes())
        return;
    // Turning times on or off deletes the current margin and makes a new one or none; the viewport
    // margins are then worked out again for it.
    delete std::exchange(arrivalMargin, shown ? new ArrivalMargin(this) : nullptr);
    placeArrivalMargin();
}

void CaretView::placeArrivalMargin()
{
    const int width = arrivalMargin ? arrivalMargin->neededWidth() : 0;
    setViewportMargins(width, 0, 0, 0);
    if (arrivalMargin) {
        const QRect area = viewport()->geometry();
        // A left viewport margin as wide as the time margin makes room for it; the widget then
        // fills that gap, at the viewport's top and height.
        arrivalMargin->setGeometry(area.left() - width, area.top(), width, area.height());
        arrivalMargin->update();
    }
}

qsizetype CaretView::firstVisibleRow() const
{
    // The vertical scroll bar counts in rows, so its value is the first visible row.
    return verticalScrollBar()->value();
}

qsizetype CaretView::pastVisibleRows() const
{
    // One row beyond the visible count covers a last row that shows only in part; the result is
    // capped at rowCount().
    return std::min(rowCount(), firstVisibleRow() + visibleRows() + 1);
}

void CaretView::paintRowsAgain()
{
    viewport()->update();
    if (arrivalMargin)
        arrivalMargin->update();
}

void CaretView::paintRowMarks(QPainter &painter) const
{
    const qsizetype first = firstVisibleRow();
    // Each marked row gets a strip textMargin - 1 pixels wide in the highlight colour, at that
    // row's top.
    for (const qsizetype row : markedRows(first, pastVisibleRows()))
        painter.fillRect(
            QRect(0, textMargin + int(row - first) * rowHeight(), textMargin - 1, rowHeight()),
            palette().color(QPalette::Highlight));
}

CaretView::ShownColours CaretView::shownColoursAt(qsizetype) const
{
    // Whatever the offset, a single range from 0 to the shown length is returned, and the other
    // two members are left empty.
    return {{0, shownLength()}, {}, {}};
}

QString CaretView::arrivalTimeAt(qsizetype offset) const
{
    const qint64 arrival = text.lineArrival(text.lineOf(offset));
    return arrival < 0 ? QString() : timeOfDay(arrival);
}

void CaretView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeArrivalMargin();
}

void CaretView::select(qsizetype anchor, qsizetype caret)
{
    // Both ends are clamped to 0..text.size(), so offsets left over from before the text shrank
    // cannot point past its end.
    anchor = std::clamp<qsizetype>(anchor, 0, text.size());
    caret = std::clamp<qsizetype>(caret, 0, text.size());
    const bool selectionChanged = anchor != selectionAnchor || caret != selectionCursor;
    const bool caretMoved = caret != selectionCursor;
    selectionAnchor = anchor;
    selectionCursor = caret;
    // Each selection change resets the aim; moveCaret sets it back after calling select, so that
    // up and down keep their column.
    caretAim = -1;
    restartCaretBlink();
    // Screen readers hear a cursor event only when the caret moved, and a selection event when
    // either end changed; neither is sent while accessibility is off or the view is hidden.
    if (!QAccessible::isActive() || !isVisible())
        return;
    if (caretMoved) {
        QAccessibleTextCursorEvent moved(this, accessibleOffset(shownPosition(caret)));
        QAccessible::updateAccessibility(&moved);
    }
    if (selectionChanged) {
        QAccessibleTextSelectionEvent selected(this,
            accessibleOffset(shownPosition(selectionStart())),
            accessibleOffset(shownPosition(selectionEnd())));
        selected.setCursorPosition(accessibleOffset(shownPosition(caret)));
        QAccessible::updateAccessibility(&selected);
    }
}

void CaretView::selectAll()
{
    // On X11 the whole text becomes pasteable at once, with none of it built until another program
    // asks.
    select(0, text.size());
    offerPrimarySelection();
}

void CaretView::copy() const
{
    // The clipboard, unlike the primary selection, gets the text built at once.
    if (hasSelection())
        QApplication::clipboard()->setText(copiedText(selectionStart(), selectionEnd()));
}

void CaretView::offerPrimarySelection() const
{
    QClipboard *clipboard = QApplication::clipboard();
    // Nothing is offered on platforms without a primary selection, or when the selection is empty.
    if (!clipboard->supportsSelection() || !hasSelection())
        return;
    const auto copied = [](const CaretView *view, qsizetype from, qsizetype to) {
        return view->copiedText(from, to);
    };
    clipboard->setMimeData(new PrimarySelection(copied, this, selectionStart(), selectionEnd()),
        QClipboard::Selection);
}

// A clear gives up the primary selection and tells screen readers at once;
// what came is told once, after the poll that brought it. A hidden view
// tells nothing and makes nothing for it: readers ask afresh when it shows.
void CaretView::receivedChanged()
{
    if (arrivalMargin)
        arrivalMargin->update();
    // A shrink or an empty text counts as a clear: with announcedSize 500 and text.size() 20, this
    // branch runs. The primary selection is dropped only if this view still owns it and it is this
    // view's own offer.
    if (text.size() < announcedSize || text.size() == 0) {
        QClipboard *clipboard = QApplication::clipboard();
        const auto *offered
            = dynamic_cast<const PrimarySelection *>(clipboard->mimeData(QClipboard::Selection));
        if (clipboard->ownsSelection() && offered && offered->isFrom(this))
            clipboard->clear(QClipboard::Selection);
        select(0, 0);
        announcedSize = 0;
        announceClearing(std::exchange(announcedLength, 0));
        announcementQueued = false;
        return;
    }
    // While nobody listens, the sizes are only recorded, so a later announcement covers just what
    // comes after.
    if (!QAccessible::isActive() || !isVisible()) {
        announcedSize = text.size();
        announcedLength = shownLength();
        return;
    }
    // However many pieces arrive before the event loop runs again, they are announced together by
    // a single queued announceGrowth.
    if (!announcementQueued) {
        announcementQueued = true;
        QMetaObject::invokeMethod(this, &CaretView::announceGrowth, Qt::QueuedConnection);
    }
}

void CaretView::announceGrowth()
{
    announcementQueued = false;
    // Checked again because the text, accessibility state or visibility may have changed while the
    // call was queued.
    if (text.size() <= announcedSize || !QAccessible::isActive() || !isVisible())
        return;
    // The old size goes to shownGrowth and announcedSize moves to the current size. A change that
    // also replaces shown text is sent as an update, and one that only adds text as an insert.
    const ShownChange change = shownGrowth(std::exchange(announcedSize, text.size()));
    announcedLength = shownLength();
    if (change.removed.isEmpty()) {
        QAccessibleTextInsertEvent inserted(
            this, accessibleOffset(change.position), change.inserted);
        QAccessible::updateAccessibility(&inserted);
    } else {
        QAccessibleTextUpdateEvent updated(
            this, accessibleOffset(change.position), change.removed, change.inserted);
        QAccessible::updateAccessibility(&updated);
    }
}

void CaretView::shownReplaced(qsizetype oldLength)
{
    announcedLength = shownLength();
    if (!QAccessible::isActive() || !isVisible() || announcedSize == 0)
        return;
    // The old text is told as blanks and the new text is told from the start, each capped at
    // clearingToldAtMost characters. Nothing is sent while readers were never told of any bytes.
    const QString removed(std::min(oldLength, clearingToldAtMost), u' ');
    QAccessibleTextUpdateEvent replaced(
        this, 0, removed, shownText(0, std::min(shownLength(), clearingToldAtMost)));
    QAccessible::updateAccessibility(&replaced);
}

// What showed for the bytes readers knew of goes; what the view shows for
// no bytes at all (the hex dump's first offset) comes.
void CaretView::announceClearing(qsizetype oldLength)
{
    if (!QAccessible::isActive() || !isVisible() || oldLength == 0)
        return;
    const QString removed(std::min(oldLength, clearingToldAtMost), u' ');
    // What is shown now for no bytes replaces the blanks that stand for the old text; with an old
    // length of 0 there is nothing to tell.
    QAccessibleTextUpdateEvent cleared(this, 0, removed, shownText(0, shownLength()));
    QAccessible::updateAccessibility(&cleared);
}

qsizetype CaretView::nextCharacter(qsizetype offset) const
{
    // Character steps are clamped to 0..text.size(), so moving past either end stays at that end.
    return std::min(offset + 1, text.size());
}

qsizetype CaretView::previousCharacter(qsizetype offset) const
{
    return std::max<qsizetype>(offset - 1, 0);
}

qsizetype CaretView::rowBelow(qsizetype offset) const
{
    const qsizetype row = rowOf(offset);
    // From the last row, moving down goes to the end of the text; otherwise offsetAtAim keeps the
    // caret at the aimed position.
    return row + 1 < rowCount() ? offsetAtAim(row + 1, caretAim) : text.size();
}

qsizetype CaretView::rowAbove(qsizetype offset) const
{
    const qsizetype row = rowOf(offset);
    return row > 0 ? offsetAtAim(row - 1, caretAim) : 0;
}

qsizetype CaretView::pageBelow(qsizetype offset) const
{
    // A page is visibleRows() rows. A target past the last row goes to the text's end, and one
    // above the first row goes to its start.
    const qsizetype row = rowOf(offset) + visibleRows();
    return row < rowCount() ? offsetAtAim(row, caretAim) : text.size();
}

qsizetype CaretView::pageAbove(qsizetype offset) const
{
    const qsizetype row = rowOf(offset) - visibleRows();
    return row >= 0 ? offsetAtAim(row, caretAim) : 0;
}

qsizetype CaretView::startOfRow(qsizetype offset) const
{
    return rowStart(rowOf(offset));
}

qsizetype CaretView::endOfRow(qsizetype offset) const
{
    return rowEndCaret(rowOf(offset));
}

qsizetype CaretView::startOfText(qsizetype) const
{
    return 0;
}

qsizetype CaretView::endOfText(qsizetype) const
{
    return text.size();
}

// Moves the caret for a movement key, extending the selection with Shift;
// false for any other key.
bool CaretView::moveCaret(const QKeyEvent *event)
{
    struct KeyMovement {
        QKeySequence::StandardKey move;
        QKeySequence::StandardKey select;
        Movement to;
        // The page keys also scroll the view by one page, down for +1 and up for -1.
        int pages = 0; // the view scrolls by as many pages as the caret moves
        bool upOrDown = false; // keeps aiming at the same place
    };
    static const KeyMovement movements[] = {
        {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, &CaretView::nextCharacter},
        {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar,
            &CaretView::previousCharacter},
        {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, &CaretView::nextWord},
        {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord,
            &CaretView::previousWord},
        {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, &CaretView::rowBelow, 0, true},
        {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, &CaretView::rowAbove,
            0, true},
        {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, &CaretView::pageBelow, 1,
            true},
        {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, &CaretView::pageAbove,
            -1, true},
        {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, &CaretView::startOfRow},
        {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, &CaretView::endOfRow},
        {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
            &CaretView::startOfText},
        {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument,
            &CaretView::endOfText},
    };
    for (const KeyMovement &movement : movements) {
        const bool selecting = event->matches(movement.select);
        if (!selecting && !event->matches(movement.move))
            continue;
        // Moves other than up or down carry no aim. A run of up and down presses keeps the aim of
        // its first press, so passing through a short row does not lose the column.
        const qint64 aim = !movement.upOrDown ? -1
            : caretAim >= 0                   ? caretAim
                                              : aimOf(selectionCursor);
        caretAim = aim;
        const qsizetype to = (this->*movement.to)(selectionCursor);
        QScrollBar *vertical = verticalScrollBar();
        // The view scrolls before the caret moves, so ensureVisible afterwards only corrects it
        // when the caret still falls outside.
        vertical->setValue(vertical->value() + movement.pages * visibleRows());
        // With Shift the anchor stays and the selection grows; without it the selection collapses
        // at the new caret.
        select(selecting ? selectionAnchor : to, to);
        // select just reset the aim; it is put back for the next up or down press.
        caretAim = aim;
        ensureVisible(to);
        if (selecting)
            offerPrimarySelection();
        return true;
    }
    return false;
}

void CaretView::keyPressEvent(QKeyEvent *event)
{
    if (moveCaret(event))
        return;
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void CaretView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    const qsizetype offset = offsetAt(position);
    // A press soon enough after a double click, and close enough to it, counts as a triple click
    // and selects the whole row. The timer is then invalidated, so a fourth press is an ordinary
    // one.
    const bool tripleClick = sinceDoubleClick.isValid()
        && !sinceDoubleClick.hasExpired(QApplication::doubleClickInterval())
        && (position - doubleClickPosition).manhattanLength() <= QApplication::startDragDistance();
    sinceDoubleClick.invalidate();
    if (tripleClick) {
        const qsizetype row = rowOf(offset);
        select(rowStart(row), rowEnd(row));
        offerPrimarySelection();
        return;
    }
    // Shift-click extends from the anchor; a plain click puts both ends at the clicked offset.
    select(event->modifiers() & Qt::ShiftModifier ? selectionAnchor : offset, offset);
}

void CaretView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    qsizetype offset = offsetAt(position);
    // Past a row's end the last word of the row is meant.
    if (offset == rowEnd(rowOf(offset)) && offset > startOfRow(offset))
        --offset;
    // The double click selects the whole word returned by wordAt.
    const ReceivedText::Range word = wordAt(offset);
    select(word.first, word.second);
    offerPrimarySelection();
    // Starts the window in which the next press counts as a triple click.
    sinceDoubleClick.start();
    doubleClickPosition = position;
}

void CaretView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    dragPosition = event->position().toPoint();
    dragTo(dragPosition);
    // Inside the viewport any automatic scrolling stops. Outside it, a 50 ms timer repeats dragTo
    // from the last point, so the view keeps scrolling while the mouse is held still.
    if (viewport()->rect().contains(dragPosition))
        dragScroll.stop();
    else if (!dragScroll.isActive())
        dragScroll.start(50, this);
}

// Extends the selection to a point of a drag; past an edge, the view scrolls
// that way first, once each time.
void CaretView::dragTo(QPoint position)
{
    // Each call scrolls at most one step along each axis, on its own; both axes may scroll in the
    // same call.
    if (position.y() < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.y() > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (position.x() < 0)
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (position.x() > viewport()->width())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The offset under the point is taken after scrolling, so it reflects the view as it is now.
    select(selectionAnchor, offsetAt(position));
}

void CaretView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Release ends automatic scrolling and offers the finished selection as the primary selection.
    dragScroll.stop();
    offerPrimarySelection();
}

void CaretView::contextMenuEvent(QContextMenuEvent *event)
{
    // A new menu is built on every request, with Copy enabled only while something is selected,
    // and shown together with the view's own actions.
    auto *menu = new QMenu(this);
    menu->addAction(QStringLiteral("Kopírovat"), this, &CaretView::copy)
        ->setEnabled(hasSelection());
    menu->addAction(QStringLiteral("Vybrat vše"), this, &CaretView::selectAll);
    showMenuWithActions(menu, actions(), event->globalPos());
}

void CaretView::restartCaretBlink()
{
    caretShown = true;
    // The blink timer fires every half flash time, so the caret toggles twice in each full cycle
    // (1000 ms gives 500 ms). A flash time of 0 or less leaves the caret shown and still.
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        caretBlink.start(QApplication::cursorFlashTime() / 2, this);
    viewport()->update();
}

void CaretView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartCaretBlink();
}

void CaretView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caretBlink.stop();
    // Without focus the caret is hidden and does not blink.
    caretShown = false;
    viewport()->update();
}

void CaretView::timerEvent(QTimerEvent *event)
{
    // The timer id tells a blink tick from a drag-scroll tick; any other timer goes to the base
    // class.
    if (event->timerId() == caretBlink.timerId()) {
        caretShown = !caretShown;
        viewport()->update();
    } else if (event->timerId() == dragScroll.timerId()) {
        dragTo(dragPosition);
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}
