// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ByteQueue.h"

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
