// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every modal box of the program goes through showMessageBox or
// askFileName, so that tests can answer it instead of stalling on it.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

using MessageBoxFunction
    = std::function<void(QWidget *parent, const QString &title, const QString &text)>;

void showMessageBox(QWidget *parent, const QString &title, const QString &text);
// Returns the function it replaces, so that it can be put back.
MessageBoxFunction replaceMessageBox(MessageBoxFunction replacement);

// Asks for the name of a file to append to (suggesting one), to read, or
// to write anew, or of a folder to keep files in; empty when the operator
// gives none.
enum class FileUse { Append, Read, Write, Folder };
using FileNameFunction = std::function<QString(
    QWidget *parent, const QString &title, const QString &suggested, FileUse use)>;

QString askFileName(QWidget *parent, const QString &title, const QString &suggested, FileUse use);
FileNameFunction replaceFileNameQuestion(FileNameFunction replacement);

// Asks for one or more files to read, in the suggested folder; none when
// the operator gives none.
using FileNamesFunction
    = std::function<QStringList(QWidget *parent, const QString &title, const QString &folder)>;

QStringList askFileNames(QWidget *parent, const QString &title, const QString &folder);
FileNamesFunction replaceFileNamesQuestion(FileNamesFunction replacement);

// Asks for a line of text, offering one; empty when the operator gives none.
using TextQuestionFunction = std::function<QString(
    QWidget *parent, const QString &title, const QString &label, const QString &offered)>;

QString askText(
    QWidget *parent, const QString &title, const QString &label, const QString &offered);
TextQuestionFunction replaceTextQuestion(TextQuestionFunction replacement);
