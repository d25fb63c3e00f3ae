// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceiveViewAccessible.h"

#include "ReceiveView.h"

#include <QAccessibleWidget>

#include <algorithm>
#include <climits>

namespace {

// Qt's accessible text interface over a ReceiveView, with the EditableText role. The interface
// counts in int, so every count, offset and caret it reports is capped at INT_MAX, and text past
// that cannot be reached through it.
class ReceiveViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReceiveViewAccessible(ReceiveView *view)
        : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    // Qt asks for the text interface through this cast; answering with this object routes the text
    // calls below here, and every other interface falls to the widget's.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The box takes no typing but spans many lines and can be selected, and readers describe
        // it by these flags.
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    int characterCount() const override
    {
        // Capped because the interface counts in int, while the stored text may hold more bytes
        // than that.
        return int(std::min<qsizetype>(received().size(), INT_MAX));
    }

    QString text(int startOffset, int endOffset) const override
    {
        // Both ends are clamped into 0..count and the end is kept no less than the start, so a
        // reversed or out-of-range request gives an empty string: (5, 3) becomes 5..5.
        const qsizetype from = std::clamp(startOffset, 0, characterCount());
        const qsizetype to = std::clamp(endOffset, int(from), characterCount());
        return received().shown(from, to);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        // An offset equal to the count is allowed: it is the end position, where every boundary
        // gives an empty or final piece.
        if (offset < 0 || offset > characterCount())
            return none(startOffset, endOffset);
        return textOf(rangeAt(offset, boundary), startOffset, endOffset);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (offset < 0 || offset > characterCount() || boundary == QAccessible::NoBoundary)
            return none(startOffset, endOffset);
        // The piece before is the one holding the character just before the current piece's start:
        // in "ab cd" at offset 4 the word is 3..5, so the piece before is the blank at 2..3.
        const qsizetype start = rangeAt(offset, boundary).first;
        if (start == 0)
            return none(startOffset, endOffset);
        return textOf(rangeAt(start - 1, boundary), startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (offset < 0 || offset > characterCount() || boundary == QAccessible::NoBoundary)
            return none(startOffset, endOffset);
        const qsizetype end = rangeAt(offset, boundary).second;
        // The piece after starts where the current one ends; none when that is already the end of
        // the text.
        if (end >= characterCount())
            return none(startOffset, endOffset);
        return textOf(rangeAt(end, boundary), startOffset, endOffset);
    }

    int cursorPosition() const override
    {
        return int(std::min<qsizetype>(view()->caret(), INT_MAX));
    }
    // Placing the caret drops any selection, as anchor and caret become equal.
    void setCursorPosition(int position) override { view()->select(position, position); }

    // The box has at most one selection, from anchor to caret.
    int selectionCount() const override { return view()->anchor() != view()->caret() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // Only selection 0 exists; its ends are reported in order, whichever way it was made, and
        // capped at INT_MAX.
        if (selectionIndex != 0 || selectionCount() == 0)
            return;
        *startOffset = int(std::min({view()->anchor(), view()->caret(), qsizetype(INT_MAX)}));
        *endOffset = int(std::min(std::max(view()->anchor(), view()->caret()), qsizetype(INT_MAX)));
    }
    void addSelection(int startOffset, int endOffset) override
    {
        // With only one selection possible, adding one replaces it.
        setSelection(0, startOffset, endOffset);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            view()->select(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        // Removing the selection collapses it onto the caret, so the caret stays put.
        if (selectionIndex == 0)
            view()->select(view()->caret(), view()->caret());
    }

    QRect characterRect(int offset) const override
    {
        // The view gives rectangles in viewport coordinates; the interface wants them on the
        // screen, so the corner is mapped and the size kept.
        const QRect inViewport = view()->characterRect(offset);
        return QRect(view()->viewport()->mapToGlobal(inViewport.topLeft()), inViewport.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport = view()->viewport()->mapFromGlobal(point);
        // A point outside the viewport holds no character, which the interface tells with -1.
        if (!view()->viewport()->rect().contains(inViewport))
            return -1;
        return int(std::min<qsizetype>(view()->offsetAt(inViewport), INT_MAX));
    }
    void scrollToSubstring(int startIndex, int endIndex) override
    {
        // The end is shown first and the start last, so the start is the last one scrolled into
        // view.
        view()->ensureVisible(endIndex);
        view()->ensureVisible(startIndex);
    }

    // The text has no formatting: one run of no attributes.
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    // The widget is the ReceiveView given to the constructor.
    ReceiveView *view() const { return static_cast<ReceiveView *>(widget()); }
    const ReceivedText &received() const { return view()->received(); }

    // The piece of the given kind that holds offset; a line takes its line
    // break.
    ReceivedText::Range rangeAt(qsizetype offset, QAccessible::TextBoundaryType boundary) const
    {
        // A line or paragraph runs from its start to just past its CR, capped at the size for the
        // last line: in "ab\rcd" offset 1 gives 0..3 and offset 4 gives 3..5. NoBoundary falls
        // through to the whole text.
        const qsizetype size = characterCount();
        switch (boundary) {
        case QAccessible::CharBoundary:
            return {offset, std::min(offset + 1, size)};
        case QAccessible::WordBoundary:
            return received().wordAt(offset);
        case QAccessible::SentenceBoundary:
            return received().sentenceAt(offset);
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: {
            const qsizetype line = received().lineOf(std::min(offset, size));
            return {received().lineStart(line), std::min(received().lineEnd(line) + 1, size)};
        }
        case QAccessible::NoBoundary:
            break;
        }
        return {0, size};
    }

    QString textOf(ReceivedText::Range range, int *startOffset, int *endOffset) const
    {
        *startOffset = int(range.first);
        *endOffset = int(std::min<qsizetype>(range.second, characterCount()));
        return received().shown(*startOffset, *endOffset);
    }

    static QString none(int *startOffset, int *endOffset)
    {
        *startOffset = *endOffset = -1;
        return QString();
    }
};

} // namespace

QAccessibleInterface *accessibleReceiveView(const QString &className, QObject *object)
{
    // Any other object gets null, leaving it to Qt's other accessibility factories.
    if (className == QLatin1String("ReceiveView") && object->isWidgetType())
        return new ReceiveViewAccessible(static_cast<ReceiveView *>(object));
    return nullptr;
}
