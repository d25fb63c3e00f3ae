// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "StatusLine.h"

#include "widgets/ContextMenu.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

const QString verdictSeparator = QStringLiteral(" : ");
const QString reasonSeparator = QStringLiteral(" – ");
const QString ellipsis = QStringLiteral("…");
// A part of a reason that names something by its number ("řádek 12").
const QRegularExpression numbered(QStringLiteral("^ – \\S+ \\d+$"));

// Whether a text may be cut after its first `at` characters: after a blank
// or punctuation, and never between the digits of a number ("183 640",
// "1.5").
bool cutsAfter(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return false;
    const QChar last = text[at - 1];
    const bool inNumber = at >= 2 && text[at - 2].isDigit() && text[at].isDigit();
    return (last.isSpace() || last.isPunct()) && !inNumber;
}

// The longest start of the text, cut where it may be, that fits the width
// with the ellipsis after it; the text itself when it fits whole.
QString keptStart(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    for (qsizetype at = text.size() - 1; at > 0; --at)
        if (cutsAfter(text, at) && metrics.horizontalAdvance(text.left(at) + ellipsis) <= width)
            return text.left(at) + ellipsis;
    return {};
}

// The text with its middle left out, each side cut where it may be.
QString withoutMiddle(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const int room = width - metrics.horizontalAdvance(ellipsis);
    qsizetype start = 0;
    for (qsizetype at = 1; at < text.size(); ++at)
        if (cutsAfter(text, at) && metrics.horizontalAdvance(text.left(at)) <= room / 2)
            start = at;
    const int endRoom = room - metrics.horizontalAdvance(text.left(start));
    for (qsizetype at = start + 1; at < text.size(); ++at)
        if (cutsAfter(text, at) && metrics.horizontalAdvance(text.mid(at)) <= endRoom)
            return text.left(start) + ellipsis + text.mid(at);
    return text.left(start) + ellipsis;
}

} // namespace

StatusLine::StatusLine(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    connect(this, &QLineEdit::textChanged, this, &StatusLine::updateToolTip);
}

void StatusLine::setPortState(const QString &newState)
{
    state = newState;
    shownMessage = 0;
    showAndSay(state);
}

int StatusLine::showMessage(const QString &message)
{
    shownMessage = ++lastMessage;
    showAndSay(message);
    return shownMessage;
}

void StatusLine::updateMessage(int message, const QString &text)
{
    if (message == shownMessage && message != 0)
        setText(text);
}

void StatusLine::clearMessage(int message)
{
    if (message != shownMessage || message == 0)
        return;
    shownMessage = 0;
    showAndSay(state);
}

void StatusLine::showAndSay(const QString &text)
{
    setText(text);
    emit said(text);
}

void StatusLine::setNote(const QString &newNote)
{
    if (newNote == note)
        return;
    note = newNote;
    updateToolTip();
}

void StatusLine::updateToolTip()
{
    setToolTip(note.isEmpty() ? text() : text() + u'\n' + note);
}

int StatusLine::textWidth() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps a couple of pixels on either side of its text.
    return contents.width() - margins.left() - margins.right() - 4;
}

QString StatusLine::displayedText() const
{
    const QString whole = text();
    const QFontMetrics metrics = fontMetrics();
    const int width = textWidth();
    const qsizetype verdictStart = whole.lastIndexOf(verdictSeparator);
    if (metrics.horizontalAdvance(whole) <= width || verdictStart < 0)
        return whole;

    // The verdict stays whole, and with it the reason's first part when that
    // names something by its number: the line a script waits on
    // (" : SKRIPT – řádek 12").
    qsizetype reasonStart = whole.indexOf(reasonSeparator, verdictStart);
    if (reasonStart < 0)
        reasonStart = whole.size();
    qsizetype nextPart = whole.indexOf(reasonSeparator, reasonStart + 1);
    if (nextPart < 0)
        nextPart = whole.size();
    if (numbered.match(whole.mid(reasonStart, nextPart - reasonStart)).hasMatch())
        reasonStart = nextPart;
    const QString mode = whole.left(verdictStart);
    const QString verdict = whole.mid(verdictStart, reasonStart - verdictStart);
    const QString reason = whole.mid(reasonStart);

    // Of what is left, the reason takes at most half and the mode string
    // the rest.
    const int room = std::max(0, width - metrics.horizontalAdvance(verdict));
    const QString shortReason = keptStart(reason, metrics, room / 2);
    const int modeWidth = room - metrics.horizontalAdvance(shortReason);
    return withoutMiddle(mode, metrics, modeWidth) + verdict + shortReason;
}

void StatusLine::paintEvent(QPaintEvent *event)
{
    const QString shown = displayedText();
    if (hasFocus() || shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    contents = contents.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(contents, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void StatusLine::contextMenuEvent(QContextMenuEvent *event)
{
    showMenuWithActions(this, event);
}
