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
    if (queue.size() == 0 || ++takenSinceRefill >= bytesBetweenRefills) {
        takenSinceRefill = 0;
        takeArrived();
    }
    return qint16(queue.take());
}
