// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fixtures on Qt Core alone, for the tests of the receive box's core as for
// the window's: they put back what they change, even when a test fails
// halfway.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>

// Works in the given directory while it lives.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const QString &path);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory &) = delete;
    ScopedWorkingDirectory &operator=(const ScopedWorkingDirectory &) = delete;

private:
    QString previous;
};

// The 256 byte values in order.
QByteArray everyByteValue();

// Bytes from a fixed seed, so a failing run can be replayed.
QByteArray randomBytes(qsizetype size, quint32 seed = 1250);

// Lowers this process's file size limit, so a write stops partway, until
// restored or destroyed.
class FileSizeLimit {
public:
    FileSizeLimit();
    ~FileSizeLimit() { restore(); }
    void set(qint64 bytes);
    void restore();

private:
    qint64 original = -1;
};

// Another program's hold of a file's advisory lock, while it writes a record
// into it, until finished or destroyed.
class OtherWriter {
public:
    explicit OtherWriter(const QString &path);
    ~OtherWriter() { finish(); }
    OtherWriter(const OtherWriter &) = delete;
    OtherWriter &operator=(const OtherWriter &) = delete;
    void write(const QByteArray &bytes);
    void finish();

private:
    int file;
};
