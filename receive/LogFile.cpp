// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogFile.h"

#include "LogFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

// The name is turned into the file system's encoding once; that path serves the plain open, the
// create, and the link case below.
LogFile::LogFile(const QString &name, Readers readers)
{
    const QByteArray path = QFile::encodeName(name);
    const bool ownerOnly = readers == Readers::Owner;
    // The first open never creates: any error but ENOENT (for example EACCES) stays as the open
    // error, and no create is tried.
    descriptor = LogFileSystem::openForAppending(path.constData(), false, false);
    error = errno;
    if (descriptor >= 0 || error != ENOENT)
        return;
    // The create is exclusive, so a file someone else makes in between is never taken as created
    // here and never removed by takeBack.
    descriptor = LogFileSystem::openForAppending(path.constData(), true, ownerOnly);
    error = errno;
    if (descriptor < 0 && error == EEXIST) { // a link to nothing yet
        // The link's target is created instead and remembered, so that takeBack removes that file
        // and leaves the link.
        createdPath = QFile::encodeName(QFileInfo(name).symLinkTarget());
        descriptor = LogFileSystem::openForAppending(createdPath.constData(), true, ownerOnly);
        error = errno;
    } else {
        createdPath = path;
    }
    // createdPath stays set only while the created file is open, so takeBack cannot unlink a path
    // this opening never made.
    if (descriptor < 0)
        createdPath.clear();
}

LogFile::~LogFile()
{
    close();
}

void LogFile::close()
{
    if (descriptor >= 0)
        LogFileSystem::close(descriptor);
    descriptor = -1;
}

bool LogFile::tryLock()
{
    return LogFileSystem::tryLock(descriptor);
}

void LogFile::unlock()
{
    LogFileSystem::unlock(descriptor);
}

int LogFile::write(const QByteArray &bytes)
{
    // A write may take fewer bytes than asked (each call is capped at 1 << 30 bytes), so the loop
    // goes on from where it stopped; EINTR retries, with its -1 counted as 0.
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n
            = LogFileSystem::write(descriptor, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            return errno;
        done += std::max<qint64>(n, 0);
        // written adds up over every call, and takeBack cuts exactly that many bytes.
        written += std::max<qint64>(n, 0);
    }
    return 0;
}

qint64 LogFile::size() const
{
    return LogFileSystem::size(descriptor);
}

bool LogFile::isStillNamed(const QString &name) const
{
    return LogFileSystem::isFile(descriptor, QFile::encodeName(name).constData());
}

int LogFile::sync()
{
    return LogFileSystem::sync(descriptor) == 0 ? 0 : errno;
}

// The file is cut where this opening's bytes began, unless someone appended
// after them; a file this opening created and left empty is removed.
qint64 LogFile::takeBack()
{
    // With appending, the position after the last write is where this opening's bytes end. If the
    // size differs, someone appended after them: for example, size 100 before and 20 written gives
    // a position of 120; a size of 120 is cut back to 100, but a size of 130 keeps all 20 bytes.
    const qint64 end = LogFileSystem::position(descriptor);
    if (written > 0
        && (end < 0 || LogFileSystem::size(descriptor) != end
            || LogFileSystem::truncate(descriptor, end - written) != 0))
        return written;
    // Unlinked only when the cut leaves the file empty and its name still leads to this open file.
    if (!createdPath.isEmpty() && end - written == 0
        && LogFileSystem::isFile(descriptor, createdPath.constData()))
        LogFileSystem::unlink(createdPath.constData());
    return 0;
}
