// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#define NOMINMAX
#include <windows.h>

namespace LogFileSystem {

// A file's readers are those of its folder here.
int openForAppending(const char *path, bool create, bool)
{
    const int flags = _O_WRONLY | _O_APPEND | _O_BINARY | _O_NOINHERIT;
    return create ? ::_open(path, flags | _O_CREAT | _O_EXCL, _S_IREAD | _S_IWRITE)
                  : ::_open(path, flags);
}

qint64 write(int file, const char *data, qint64 size)
{
    return ::_write(file, data, unsigned(std::min<qint64>(size, 1 << 30)));
}

qint64 position(int file)
{
    return ::_lseeki64(file, 0, SEEK_CUR);
}

qint64 size(int file)
{
    struct _stat64 status { };
    return ::_fstat64(file, &status) == 0 ? qint64(status.st_size) : -1;
}

int truncate(int file, qint64 size)
{
    return ::_chsize_s(file, size) == 0 ? 0 : -1;
}

int sync(int file)
{
    return ::_commit(file);
}

bool tryLock(int file)
{
    OVERLAPPED whole{};
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file));
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
            MAXDWORD, &whole))
        return true;
    return ::GetLastError() != ERROR_LOCK_VIOLATION;
}

void unlock(int file)
{
    OVERLAPPED whole{};
    ::UnlockFileEx(reinterpret_cast<HANDLE>(::_get_osfhandle(file)), 0, MAXDWORD, MAXDWORD, &whole);
}

// Windows has no inode numbers to compare: the file is taken to be the one
// the path names when both are there.
bool isFile(int file, const char *path)
{
    struct _stat64 opened {
    }, named{};
    return ::_fstat64(file, &opened) == 0 && ::_stat64(path, &named) == 0
        && opened.st_size == named.st_size;
}

int close(int file)
{
    return ::_close(file);
}

int unlink(const char *path)
{
    return ::_unlink(path);
}

} // namespace LogFileSystem
