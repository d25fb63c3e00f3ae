// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SerialLine.h"

// Builds a take from READBYTE one byte at a time, stopping when nothing waits, a value above 255
// comes, room runs out, or after a CR or LF; values below -1 are skipped.
SerialLine::Taken SerialLine::takeReceived(char *into, qsizetype room)
{
    Taken taken;
    while (taken.size < room) {
        taken.last = READBYTE();
        if (taken.last == -1 || taken.last > 255)
            break;
        if (taken.last < -1)
            continue;
        if (taken.size == 0)
            taken.arrivedAt = lastByteArrival();
        into[taken.size++] = char(taken.last);
        if (taken.last == '\r' || taken.last == '\n')
            break;
    }
    return taken;
}
