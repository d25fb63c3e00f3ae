// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Received bytes waiting to be handed out one at a time.
//
// Pieces are kept as they arrived, each in a buffer of its own size, and
// bytes are taken from the front. The queue holds at most its limit: what
// does not fit waits where it came from (the driver), which holds the
// device back instead of letting the program's memory grow.
#pragma once

#include <QByteArray>

#include <deque>

class ByteQueue {
public:
    explicit ByteQueue(qint64 limit);

    // How many more bytes fit.
    qint64 room() const { return limit - bytes; }
    // Queues a piece of at most room() bytes; an empty one is ignored.
    void push(QByteArray piece);
    // The oldest byte, 0 to 255; -1 when the queue is empty.
    int take();
    qint64 size() const { return bytes; }
    void clear();

private:
    const qint64 limit;
    std::deque<QByteArray> pieces;
    qint64 bytes = 0;
    qsizetype taken = 0; // bytes of pieces.front() already handed out
};
