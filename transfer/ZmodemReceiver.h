// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// ZMODEM's receiving side: as many files as the device sends in one
// session, into a receive folder.
//
// It says what it can take (ZRINIT: full duplex, overlapped disk writes,
// 32-bit CRCs, no buffer limit), takes each offered file under its safe
// name, never over another file, and asks for the data (ZRPOS). A bad
// subpacket, a ZDATA from the wrong place, or a wait that runs out asks
// again from the last good byte. Data goes to the disk in pieces of up to
// 64 KiB, and only what is on the disk counts as done; the disk keeps its
// spare 100 MiB or the receive fails.
//
// A file grows as NAME.part beside NAME.part.offer, which records the
// size offered and so marks the part as this program's own. Once whole
// (ZEOF at the size offered) the part is renamed to a fresh NAME, with the
// sender's time. A receive cut off leaves both; when the same name is
// offered again with the same size and the sender asks to resume (ZFILE's
// conversion ZCRESUM, as `sz -r` does), the data is asked from the end of
// the part. Other ZFILE options are not followed: a file always lands
// under a fresh name. A part of another size is this program's own to
// start over; a NAME.part that is not, is left alone.
#pragma once

#include "ReceiveFolder.h"
#include "ZmodemSession.h"

#include <QFile>

class ZmodemReceiver : public ZmodemSession {
public:
    explicit ZmodemReceiver(ReceiveFolder folder, Limits limits = {});

private:
    enum class Stage { Offer, Data };

    void greet(qint64 now) override;
    void onFrame(const Zmodem::Frame &frame, qint64 now) override;
    void retry(qint64 now) override;
    QString cutOff() override;

    void onHeader(const Zmodem::Header &header, qint64 now);
    void onSubpacket(const Zmodem::Frame &frame, qint64 now);
    void onDamage(qint64 now);
    void offered(const QByteArray &info, qint64 now);
    QString partFor(qint64 &resumeFrom) const;
    bool openPart(const QString &part, qint64 resumeFrom, qint64 now);
    void dataAt(qint64 position, qint64 now);
    void takeData(const Zmodem::Frame &frame, qint64 now);
    void endOfFile(qint64 position, qint64 now);
    bool writeOut(qint64 now);
    void askFromHere(qint64 now);
    QByteArray readyHeader();

    ReceiveFolder folder;
    Stage stage = Stage::Offer;
    quint8 framing = 0xff; // the header whose subpackets are being taken; 0xff none
    quint8 conversion = 0; // the offer's ZF0
    QString name; // the offer's safe name
    qint64 offeredSize = -1;
    qint64 offeredTime = 0;
    QFile file;
    qint64 count = 0; // the file's good bytes, on the disk or about to be
    QByteArray unwritten;
};
