// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "StatusLine.h"

#include "widgets/ContextMenu.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

const QString verdictSeparator = QStringLiteral(" : ");
const QString reasonSeparator = QStringLiteral(" – ");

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

    qsizetype reasonStart = whole.indexOf(reasonSeparator, verdictStart);
    if (reasonStart < 0)
        reasonStart = whole.size();
    const QString mode = whole.left(verdictStart);
    const QString verdict = whole.mid(verdictStart, reasonStart - verdictStart);
    const QString reason = whole.mid(reasonStart);

    // The verdict whole; of what is left, the reason takes at most half and
    // the mode string the rest.
    const int room = std::max(0, width - metrics.horizontalAdvance(verdict));
    const int reasonWidth = std::min(metrics.horizontalAdvance(reason), room / 2);
    const QString shortReason = metrics.elidedText(reason, Qt::ElideRight, reasonWidth);
    const int modeWidth = room - metrics.horizontalAdvance(shortReason);
    return metrics.elidedText(mode, Qt::ElideMiddle, modeWidth) + verdict + shortReason;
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
