// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Outgoing.h"

#include "line/SerialLine.h"
#include "text/Reasons.h"

#include <QFile>

#include <cerrno>

namespace {

constexpr qint64 queuedAtMost = 64 * 1024; // in the line, while a file goes
constexpr qint64 pieceSize = 16 * 1024;

} // namespace

Outgoing::Outgoing(SerialLine &line, QObject *parent)
    : QObject(parent)
    , line(line)
{
    // Paced ticks run every 1 ms and unpaced ones every 10 ms, so a precise timer keeps the pace.
    ticks.setTimerType(Qt::PreciseTimer);
    connect(&ticks, &QTimer::timeout, this, &Outgoing::feed);
}

Outgoing::~Outgoing() = default;

void Outgoing::setPace(int afterCharacterMs, int afterLineMs)
{
    characterDelay = afterCharacterMs;
    lineDelay = afterLineMs;
}

void Outgoing::sendBytes(const QByteArray &bytes)
{
    Send send;
    send.bytes = bytes;
    sends.push_back(std::move(send));
    start();
}

QString Outgoing::sendFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    // errno is cleared first so a stale value is not reported. ENOENT stands in when open sets
    // none.
    errno = 0;
    if (!file->open(QIODevice::ReadOnly))
        return fileFailureReason(errno != 0 ? errno : ENOENT);
    Send send;
    send.fileLeft = file->size();
    send.file = std::move(file);
    sends.push_back(std::move(send));
    start();
    return QString();
}

void Outgoing::start()
{
    // A running timer means sends are in progress, and the new send just waits its turn.
    if (ticks.isActive())
        return;
    clock.start();
    // nextDue 0 makes the first paced byte due at once.
    nextDue = 0;
    ticks.start(isPaced() ? 1 : 10);
    feed();
}

qint64 Outgoing::remaining() const
{
    qint64 left = 0;
    for (const Send &send : sends)
        left += send.bytes.size() - send.next + send.fileLeft;
    return left;
}

qint64 Outgoing::stop()
{
    // The count is taken before the sends are cleared.
    const qint64 left = remaining();
    sends.clear();
    ticks.stop();
    return left;
}

// False when the file could not be read on: the sends stop, and say why.
bool Outgoing::refill(Send &send)
{
    // The file is read only once its current piece is handed over, at most 16 KiB at a time. An
    // empty read while bytes remain stops every send and reports why.
    if (send.next < send.bytes.size() || send.fileLeft == 0)
        return true;
    errno = 0;
    send.next = 0;
    send.bytes = send.file->read(std::min(pieceSize, send.fileLeft));
    if (send.bytes.isEmpty()) {
        const QString reason = fileFailureReason(errno != 0 ? errno : EIO);
        stop();
        emit failed(reason);
        return false;
    }
    send.fileLeft -= send.bytes.size();
    return true;
}

// Unpaced, as much as keeps the line busy; paced, the bytes that are due.
void Outgoing::feed()
{
    QByteArray handed;
    const qint64 now = clock.elapsed();
    while (!sends.empty()) {
        Send &send = sends.front();
        if (!refill(send))
            return;
        if (send.next == send.bytes.size()) {
            sends.pop_front();
            continue;
        }
        if (!isPaced()) {
            // The rest of the current piece goes at once, so the line can go past 64 KiB by up to
            // one piece. For example, 60 KiB unsent plus a 16 KiB piece makes 76 KiB.
            if (line.unsentBytes() + handed.size() >= queuedAtMost)
                break;
            handed += QByteArrayView(send.bytes).sliced(send.next);
            send.next = send.bytes.size();
            continue;
        }
        if (nextDue > now)
            break;
        const char byte = send.bytes[send.next++];
        handed += byte;
        const bool endsLine = byte == '\n'
            || (byte == '\r' && (send.next == send.bytes.size() || send.bytes[send.next] != '\n'));
        const int delay = characterDelay + (endsLine ? lineDelay : 0);
        // On time, nextDue 100 at now 100 with a 10 ms delay gives max(110, 109) = 110. Late, at
        // now 150, it gives 159: the next byte comes 9 ms later, catching up 1 ms a byte.
        nextDue = std::max(nextDue + delay, now + delay - 1);
    }
    if (!handed.isEmpty())
        line.SENDSTRING(handed);
    // A port lost while it took them has stopped every send meanwhile.
    if (sends.empty() && ticks.isActive()) {
        // finished is emitted only while the timer runs, so a stop() inside SENDSTRING emits none.
        ticks.stop();
        emit finished();
    }
}
