// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Fixtures.h"

#include "PtyPair.h"
#include "terminal/Terminal.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <csignal>
#include <sys/resource.h>

RecordedMessages::RecordedMessages()
    : previous(replaceMessageBox(
        [this](QWidget *, const QString &, const QString &text) { texts << text; }))
{
}

RecordedMessages::~RecordedMessages()
{
    replaceMessageBox(previous);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const QString &path)
    : previous(QDir::currentPath())
{
    QDir::setCurrent(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    QDir::setCurrent(previous);
}

void openOnPty(Terminal &window, const PtyPair &pty, const QString &settings)
{
    control<QLineEdit>(window, "Text1")->setText(pty.portPath() + QLatin1Char(':') + settings);
    control<QPushButton>(window, "Command8")->click();
}

QByteArray everyByteValue()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int byte = 0; byte < 256; ++byte)
        bytes[byte] = char(byte);
    return bytes;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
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

FileSizeLimit::FileSizeLimit()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    original = qint64(limit.rlim_cur);
    std::signal(SIGXFSZ, SIG_IGN);
}

void FileSizeLimit::set(qint64 bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(bytes);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

void FileSizeLimit::restore()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = rlim_t(original);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void saveRecord(Terminal &window)
{
    control<QPushButton>(window, "Command10")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);
}
