// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every modal box of the program goes through showMessageBox or
// askFileName, so that tests can answer it instead of stalling on it.
#pragma once

#include <QString>

#include <functional>

class QWidget;

using MessageBoxFunction
    = std::function<void(QWidget *parent, const QString &title, const QString &text)>;

void showMessageBox(QWidget *parent, const QString &title, const QString &text);
// Returns the function it replaces, so that it can be put back.
MessageBoxFunction replaceMessageBox(MessageBoxFunction replacement);

// Asks for the name of a file to write, suggesting one; empty when the
// operator gives none.
using FileNameFunction
    = std::function<QString(QWidget *parent, const QString &title, const QString &suggested)>;

QString askFileName(QWidget *parent, const QString &title, const QString &suggested);
FileNameFunction replaceFileNameQuestion(FileNameFunction replacement);
