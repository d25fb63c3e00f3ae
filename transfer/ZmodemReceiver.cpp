// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ZmodemReceiver.h"

#include "text/Reasons.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>

using namespace Zmodem;

namespace {

// unwritten goes to the disk once it reaches this size, or at any subpacket that does not end with
// ZCRCG.
constexpr qsizetype writeEvery = 64 << 10;
// No frame type has this value, so framing can use it to mean "none".
constexpr quint8 noFraming = 0xff;

QString offerRecordPath(const QString &part)
{
    return part + QStringLiteral(".offer");
}

// The size a part of this program's was offered with; -2 when the part is
// not this program's.
qint64 recordedSize(const QString &part)
{
    // A part that is a symbolic link is never treated as this program's own, even with a record
    // beside it. The record must hold one decimal number, with blanks allowed around it.
    QFile record(offerRecordPath(part));
    if (QFileInfo(part).isSymLink() || !record.open(QIODevice::ReadOnly))
        return -2;
    bool number = false;
    const qint64 size = record.readAll().trimmed().toLongLong(&number);
    return number ? size : -2;
}

// exists() follows links, so a dangling link would report false; isSymLink catches it, so no link
// is ever taken as free.
bool existsAtAll(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

ZmodemReceiver::ZmodemReceiver(ReceiveFolder folder, Limits limits)
    : ZmodemSession(limits)
    , folder(std::move(folder))
{
}

void ZmodemReceiver::greet(qint64 now)
{
    ask(readyHeader(), now);
}

QByteArray ZmodemReceiver::readyHeader()
{
    // Escaping of controls is not asked for, and the header's other bytes stay zero.
    return encoder.hexHeader(Header::withFlags(ZRINIT, canFullDuplex | canOverlapIo | canCrc32));
}

void ZmodemReceiver::onFrame(const Frame &frame, qint64 now)
{
    switch (frame.kind) {
    case Frame::Kind::Header:
        onHeader(frame.header, now);
        break;
    case Frame::Kind::Subpacket:
        onSubpacket(frame, now);
        break;
    case Frame::Kind::BadHeader:
    case Frame::Kind::BadSubpacket:
        onDamage(now);
        break;
    case Frame::Kind::Cancel:
        break;
    }
}

void ZmodemReceiver::onHeader(const Header &header, qint64 now)
{
    // The previous header's subpackets end here. Only ZSINIT, ZFILE and ZDATA set framing again,
    // so subpackets after any other header are ignored.
    framing = noFraming;
    switch (header.type) {
    case ZRQINIT:
        markStarted();
        if (stage == Stage::Offer)
            ask(readyHeader(), now);
        break;
    case ZSINIT:
        markStarted();
        framing = ZSINIT;
        break;
    case ZFILE:
        markStarted();
        // This is saved before offered() runs, because partFor reads it to decide on resuming.
        conversion = header.zf0();
        // Offered again while its data is awaited: the answer was lost.
        if (stage == Stage::Data)
            askFromHere(now);
        else
            framing = ZFILE;
        break;
    case ZDATA:
        dataAt(header.position(), now);
        break;
    case ZEOF:
        endOfFile(header.position(), now);
        break;
    case ZFIN:
        // ZFIN is answered with ZFIN at any stage. During Data the current file never reached its
        // end, so the session counts as cancelled.
        output += encoder.hexHeader(Header::at(ZFIN, 0));
        if (stage == Stage::Data)
            end(Verdict::Cancelled, TransferReasons::cancelledByDevice(), now);
        else
            end(Verdict::Done, QString(), now);
        break;
    case ZCAN:
    case ZABORT:
        end(Verdict::Cancelled, TransferReasons::cancelledByDevice(), now);
        break;
    }
}

void ZmodemReceiver::onSubpacket(const Frame &frame, qint64 now)
{
    // framing is read before it is cleared, so a subpacket that ends its frame still reaches its
    // header's handler. ZSINIT's data is not read; it is only acknowledged.
    const quint8 of = framing;
    if (frame.end == ZCRCE || frame.end == ZCRCW)
        framing = noFraming;
    if (of == ZSINIT) {
        output += encoder.hexHeader(Header::at(ZACK, 0));
        expectReply(now);
    } else if (of == ZFILE) {
        offered(frame.data, now);
    } else if (of == ZDATA) {
        takeData(frame, now);
    }
}

void ZmodemReceiver::onDamage(qint64 now)
{
    framing = noFraming;
    // Nothing is sent unless fault() returns true. During Data the request is ZRPOS from count;
    // otherwise it is ZNAK.
    if (!fault(now))
        return;
    if (stage == Stage::Data)
        askFromHere(now);
    else
        ask(encoder.hexHeader(Header::at(ZNAK, 0)), now);
}

void ZmodemReceiver::retry(qint64 now)
{
    // During Data, a wait that runs out repeats ZRPOS from the last good byte instead of the
    // session's own retry.
    if (stage == Stage::Data)
        askFromHere(now);
    else
        ZmodemSession::retry(now);
}

QString ZmodemReceiver::cutOff()
{
    // The part and its record are both kept, so the same offer can later resume from the confirmed
    // size.
    if (!unwritten.isEmpty())
        file.write(std::exchange(unwritten, {}));
    confirm(file.size());
    file.close();
    return file.fileName();
}

// The name, then fields apart by blanks: the size in decimal and the
// time in octal seconds; what follows them is not needed here.
void ZmodemReceiver::offered(const QByteArray &info, qint64 now)
{
    // With no NUL, the whole info is the name and the size stays unknown (-1). For "log.txt\0"
    // "300 17\0", the size is 300 and the time is octal 17, that is 15 s.
    const qsizetype nameEnd = info.indexOf('\0');
    name = ReceiveFolder::safeName(
        QString::fromUtf8(info.first(nameEnd < 0 ? info.size() : nameEnd)));
    const QList<QByteArray> fields
        = info.mid(nameEnd < 0 ? info.size() : nameEnd + 1).split('\0').value(0).split(' ');
    bool known = false;
    offeredSize = fields.value(0).toLongLong(&known);
    if (!known || offeredSize < 0)
        offeredSize = -1;
    // A time that fails to parse gives 0, which endOfFile treats as no time.
    offeredTime = fields.value(1).toLongLong(&known, 8);
    qint64 resumeFrom = 0;
    const QString part = partFor(resumeFrom);
    // Only the bytes still to come are checked. An unknown size skips this check, but writeOut
    // checks every piece anyway.
    if (offeredSize >= 0 && !folder.hasRoomFor(offeredSize - resumeFrom)) {
        fail(TransferReasons::diskFull(), now);
        return;
    }
    if (!openPart(part, resumeFrom, now))
        return;
    fileStarted(name, part, offeredSize, now);
    // count starts at the resume point, so the first ZRPOS asks for the data from the end of the
    // part.
    count = resumeFrom;
    confirm(resumeFrom);
    stage = Stage::Data;
    askFromHere(now);
}

QString ZmodemReceiver::partFor(qint64 &resumeFrom) const
{
    // Take an existing own part recorded and offered at 300000 bytes, holding 135168, under ZF0
    // resumeFile: resumeFrom becomes 135168. With any other recorded size, the same part is used
    // from 0, and openPart truncates it. A part that is not this program's own leads to a fresh
    // NAME.part path.
    const QString part = folder.partPath(name);
    resumeFrom = 0;
    if (!existsAtAll(part))
        return part;
    const qint64 recorded = recordedSize(part);
    if (recorded == -2)
        return folder.freshPath(name + QStringLiteral(".part"));
    const qint64 length = QFileInfo(part).size();
    if (conversion == resumeFile && offeredSize >= 0 && recorded == offeredSize
        && length <= offeredSize)
        resumeFrom = length;
    return part;
}

bool ZmodemReceiver::openPart(const QString &part, qint64 resumeFrom, qint64 now)
{
    file.setFileName(part);
    // Unbuffered writes go straight to the file, so the size confirmed after writeOut is what
    // QFile has passed on.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered
        | (resumeFrom > 0 ? QIODevice::Append : QIODevice::Truncate);
    QFile record(offerRecordPath(part));
    // The record is rewritten with the offered size, -1 when unknown, before any data arrives.
    if (!file.open(mode) || !record.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || record.write(QByteArray::number(offeredSize)) < 0) {
        fail(fileFailureReason(errno), now);
        return false;
    }
    return true;
}

void ZmodemReceiver::dataAt(qint64 position, qint64 now)
{
    // A ZDATA counts only during Data and exactly at count. Any other position there is a fault
    // that asks again from count.
    if (stage != Stage::Data)
        return;
    if (position == count) {
        framing = ZDATA;
        return;
    }
    if (fault(now))
        askFromHere(now);
}

void ZmodemReceiver::takeData(const Frame &frame, qint64 now)
{
    unwritten += frame.data;
    // count grows before the write. If writeOut fails it returns early, so no ZACK is sent.
    count += frame.data.size();
    progressed();
    expectReply(now);
    // ZCRCG means more is coming without a pause, so small pieces are gathered; any other end
    // writes out what has been gathered.
    if (frame.end != ZCRCG || unwritten.size() >= writeEvery) {
        if (!writeOut(now))
            return;
    }
    if (frame.end == ZCRCQ || frame.end == ZCRCW)
        output += encoder.hexHeader(Header::at(ZACK, count));
}

// A ZEOF short of what arrived is an old one; one beyond it means data
// was lost on the way.
void ZmodemReceiver::endOfFile(qint64 position, qint64 now)
{
    if (stage != Stage::Data || position < count)
        return;
    if (position > count) {
        if (fault(now))
            askFromHere(now);
        return;
    }
    if (!writeOut(now))
        return;
    // An unknown size (-1) never fails this check.
    if (count < offeredSize) {
        fail(TransferReasons::shorterThanOffered(), now);
        return;
    }
    file.close();
    // freshPath gives the whole file a name that does not land on another file.
    const QString whole = folder.freshPath(name);
    if (!QFile::rename(file.fileName(), whole)) {
        fail(fileFailureReason(errno), now);
        return;
    }
    // The record is found by the part's old name, which file still holds after the rename.
    QFile::remove(offerRecordPath(file.fileName()));
    QFile written(whole);
    // The file is opened to set its time, and Append keeps its contents.
    if (offeredTime > 0 && written.open(QIODevice::Append))
        written.setFileTime(
            QDateTime::fromSecsSinceEpoch(offeredTime), QFileDevice::FileModificationTime);
    fileEnded(Verdict::Done, QString(), whole, now);
    // Going back to Offer and sending ZRINIT readies the receiver for the sender's next file or
    // its ZFIN.
    stage = Stage::Offer;
    progressed();
    ask(readyHeader(), now);
}

bool ZmodemReceiver::writeOut(qint64 now)
{
    if (unwritten.isEmpty())
        return true;
    // On failure unwritten is dropped and the receive fails. errno is saved before anything else
    // runs. count is confirmed only once the bytes are on the disk.
    if (!folder.hasRoomFor(unwritten.size())) {
        unwritten.clear();
        fail(TransferReasons::diskFull(), now);
        return false;
    }
    if (file.write(unwritten) != unwritten.size()) {
        const int error = errno;
        unwritten.clear();
        fail(fileFailureReason(error), now);
        return false;
    }
    unwritten.clear();
    confirm(count);
    return true;
}

void ZmodemReceiver::askFromHere(qint64 now)
{
    // Subpackets the sender sent before it hears ZRPOS are skipped until its next header, both in
    // the decoder and by clearing framing.
    decoder.huntHeader();
    framing = noFraming;
    ask(encoder.hexHeader(Header::at(ZRPOS, count)), now);
}
