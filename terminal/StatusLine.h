// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The status line: a read-only line box whose text is the mode string
// followed by the verdict (" : OTEVŘEN", " : NEOTEVŘEN – reason", ...).
//
// It is the one owner of that text. The port's state is its normal text;
// a feature shows a message over it (a send's count, a break, a refusal)
// and clears it again, and the state shows again by itself. A new state
// replaces any message, so nothing a feature put there outlives a port
// closed or lost meanwhile, and a message cleared after another came
// changes nothing.
//
// The text stays exactly as written. When it is wider than the box, the box
// shows it shortened so that the verdict word stays in view, with the
// number its reason names first (the line a script waits on): the mode
// string loses its middle and the reason its end, each marked with an
// ellipsis, cut only after a blank or punctuation, never inside a word or
// a number. The whole text is the tooltip (with a note after it, such as
// a recording under way) and what accessibility tools read, and with the keyboard focus the box
// shows the whole text to scroll through and select, as any line box does.
#pragma once

#include <QLineEdit>

class StatusLine : public QLineEdit {
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    // The port's state, shown and said, whatever message was over it.
    void setPortState(const QString &state);
    QString portState() const { return state; }
    // Shows a message over the state until the state changes, another
    // message comes, or it is cleared; returns what names it.
    int showMessage(const QString &message);
    // A new count in a message that still shows: shown, not said again.
    void updateMessage(int message, const QString &text);
    // The state shows again, if that message still shows.
    void clearMessage(int message);

    // What the box shows while it does not have the focus.
    QString displayedText() const;
    // A line the tooltip gives after the whole text; empty for none.
    void setNote(const QString &note);

signals:
    // Each state and message as it comes, and the state shown again once a
    // message has gone: what a recording notes (a message's new counts are
    // not said).
    void said(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Qt's own menu for a line box, then the actions added to the box.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int textWidth() const;
    void updateToolTip();

    void showAndSay(const QString &text);

    QString note;
    QString state;
    int shownMessage = 0; // none while the state shows
    int lastMessage = 0;
};
