// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The C library's file calls that LogFile needs, under one set of names;
// each platform has a file of its own. Every call returns -1 and leaves
// errno set when it fails.
#pragma once

#include <QtGlobal>

namespace LogFileSystem {

// Opens for appending; with create, only a file that does not exist yet,
// which with ownerOnly only its owner may read or write.
int openForAppending(const char *path, bool create, bool ownerOnly);
qint64 write(int file, const char *data, qint64 size);
qint64 position(int file);
qint64 size(int file);
int truncate(int file, qint64 size);
// A file that cannot be synced (a device) counts as synced.
int sync(int file);
// Takes the file's advisory lock for writing, if no one holds it: true when
// taken, and also where the file system keeps no locks, so that writing
// goes on there as it always did. Closing the file gives the lock up.
bool tryLock(int file);
// Gives the lock up while the file stays open.
void unlock(int file);
// Whether the path names the open file.
bool isFile(int file, const char *path);
int close(int file);
int unlink(const char *path);

} // namespace LogFileSystem
