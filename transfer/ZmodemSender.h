// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// ZMODEM's sending side: one or more files in one session.
//
// It asks the device to start ("rz" CR and ZRQINIT), offers each file with
// ZFILE (name, size, time) once the device's ZRINIT has said what it can
// take, and streams it from where the device's ZRPOS asks, read piece by
// piece as the line has room: 1024-byte subpackets with 32-bit CRCs when
// the device can check them. A device with a buffer size gets no more than
// that unacknowledged, and every quarter of it asks for a ZACK (ZCRCQ); one
// without gets a ZCRCQ every 32 KiB, so that the bytes confirmed keep up
// with the line. A device that cannot hear while it receives gets ZCRCW
// there instead, and the rest after its ZACK. A ZRPOS in the middle goes
// back to where the device asks, dropping what was not yet handed out.
// ZEOF closes a file, the device's next ZRINIT confirms it whole and a
// ZSKIP passes it over; after the last, ZFIN and "OO".
#pragma once

#include "ZmodemSession.h"

#include <QFile>
#include <QStringList>

class ZmodemSender : public ZmodemSession {
public:
    explicit ZmodemSender(QStringList paths, Limits limits = {});

private:
    enum class Stage { Start, Offer, Stream, Eof, Finish };

    void greet(qint64 now) override;
    void onFrame(const Zmodem::Frame &frame, qint64 now) override;
    void retry(qint64 now) override;
    QString cutOff() override;
    void fill(qint64 room, qint64 now) override;

    void receiverReady(const Zmodem::Header &header, qint64 now);
    void offerNext(qint64 now);
    QByteArray fileInfo() const;
    void streamFrom(qint64 position, qint64 now);
    void acknowledged(qint64 position, qint64 now);
    void fileWhole(qint64 now);
    void fileSkipped(qint64 now);
    bool windowFull() const;
    void sendSubpacket(qint64 now);

    QStringList paths;
    qsizetype next = 0;
    QFile file;
    Stage stage = Stage::Start;
    bool crc32 = false;
    bool fullDuplex = true;
    qint64 window = 0; // unacknowledged bytes the device takes; 0 for any
    qint64 ackEvery = 0;
    bool frameOpen = false; // a ZDATA frame goes on, so subpackets need no header
    qint64 sentTo = 0; // the file's bytes handed out
    qint64 confirmed = 0; // the file's bytes the device has said it holds
};
