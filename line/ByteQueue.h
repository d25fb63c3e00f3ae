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
    // Queues a piece of at most room() bytes that arrived at that time
    // (milliseconds since the epoch); an empty one is ignored.
    void push(QByteArray piece, qint64 arrivedAt);
    // The oldest byte, 0 to 255; -1 when the queue is empty. Inline: a
    // flood takes every byte through it.
    int take()
    {
        if (pieces.empty())
            return -1;
        const Piece &front = pieces.front();
        arrivalOfLast = front.arrivedAt;
        const auto byte = static_cast<unsigned char>(front.bytes[taken++]);
        --bytes;
        if (taken == front.bytes.size())
            dropFront();
        return byte;
    }
    // Copies the oldest bytes of one arrival, at most room of them, into
    // `into`; answers how many (0 when the queue is empty).
    qsizetype take(char *into, qsizetype room);
    // When the byte take() last handed out arrived.
    qint64 lastArrival() const { return arrivalOfLast; }
    qint64 size() const { return bytes; }
    void clear();

private:
    void dropFront();

    const qint64 limit;
    struct Piece {
        QByteArray bytes;
        qint64 arrivedAt;
    };
    std::deque<Piece> pieces;
    qint64 arrivalOfLast = 0;
    qint64 bytes = 0;
    qsizetype taken = 0; // bytes of pieces.front() already handed out
};
