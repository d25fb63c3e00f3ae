// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Keyboard shortcuts beyond the controls' own keys. None of them changes
// the layout or what a click does.
#include "Terminal.h"

#include "SendBox.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>

void Terminal::addShortcuts()
{
    // Ctrl+Enter sends from the send box, where Enter makes a new line.
    for (const QKeyCombination &keys : {Qt::ControlModifier | Qt::Key_Return,
             Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Enter})
        connect(new QShortcut(keys, Text4, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, &Terminal::Command4_Click);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
        &Terminal::Command10_Click);
}
