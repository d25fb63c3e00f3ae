// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ByteQueue.h"

#include <cstring>

// Keeps arrived pieces whole in a deque and hands bytes out from the front; taken marks how far
// the front piece has been read, and a piece is dropped once fully read.
ByteQueue::ByteQueue(qint64 limit)
    : limit(limit)
{
}

void ByteQueue::push(QByteArray piece, qint64 arrivedAt)
{
    Q_ASSERT(piece.size() <= room());
    if (piece.isEmpty())
        return;
    bytes += piece.size();
    pieces.push_back({std::move(piece), arrivedAt});
}

qsizetype ByteQueue::take(char *into, qsizetype room)
{
    if (pieces.empty())
        return 0;
    const Piece &front = pieces.front();
    // Copies only from the front piece, so one call never spans two arrivals: with room 100 and 30
    // unread front bytes, it copies 30.
    const qsizetype count = std::min(room, front.bytes.size() - taken);
    std::memcpy(into, front.bytes.constData() + taken, size_t(count));
    arrivalOfLast = front.arrivedAt;
    taken += count;
    bytes -= count;
    if (taken == front.bytes.size())
        dropFront();
    return count;
}

void ByteQueue::dropFront()
{
    pieces.pop_front();
    taken = 0;
}

void ByteQueue::clear()
{
    pieces.clear();
    bytes = 0;
    taken = 0;
}
