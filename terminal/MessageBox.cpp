// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MessageBox.h"

#include <QMessageBox>

#include <utility>

namespace {

MessageBoxFunction &messageBox()
{
    static MessageBoxFunction function
        = [](QWidget *parent, const QString &title, const QString &text) {
              QMessageBox::critical(parent, title, text);
          };
    return function;
}

} // namespace

void showMessageBox(QWidget *parent, const QString &title, const QString &text)
{
    messageBox()(parent, title, text);
}

MessageBoxFunction replaceMessageBox(MessageBoxFunction replacement)
{
    return std::exchange(messageBox(), std::move(replacement));
}
