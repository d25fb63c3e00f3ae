// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The send box (Text4): a multi-line text box whose text the send button
// sends, with what goes beyond that in its own menu and keys.
//
// Ctrl+Up and Ctrl+Down walk the last 50 texts that were sent, newest
// first, remembered between runs; the text the box held is kept as the
// newest step, and Up and Down still move the caret. A file dropped on the
// box is sent, not pasted. The context menu is the text box's own, then the
// actions added to the box.
#pragma once

#include "widgets/Remembered.h"

#include <QPlainTextEdit>

class SendBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SendBox(QWidget *parent = nullptr);

    // A text that was sent, to walk back to from now on.
    void rememberSent(const QString &text);
    // The whole text, with its line breaks as CR LF.
    QString wholeText() const;

signals:
    void fileDropped(const QString &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    RememberedInFiles sentTexts{QStringLiteral("sent"), 50};
};
