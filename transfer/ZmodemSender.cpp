// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ZmodemSender.h"

#include "text/Reasons.h"

#include <QDateTime>
#include <QFileInfo>

#include <cerrno>

using namespace Zmodem;

namespace {

// The most file bytes read into one subpacket; also the smallest spacing allowed between requests
// for a ZACK.
constexpr qint64 subpacketSize = 1024;
// 32 KiB (32768 bytes) between ZACK requests when the device's ZRINIT gave a buffer size of 0.
constexpr qint64 ackEveryWithoutBuffer = 32 << 10;

} // namespace

ZmodemSender::ZmodemSender(QStringList paths, Limits limits)
    : ZmodemSession(limits)
    , paths(std::move(paths))
{
}

void ZmodemSender::greet(qint64 now)
{
    // Starts the receiving program when the device is a shell.
    output += "rz\r";
    // Only this header goes through ask() and becomes the word repeated while waiting for a start;
    // the "rz\r" queued above goes out once.
    ask(encoder.hexHeader(Header::at(ZRQINIT, 0)), now);
}

void ZmodemSender::onFrame(const Frame &frame, qint64 now)
{
    // A damaged header counts as a fault but is not acted on; the check below then drops it. If
    // the fault ended the transfer, receive() skips the remaining frames.
    if (frame.kind == Frame::Kind::BadHeader)
        fault(now);
    if (frame.kind != Frame::Kind::Header)
        return;
    const Header &header = frame.header;
    switch (header.type) {
    case ZRINIT:
        receiverReady(header, now);
        break;
    case ZRPOS:
        // While a file is offered, ZRPOS is the answer to ZFILE and starts streaming with no fault
        // counted. In any other stage it asks for a resend, so it counts as a fault and rewinds
        // only if that fault did not end the transfer.
        if (stage == Stage::Offer || fault(now))
            streamFrom(header.position(), now);
        break;
    case ZSKIP:
        if (stage != Stage::Finish)
            fileSkipped(now);
        break;
    case ZACK:
        acknowledged(header.position(), now);
        break;
    case ZNAK:
        // ZNAK is ignored while data streams. Otherwise it counts as a fault and the last asked
        // word is repeated.
        if (stage != Stage::Stream && fault(now))
            ZmodemSession::retry(now);
        break;
    case ZFIN:
        if (stage == Stage::Finish) {
            // "OO" after the device's ZFIN ends the session normally. end() queues no cancel
            // sequence, so these bytes still go out.
            output += "OO";
            end(Verdict::Done, QString(), now);
        }
        break;
    case ZCAN:
    case ZABORT:
    case ZFERR:
        // Whatever was queued is dropped, and end() is used instead of fail(), so no cancel
        // sequence is sent back to a device that stopped on its own.
        output.clear();
        end(Verdict::Cancelled, TransferReasons::cancelledByDevice(), now);
        break;
    }
}

void ZmodemSender::retry(qint64 now)
{
    // When a wait times out during streaming, the sender goes back to the last confirmed byte and
    // resends everything after it, rather than repeating a word.
    if (stage == Stage::Stream)
        streamFrom(confirmed, now);
    else
        ZmodemSession::retry(now);
}

QString ZmodemSender::cutOff()
{
    // end() calls this while a file is open; the name is taken after close() and is reported with
    // the file's end.
    file.close();
    return file.fileName();
}

void ZmodemSender::fill(qint64 room, qint64 now)
{
    // The loop stops once the queued output reaches the line's room, the window is full, the stage
    // leaves Stream (the last subpacket moves it to Eof), or a failure ends the transfer.
    while (stage == Stage::Stream && output.size() < room && !windowFull() && running())
        sendSubpacket(now);
    // A wait for a ZACK starts only when the window fills and no wait is running. streamFrom() and
    // acknowledged() reset deadline to -1, so each full window starts one wait.
    if (stage == Stage::Stream && windowFull() && deadline < 0)
        expectReply(now);
}

// A second ZRINIT while a file is offered is the answer to the ZRQINIT
// after the device's own first one: the offer's answer is on its way.
void ZmodemSender::receiverReady(const Header &header, qint64 now)
{
    // After ZEOF, the device's ZRINIT means the whole file arrived.
    if (stage == Stage::Eof) {
        fileWhole(now);
        return;
    }
    if (stage != Stage::Start)
        return;
    // From here on, checkTime() treats timeouts as faults instead of repeating the greeting.
    markStarted();
    progressed();
    const quint8 abilities = header.zf0();
    crc32 = abilities & canCrc32;
    fullDuplex = (abilities & canFullDuplex) && (abilities & canOverlapIo);
    encoder.setEscapeControls(abilities & escapeControls);
    // The buffer size is little-endian in the first two header bytes: bytes 0x00 and 0x40 give
    // 16384.
    window = header.bytes[0] | header.bytes[1] << 8;
    // Window 16384 gives an ACK request every 4096 bytes; window 2048 gives max(1024, 512) = 1024;
    // window 0 gives 32768.
    ackEvery = window > 0 ? std::max(subpacketSize, window / 4) : ackEveryWithoutBuffer;
    offerNext(now);
}

void ZmodemSender::offerNext(qint64 now)
{
    // With an empty path list, this branch runs on the first ZRINIT and the session goes straight
    // to ZFIN.
    if (next == paths.size()) {
        stage = Stage::Finish;
        ask(encoder.hexHeader(Header::at(ZFIN, 0)), now);
        return;
    }
    // next advances before the open, so a file that fails to open is not tried again; the failure
    // ends the whole transfer.
    file.setFileName(paths.at(next++));
    if (!file.open(QIODevice::ReadOnly)) {
        fail(systemErrorReason(errno), now);
        return;
    }
    fileStarted(QFileInfo(file.fileName()).fileName(), file.fileName(), file.size(), now);
    stage = Stage::Offer;
    // The ZFILE header and its info subpacket are asked as one word, so a retry resends both.
    ask(encoder.binaryHeader(Header::withFlags(ZFILE, binaryFile), crc32)
            + encoder.subpacket(fileInfo(), ZCRCW, crc32),
        now);
}

// The name, then the size in decimal, the time in octal seconds and the
// mode in octal (a plain file, readable by all).
QByteArray ZmodemSender::fileInfo() const
{
    const QFileInfo info(file);
    const qint64 mtime = info.lastModified().toSecsSinceEpoch();
    // For example, a 1234-byte file with mtime 8 gives "name\0" "1234 10 100644\0".
    return info.fileName().toUtf8() + '\0' + QByteArray::number(file.size()) + ' '
        + QByteArray::number(mtime, 8) + " 100644" + '\0';
}

void ZmodemSender::streamFrom(qint64 position, qint64 now)
{
    // A ZRPOS with no file open, for example after the last file ended, does nothing.
    if (!inFile())
        return;
    // Subpackets queued but not yet taken are dropped; streaming restarts at the new position.
    output.clear();
    // A position past the end is clamped to the size. The next fill() then reads nothing, sends an
    // empty ZCRCE subpacket and asks ZEOF.
    position = std::clamp<qint64>(position, 0, file.size());
    if (!file.seek(position)) {
        fail(systemErrorReason(errno), now);
        return;
    }
    // The requested position counts as what the device holds. A rewind lowers the bytes counted in
    // progress, because confirm() adds the difference.
    sentTo = confirmed = position;
    confirm(position);
    // The next subpacket opens a fresh ZDATA frame whose header carries the new offset.
    frameOpen = false;
    stage = Stage::Stream;
    deadline = -1;
}

void ZmodemSender::acknowledged(qint64 position, qint64)
{
    // ACKs outside streaming, ACKs that repeat or go behind what is confirmed, and ACKs beyond
    // what was sent are ignored.
    if (stage != Stage::Stream || position <= confirmed || position > sentTo)
        return;
    confirmed = position;
    confirm(position);
    progressed();
    deadline = -1;
}

void ZmodemSender::fileWhole(qint64 now)
{
    // Every byte handed out counts as confirmed, because the device's ZRINIT after ZEOF vouches
    // for the whole file.
    confirmed = sentTo;
    confirm(sentTo);
    progressed();
    // fileEnded() clears the open-file flag, so a later end() does not report this file again.
    file.close();
    fileEnded(Verdict::Done, QString(), file.fileName(), now);
    offerNext(now);
}

void ZmodemSender::fileSkipped(qint64 now)
{
    // Subpackets of the skipped file still queued are dropped before the next offer.
    output.clear();
    file.close();
    fileEnded(Verdict::Cancelled, TransferReasons::skippedByDevice(), file.fileName(), now);
    offerNext(now);
}

bool ZmodemSender::windowFull() const
{
    // Example: window 4096, sentTo 10240 and confirmed 6144 make the window full. The second test
    // stops sending after a frame closed by ZCRCW or ZCRCE until the bytes in it are acknowledged,
    // whatever the window.
    const qint64 unconfirmed = sentTo - confirmed;
    return (window > 0 && unconfirmed >= window) || (!frameOpen && unconfirmed > 0);
}

void ZmodemSender::sendSubpacket(qint64 now)
{
    if (!frameOpen) {
        // A new frame's header carries sentTo, the offset its first data byte has in the file.
        output += encoder.binaryHeader(Header::at(ZDATA, sentTo), crc32);
        frameOpen = true;
    }
    const QByteArray data = file.read(subpacketSize);
    if (data.size() < 0 || file.error() != QFileDevice::NoError) {
        fail(systemErrorReason(errno), now);
        return;
    }
    const qint64 before = sentTo;
    sentTo += data.size();
    // An empty file reads 0 bytes and is already at its end, so it sends one empty ZCRCE subpacket
    // and then ZEOF at offset 0.
    const bool last = file.atEnd();
    // Subpackets normally continue the frame without a reply. Crossing a multiple of ackEvery asks
    // for a ZACK: with ackEvery 4096, going from 3072 to 4096 changes 0 to 1.
    End closing = ZCRCG;
    if (last)
        closing = ZCRCE;
    else if (sentTo / ackEvery != before / ackEvery)
        closing = fullDuplex ? ZCRCQ : ZCRCW;
    output += encoder.subpacket(data, closing, crc32);
    // ZCRCG and ZCRCQ keep the frame open. ZCRCW and ZCRCE close it, so the next subpacket needs a
    // new ZDATA header.
    frameOpen = closing == ZCRCG || closing == ZCRCQ;
    if (last) {
        // Eof ends fill()'s loop. ZEOF waits for the device's ZRINIT, which fileWhole() handles.
        stage = Stage::Eof;
        ask(encoder.binaryHeader(Header::at(ZEOF, sentTo), crc32), now);
    }
}
