// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A file opened for appending records, created if it does not exist, whose
// writes can be taken back.
//
// A record is all or nothing: when a write or the sync fails, exactly the
// bytes this opening wrote are cut off again, so what another program
// appended meanwhile stays, and a file is removed only if this opening
// created it and it is still empty. A link to a file that does not exist
// yet creates its target, as appending always did. A file it creates may be
// its owner's alone; one that exists keeps its mode. The C library is called
// directly (LogFileSystem, one file per platform) so that each error number
// is read right after the call that set it.
#pragma once

#include <QByteArray>
#include <QString>

class LogFile {
public:
    // Who may read a file this opening creates.
    enum class Readers { Anyone, Owner };

    LogFile(const QString &name, Readers readers);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    bool isOpen() const { return descriptor >= 0; }
    int openError() const { return error; }

    // Takes the file for this writer alone, if no other holds it (see
    // LogFileSystem::tryLock).
    bool tryLock();
    // Lets others write again, between two batches of this writer's.
    void unlock();
    // Appends; returns the C library's error, 0 when all is written.
    int write(const QByteArray &bytes);
    // Returns the C library's error, 0 when the bytes are on the disk.
    int sync();
    // What write() has written so far.
    qint64 bytesWritten() const { return written; }
    // Takes back what write() wrote; returns the bytes it had to leave.
    qint64 takeBack();
    // Done with the file, which gives up its lock.
    void close();
    // How long the file is now; -1 when that cannot be told.
    qint64 size() const;
    // Whether the name still leads to the file open here (the file or its
    // folder may have been removed or replaced meanwhile).
    bool isStillNamed(const QString &name) const;

private:
    int descriptor = -1;
    int error = 0;
    QByteArray createdPath; // the file this opening created, if it did
    qint64 written = 0;
};
