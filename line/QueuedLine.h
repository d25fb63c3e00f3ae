// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a line reading from a device (a port, a socket) does with what it
// receives, written once for every such line: each piece read is heard at
// once (bytesArrived), then waits in a queue of its own for READBYTE, which
// hands the bytes out one by one. The queue holds at most 4 MiB; beyond it
// a flood waits in the driver or the socket and the device is held back,
// instead of the program's memory growing. A poll takes that much well
// within its time, which is more than any serial device sends in a tenth
// of a second.
#pragma once

#include "ByteQueue.h"
#include "SerialLine.h"

class QueuedLine : public SerialLine {
public:
    qint16 READBYTE() override;
    qint64 lastByteArrival() override { return queue.lastArrival(); }
    Taken takeReceived(char *into, qsizetype room) override;

protected:
    // What the device's own buffer (QSerialPort's, the socket's) holds at
    // most between reads.
    static constexpr qint64 readBufferSize = 64 << 10;

    QueuedLine();

    // Reads what waits in the device, pieces of at most room() bytes, each
    // handed to arrived(); called as the device says it has more, and by
    // READBYTE as the queue makes room.
    virtual void takeArrived() = 0;
    qint64 room() const { return queue.room(); }
    void arrived(QByteArray piece);
    // What was received and not handed out goes, as when a port closes.
    void dropArrived() { queue.clear(); }

private:
    // Reads on from the device once the queue is empty, or once so many
    // bytes were taken since the last read, counting `taking` more.
    void refillAfter(int taking);

    ByteQueue queue;
    int takenSinceRefill = 0;
};
