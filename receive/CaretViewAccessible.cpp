// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How screen readers and magnifiers read either view: Qt's accessible text
// interface over what the view shows, in the view's own characters (the
// text view: a character a byte, a line break read as "\n" and control
// characters as their pictures; the hex dump: its rows as shown). Each call
// reads the stored bytes it needs and costs what it returns, which is never
// more than CaretView::mostCharactersAnswered characters, so that no answer
// outgrows the accessibility bus; the caret and the selection are the
// view's own, mapped onto those characters; character rectangles and the
// offset at a point let a magnifier follow the caret; colours the view
// paints over the text (the watch rules') are attributes, named and written
// as Qt's own text boxes give them, and with arrival times shown, each row
// carries its time as one.
#include "CaretView.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <climits>

namespace {

class CaretViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CaretViewAccessible(CaretView *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    int characterCount() const override { return clamped(view()->shownLength()); }

    QString text(int startOffset, int endOffset) const override
    {
        const int from = std::clamp(startOffset, 0, characterCount());
        const int to = std::clamp<qsizetype>(endOffset, from,
            std::min<qsizetype>(characterCount(), from + CaretView::mostCharactersAnswered));
        return view()->shownText(from, to);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (offset < 0 || offset > characterCount())
            return none(startOffset, endOffset);
        return textOf(pieceAt(offset, boundary), startOffset, endOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (offset < 0 || offset > characterCount() || boundary == QAccessible::NoBoundary)
            return none(startOffset, endOffset);
        const qsizetype start = pieceAt(offset, boundary).first;
        if (start <= 0)
            return none(startOffset, endOffset);
        return textOf(pieceAt(start - 1, boundary), startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (offset < 0 || offset > characterCount() || boundary == QAccessible::NoBoundary)
            return none(startOffset, endOffset);
        const qsizetype end = pieceAt(offset, boundary).second;
        if (end >= characterCount())
            return none(startOffset, endOffset);
        return textOf(pieceAt(end, boundary), startOffset, endOffset);
    }

    int cursorPosition() const override { return shown(view()->caret()); }
    void setCursorPosition(int position) override
    {
        const qsizetype offset = view()->offsetShownAt(position);
        view()->select(offset, offset);
    }

    int selectionCount() const override { return view()->anchor() != view()->caret() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || selectionCount() == 0)
            return;
        *startOffset = shown(std::min(view()->anchor(), view()->caret()));
        *endOffset = shown(std::max(view()->anchor(), view()->caret()));
    }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            view()->select(view()->offsetShownAt(startOffset), view()->offsetShownAt(endOffset));
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            view()->select(view()->caret(), view()->caret());
    }

    QRect characterRect(int offset) const override
    {
        const QRect inViewport = view()->characterRect(view()->offsetShownAt(offset));
        return QRect(view()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport = view()->viewport()->mapFromGlobal(point);
        if (!view()->viewport()->rect().contains(inViewport))
            return -1;
        return shown(view()->offsetAt(inViewport));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        view()->ensureVisible(view()->offsetShownAt(endIndex));
        view()->ensureVisible(view()->offsetShownAt(startIndex));
    }

    // A run painted alike, within a row when arrival times show: each row
    // is then a run whose "arrival-time" is its line's, as the margin
    // shows it.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        const qsizetype at = std::clamp(offset, 0, characterCount());
        const CaretView::ShownColours painted = view()->shownColoursAt(at);
        ReceivedText::Range run = painted.run;
        // Qt's bridge hands these on as AT-SPI's fg-color and bg-color.
        QString attributes = colourAttribute("color", painted.foreground)
            + colourAttribute("background-color", painted.background);
        if (view()->showsArrivalTimes()) {
            const ReceivedText::Range row = view()->shownRange(at, QAccessible::LineBoundary);
            run = {std::max(run.first, row.first), std::min(run.second, row.second)};
            const QString time = view()->arrivalTimeAt(view()->offsetShownAt(row.first));
            if (!time.isEmpty())
                attributes += QStringLiteral("arrival-time:%1;").arg(time);
        }
        *startOffset = clamped(run.first);
        *endOffset = clamped(run.second);
        return attributes;
    }

private:
    CaretView *view() const { return static_cast<CaretView *>(widget()); }

    static QString colourAttribute(const char *name, const QColor &colour)
    {
        if (!colour.isValid())
            return QString();
        return QStringLiteral("%1:rgb(%2,%3,%4);")
            .arg(QLatin1String(name))
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue());
    }
    static int clamped(qsizetype position) { return int(std::min<qsizetype>(position, INT_MAX)); }
    int shown(qsizetype offset) const { return clamped(view()->shownPosition(offset)); }

    // The line, word or whole text at offset, or of one longer than an
    // answer holds, the piece of it that holds offset, so that the piece
    // after it reads on.
    ReceivedText::Range pieceAt(qsizetype offset, QAccessible::TextBoundaryType boundary) const
    {
        const auto [from, to] = view()->shownRange(offset, boundary);
        const qsizetype most = CaretView::mostCharactersAnswered;
        const qsizetype along
            = std::clamp<qsizetype>(offset - from, 0, std::max<qsizetype>(to - from - 1, 0));
        const qsizetype pieceFrom = from + along / most * most;
        return {pieceFrom, std::min(to, pieceFrom + most)};
    }

    QString textOf(ReceivedText::Range range, int *startOffset, int *endOffset) const
    {
        *startOffset = clamped(range.first);
        *endOffset = clamped(std::min<qsizetype>(range.second, characterCount()));
        return view()->shownText(*startOffset, *endOffset);
    }

    static QString none(int *startOffset, int *endOffset)
    {
        *startOffset = *endOffset = -1;
        return QString();
    }
};

} // namespace

QAccessibleInterface *accessibleCaretView(const QString &className, QObject *object)
{
    if (className == QLatin1String("CaretView") && object->isWidgetType())
        return new CaretViewAccessible(static_cast<CaretView *>(object));
    return nullptr;
}
