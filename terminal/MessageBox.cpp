// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MessageBox.h"

#include <QFileDialog>
#include <QMessageBox>

#include <utility>

namespace {

// Holds the single function that message boxes go through; being a function-local static, it is
// made on first use, so it can be replaced before or after any box has been shown.
MessageBoxFunction &messageBox()
{
    // By default a box is shown as a critical QMessageBox.
    static MessageBoxFunction function
        = [](QWidget *parent, const QString &title, const QString &text) {
              QMessageBox::critical(parent, title, text);
          };
    return function;
}

// A file appended to may be one that is there: choosing it asks nothing.
FileNameFunction &fileNameQuestion()
{
    static FileNameFunction function
        = [](QWidget *parent, const QString &title, const QString &suggested, FileUse use) {
              // Reading asks to open an existing file; any other use asks for a name to save to.
              if (use == FileUse::Read)
                  return QFileDialog::getOpenFileName(parent, title, suggested);
              return QFileDialog::getSaveFileName(
                  parent, title, suggested, QString(), nullptr, QFileDialog::DontConfirmOverwrite);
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
    // std::exchange stores the replacement and returns the previous function, so a caller can put
    // it back.
    return std::exchange(messageBox(), std::move(replacement));
}

QString askFileName(QWidget *parent, const QString &title, const QString &suggested, FileUse use)
{
    // Calls whichever function was last put in place.
    return fileNameQuestion()(parent, title, suggested, use);
}

FileNameFunction replaceFileNameQuestion(FileNameFunction replacement)
{
    return std::exchange(fileNameQuestion(), std::move(replacement));
}
