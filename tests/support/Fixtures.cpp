// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Fixtures.h"

#include "PtyPair.h"
#include "terminal/Terminal.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

RecordedMessages::RecordedMessages()
    : previous(replaceMessageBox(
        [this](QWidget *, const QString &, const QString &text) { texts << text; }))
{
}

RecordedMessages::~RecordedMessages()
{
    replaceMessageBox(previous);
}

AnsweredFileDialog::AnsweredFileDialog(const QString &answer)
    : previous(replaceFileNameQuestion(
        [this, answer](QWidget *, const QString &, const QString &suggested, FileUse) {
            offered = suggested;
            return answer;
        }))
{
}

AnsweredFileDialog::~AnsweredFileDialog()
{
    replaceFileNameQuestion(previous);
}

void openOnPty(Terminal &window, const PtyPair &pty, const QString &settings)
{
    control<QLineEdit>(window, "Text1")->setText(pty.portPath() + QLatin1Char(':') + settings);
    control<QPushButton>(window, "Command8")->click();
}

OpenedOnFakeLine::OpenedOnFakeLine()
{
    window.show();
    control<QPushButton>(window, "Command8")->click();
}

void chooseInReceiveMenu(Terminal &window, const QString &item)
{
    for (QAction *action : control<QWidget>(window, "Text5")->actions())
        if (action->text() == item)
            action->trigger();
}

ModemLinesFile::ModemLinesFile(const QString &path)
    : filePath(path)
{
}

void ModemLinesFile::set(int bits)
{
    QFile file(filePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(bits) + '\n');
}

int ModemLinesFile::bits() const
{
    QFile file(filePath);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -1;
}

void saveRecord(Terminal &window)
{
    control<QPushButton>(window, "Command10")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);
}
