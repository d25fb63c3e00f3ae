// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "MessageBox.h"

#include "ContextMenu.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <utility>

namespace {

MessageBoxFunction &messageBox()
{
    // This is a function-local static, so replaceMessageBox swaps the very function that
    // showMessageBox calls. By default it shows a critical box with one OK button.
    static MessageBoxFunction function = [](QWidget *parent, const QString &title,
                                             const QString &text) {
        auto *box = new QMessageBox(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
        box->exec();
        // The box is deleted once its keys have arrived, not as soon as exec returns.
        deleteOnceKeysArrived(box);
    };
    return function;
}

// A file appended to may be one that is there: choosing it asks nothing.
FileNameFunction &fileNameQuestion()
{
    static FileNameFunction function = [](QWidget *parent, const QString &title,
                                           const QString &suggested, FileUse use) {
        auto *dialog = new QFileDialog(parent, title, suggested);
        // Read wants a file that is there, and Folder wants folders only. Write and Append choose
        // a name to save to, and only Write asks before taking a file that exists.
        if (use == FileUse::Read) {
            dialog->setFileMode(QFileDialog::ExistingFile);
        } else if (use == FileUse::Folder) {
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
        } else {
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setOption(QFileDialog::DontConfirmOverwrite, use == FileUse::Append);
        }
        const QString chosen
            = dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        deleteOnceKeysArrived(dialog);
        return chosen;
    };
    return function;
}

FileNamesFunction &fileNamesQuestion()
{
    static FileNamesFunction function
        = [](QWidget *parent, const QString &title, const QString &folder) {
              auto *dialog = new QFileDialog(parent, title, folder);
              // Several existing files may be chosen at once; cancelling gives an empty list.
              dialog->setFileMode(QFileDialog::ExistingFiles);
              const QStringList chosen
                  = dialog->exec() == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
              deleteOnceKeysArrived(dialog);
              return chosen;
          };
    return function;
}

TextQuestionFunction &textQuestion()
{
    static TextQuestionFunction function = [](QWidget *parent, const QString &title,
                                               const QString &label, const QString &offered) {
        auto *dialog = new QInputDialog(parent);
        dialog->setWindowTitle(title);
        dialog->setLabelText(label);
        dialog->setTextValue(offered);
        // When cancelled, the offered text is not returned: the answer is empty.
        const QString given = dialog->exec() == QDialog::Accepted ? dialog->textValue() : QString();
        deleteOnceKeysArrived(dialog);
        return given;
    };
    return function;
}

} // namespace

// Calls through the reference each time, so a replacement made between calls takes effect on the
// next one.
void showMessageBox(QWidget *parent, const QString &title, const QString &text)
{
    messageBox()(parent, title, text);
}

MessageBoxFunction replaceMessageBox(MessageBoxFunction replacement)
{
    // The swap happens in place, so later calls of showMessageBox use the replacement until it is
    // swapped back.
    return std::exchange(messageBox(), std::move(replacement));
}

QString askFileName(QWidget *parent, const QString &title, const QString &suggested, FileUse use)
{
    return fileNameQuestion()(parent, title, suggested, use);
}

FileNameFunction replaceFileNameQuestion(FileNameFunction replacement)
{
    // The same in-place swap for the file name question; askFileName calls whichever function is
    // in place.
    return std::exchange(fileNameQuestion(), std::move(replacement));
}

QStringList askFileNames(QWidget *parent, const QString &title, const QString &folder)
{
    return fileNamesQuestion()(parent, title, folder);
}

FileNamesFunction replaceFileNamesQuestion(FileNamesFunction replacement)
{
    return std::exchange(fileNamesQuestion(), std::move(replacement));
}

QString askText(QWidget *parent, const QString &title, const QString &label, const QString &offered)
{
    return textQuestion()(parent, title, label, offered);
}

TextQuestionFunction replaceTextQuestion(TextQuestionFunction replacement)
{
    return std::exchange(textQuestion(), std::move(replacement));
}
