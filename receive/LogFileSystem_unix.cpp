// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LogFileSystem {

int openForAppending(const char *path, bool create, bool ownerOnly)
{
    const int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    // With O_CREAT and O_EXCL, POSIX open fails with EEXIST on a symbolic link even when its
    // target is missing, which is what LogFile checks for. The mode passed here is still reduced
    // by the umask.
    return create ? ::open(path, flags | O_CREAT | O_EXCL, ownerOnly ? 0600 : 0666)
                  : ::open(path, flags);
}

qint64 write(int file, const char *data, qint64 size)
{
    // Each call asks for at most 1 << 30 bytes, and the caller loops for the rest.
    return ::write(file, data, size_t(std::min<qint64>(size, 1 << 30)));
}

qint64 position(int file)
{
    return ::lseek(file, 0, SEEK_CUR);
}

qint64 size(int file)
{
    struct stat status { };
    return ::fstat(file, &status) == 0 ? qint64(status.st_size) : -1;
}

int truncate(int file, qint64 size)
{
    return ::ftruncate(file, size);
}

int sync(int file)
{
    // EINVAL means this kind of file cannot be synced.
    return ::fsync(file) == 0 || errno == EINVAL ? 0 : -1;
}

bool tryLock(int file)
{
    int locked;
    do
        locked = ::flock(file, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    // EINTR was retried above. Only EWOULDBLOCK means another holder; any other error counts as
    // taken.
    return locked == 0 || errno != EWOULDBLOCK;
}

void unlock(int file)
{
    ::flock(file, LOCK_UN);
}

bool isFile(int file, const char *path)
{
    struct stat opened {
    }, named{};
    // The same device and inode means the path names the open file; a path that stat cannot reach
    // gives false.
    return ::fstat(file, &opened) == 0 && ::stat(path, &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

int close(int file)
{
    return ::close(file);
}

int unlink(const char *path)
{
    return ::unlink(path);
}

} // namespace LogFileSystem
