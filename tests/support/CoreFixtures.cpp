// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

// The previous directory is taken before the change, and the destructor puts it back even when a
// failing QCOMPARE returns from the test early.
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
    // Each index holds its own value, so bytes[65] is 65.
    QByteArray bytes(256, Qt::Uninitialized);
    for (int byte = 0; byte < 256; ++byte)
        bytes[byte] = char(byte);
    return bytes;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The same seed and size always give the same bytes; bounded(256) yields 0 to 255.
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// The soft limit is kept for restore; SIGXFSZ is ignored so that a write past the limit fails with
// an error instead of ending the test process.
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
    // Only the soft limit changes; the hard limit stays, so restore can raise it back.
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

OtherWriter::OtherWriter(const QString &path)
    : file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT, 0666))
{
    // Without LOCK_NB, flock waits until no other process holds the lock.
    QVERIFY(file >= 0 && ::flock(file, LOCK_EX) == 0);
}

void OtherWriter::write(const QByteArray &bytes)
{
    QCOMPARE(::write(file, bytes.data(), bytes.size()), bytes.size());
}

void OtherWriter::finish()
{
    if (file >= 0)
        ::close(file);
    // Set to -1 so that the destructor's call after an explicit finish closes nothing.
    file = -1;
}
