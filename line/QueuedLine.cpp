// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "QueuedLine.h"

#include <QDateTime>

namespace {

constexpr qint64 arrivedLimit = 4 << 20;
constexpr int bytesBetweenRefills = 4096;

} // namespace

QueuedLine::QueuedLine()
    : queue(arrivedLimit)
{
}

void QueuedLine::arrived(QByteArray piece)
{
    if (piece.isEmpty())
        return;
    if (bytesArrived)
        bytesArrived(piece);
    queue.push(std::move(piece), QDateTime::currentMSecsSinceEpoch());
}

// What else waits in the device, held back by the limit, comes in as room
// is made: at once when all was taken, and every so many bytes taken
// before that, so that the line goes on reading from the device even when
// a poll leaves bytes for the next one.
qint16 QueuedLine::READBYTE()
{
    refillAfter(1);
    return qint16(queue.take());
}

// A piece at a time, as it arrived: a flood costs a copy, not a call for
// each byte.
SerialLine::Taken QueuedLine::takeReceived(char *into, qsizetype room)
{
    refillAfter(0);
    Taken taken;
    taken.size = queue.take(into, room);
    taken.arrivedAt = queue.lastArrival();
    taken.last = taken.size == 0 ? -1 : qint16(uchar(into[taken.size - 1]));
    takenSinceRefill += int(taken.size);
    return taken;
}

void QueuedLine::refillAfter(int taking)
{
    takenSinceRefill += taking;
    if (queue.size() == 0 || takenSinceRefill >= bytesBetweenRefills) {
        takenSinceRefill = 0;
        takeArrived();
    }
}
