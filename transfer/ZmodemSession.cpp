// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ZmodemSession.h"

#include "text/Reasons.h"

ZmodemSession::ZmodemSession(Limits limits)
    : limits(limits)
{
    // The protocol name reported in every status.
    progress.protocol = QStringLiteral("ZMODEM");
}

void ZmodemSession::receive(QByteArrayView bytes, qint64 now)
{
    // Once the transfer has ended, further input is ignored.
    if (!running())
        return;
    // The first call of either receive() or takeOutput() greets the device, only once.
    begin(now);
    for (const Zmodem::Frame &frame : decoder.feed(bytes)) {
        // An earlier frame in this batch may have ended the transfer.
        if (!running())
            return;
        // A cancel frame from the device ends the transfer without sending a cancel sequence back.
        if (frame.kind == Zmodem::Frame::Kind::Cancel) {
            output.clear();
            end(Verdict::Cancelled, TransferReasons::cancelledByDevice(), now);
            return;
        }
        onFrame(frame, now);
    }
}

QByteArray ZmodemSession::takeOutput(qint64 room, qint64 now)
{
    if (running()) {
        begin(now);
        // A timed-out wait may queue a retry before new data is filled in behind it.
        checkTime(now);
    }
    if (running())
        fill(room, now);
    // After the end, the queued output still drains, such as the cancel sequence. Room 100 with
    // 250 bytes queued returns 100 and keeps 150.
    const QByteArray piece = output.first(std::min<qint64>(room, output.size()));
    output.remove(0, piece.size());
    return piece;
}

qint64 ZmodemSession::nextDeadline() const
{
    if (running())
        return deadline;
    // After the end, 0 while output remains tells the caller to take it at once; -1 means nothing
    // more is due.
    return output.isEmpty() ? -1 : 0;
}

void ZmodemSession::cancel(qint64 now)
{
    if (running())
        endWithCancel(Verdict::Cancelled, QString(), now);
}

void ZmodemSession::lineLost(qint64 now)
{
    // silent is set before end(), so ask() and endWithCancel() queue nothing more.
    silent = true;
    output.clear();
    if (running())
        end(Verdict::Failed, lostPortReason(), now);
}

void ZmodemSession::retry(qint64)
{
    output += lastWord;
}

void ZmodemSession::fill(qint64, qint64)
{
}

void ZmodemSession::ask(const QByteArray &word, qint64 now)
{
    if (silent)
        return;
    output += word;
    lastWord = word;
    expectReply(now);
}

bool ZmodemSession::fault(qint64 now, bool timedOut)
{
    // With faultsInARow 10, faults 1 to 9 return true and the 10th fails the transfer.
    // progressed() resets the count.
    if (++faults < limits.faultsInARow)
        return true;
    fail(timedOut ? TransferReasons::noAnswer(limits.replyMs)
                  : TransferReasons::faultsInARow(faults),
        now);
    return false;
}

void ZmodemSession::fail(const QString &reason, qint64 now)
{
    endWithCancel(Verdict::Failed, reason, now);
}

void ZmodemSession::endWithCancel(Verdict verdict, const QString &reason, qint64 now)
{
    // The cancel sequence replaces anything still queued.
    output = silent ? QByteArray() : Zmodem::cancelSequence();
    end(verdict, reason, now);
}

void ZmodemSession::end(Verdict verdict, const QString &reason, qint64 now)
{
    // A file still open is settled by the subclass and reported with the transfer's verdict.
    if (fileOpen)
        fileEnded(verdict, reason, cutOff(), now);
    progress.verdict = verdict;
    progress.reason = reason;
    deadline = -1;
}

void ZmodemSession::fileStarted(const QString &name, const QString &path, qint64 size, qint64 now)
{
    fileOpen = true;
    filePath = path;
    progress.file = name;
    progress.fileSize = size;
    progress.fileDone = 0;
    ++progress.files;
    events.append(Event{Event::Kind::FileStarted, name, path, size, 0, Verdict::Running, {}, now});
}

void ZmodemSession::fileEnded(
    Verdict verdict, const QString &reason, const QString &path, qint64 now)
{
    fileOpen = false;
    events.append(Event{Event::Kind::FileEnded, progress.file, path, progress.fileSize,
        progress.fileDone, verdict, reason, now});
}

void ZmodemSession::confirm(qint64 fileDone)
{
    // bytesDone adds the change, so a smaller fileDone (a rewind) subtracts.
    progress.bytesDone += fileDone - progress.fileDone;
    progress.fileDone = fileDone;
}

void ZmodemSession::checkTime(qint64 now)
{
    if (deadline < 0 || now < deadline)
        return;
    // expectReply() runs before retry(), so a retry that asks again or clears the deadline has the
    // last word.
    if (started) {
        if (fault(now, true)) {
            expectReply(now);
            retry(now);
        }
        return;
    }
    if (now >= startBy) {
        fail(TransferReasons::notStarted(limits.startMs), now);
        return;
    }
    // Before the device has started, the greeting repeats, but no wait runs past startBy. With
    // replyMs 3000, startBy 10000 and now 8000, the deadline is 10000.
    output += lastWord;
    deadline = std::min(now + limits.replyMs, startBy);
}

void ZmodemSession::begin(qint64 now)
{
    if (begun)
        return;
    begun = true;
    // startBy is set before greet(), so the clamp below applies to the deadline the greeting's
    // ask() sets.
    startBy = now + limits.startMs;
    greet(now);
    deadline = std::min(deadline, startBy);
}
