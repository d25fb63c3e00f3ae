// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LogRecord.h"

#include <sys/resource.h>

QByteArray asLogged(const QByteArray &received)
{
    QByteArray logged;
    logged.reserve(received.size() + received.count('\r'));
    for (char byte : received) {
        if (byte == '\r')
            logged += "\r\n";
        else if (byte != '\n')
            logged += byte;
    }
    return logged;
}

QByteArray receiveSection(const QByteArray &record)
{
    const QByteArray heading = "\xC8TEN\xCD TEXT :\r\n";
    const qsizetype start = record.indexOf(heading) + heading.size();
    // The section ends with its own CR LF, then the empty line after the record.
    return record.mid(start, record.size() - start - 4);
}

double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
