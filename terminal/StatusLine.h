// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The status line: a read-only line box whose text is the mode string
// followed by the verdict (" : OTEVŘEN", " : NEOTEVŘEN – reason", ...).
//
// The text stays exactly as written. When it is wider than the box, the box
// shows it shortened so that the verdict word stays in view: the mode
// string loses its middle and the reason its end, each marked with an
// ellipsis. The whole text is the tooltip (with a note after it, such as
// a recording under way) and what accessibility tools read, and with the keyboard focus the box
// shows the whole text to scroll through and select, as any line box does.
#pragma once

#include <QLineEdit>

class StatusLine : public QLineEdit {
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);

    // What the box shows while it does not have the focus.
    QString displayedText() const;
    // A line the tooltip gives after the whole text; empty for none.
    void setNote(const QString &note);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Qt's own menu for a line box, then the actions added to the box.
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int textWidth() const;
    void updateToolTip();

    QString note;
};
