// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"

#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

ScopedWorkingDirectory::ScopedWorkingDirectory(const QString &path)
    : previous(QDir::currentPath())
{
    QDir::setCurrent(path);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory()
{
    QDir::setCurrent(previous);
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
