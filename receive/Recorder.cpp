// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Recorder.h"

#include "serial/Reasons.h"
#include "serial/Windows1250.h"

#include <QDateTime>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// A line without its line break waits at most this long after its first
// byte arrived; with the poll's own delay it is in the file within a
// second of arriving.
constexpr qint64 lineWaitMs = 800;
constexpr std::chrono::milliseconds lineCheckInterval{50};
constexpr std::chrono::seconds syncInterval{1};
// Entries are written in pieces of about this size, so a backlog never
// takes more memory than its events hold.
constexpr qsizetype writeSize = 256 * 1024;

} // namespace

Recorder::Recorder(const QString &path, QObject *parent)
    : QObject(parent)
    , filePath(path)
    , file(path)
{
    if (!file.isOpen()) {
        failure = fileFailureReason(file.openError());
        return;
    }
    sizeAtOpen = std::max<qint64>(0, file.size());
    writer = std::thread([this] { writeEntries(); });
}

// What has arrived, of a line without its break too, is written before the
// recording ends.
Recorder::~Recorder()
{
    if (!writer.joinable())
        return;
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    writer.join();
}

// The bytes are copied: the caller's may be a view of a buffer it reuses.
void Recorder::received(const QByteArray &bytes, qint64 arrivedAt)
{
    if (!bytes.isEmpty())
        handOver({'<', QByteArray(bytes.constData(), bytes.size()), arrivedAt});
}

void Recorder::sent(const QByteArray &bytes, qint64 at)
{
    handOver({'>', bytes, at});
}

void Recorder::statusChanged(const QString &status, qint64 at)
{
    handOver({'*', Windows1250::encode(status), at});
}

void Recorder::handOver(Event event)
{
    if (!writer.joinable())
        return;
    {
        const std::lock_guard lock(mutex);
        if (stopped)
            return;
        queued += event.bytes.size();
        events.push_back(std::move(event));
    }
    wake.notify_one();
}

// On the writer's thread: makes and writes entries as events come, writes
// a line that waits too long for its break, and once a second makes sure
// the file is still where it was and syncs it.
void Recorder::writeEntries()
{
    auto lastSync = std::chrono::steady_clock::now();
    qint64 writtenAtSync = 0;
    bool unsynced = false;
    for (;;) {
        std::deque<Event> taken;
        bool ending = false;
        {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, waitingLine.isEmpty() ? syncInterval : lineCheckInterval,
                [this] { return stopping || !events.empty(); });
            taken.swap(events);
            ending = stopping;
        }
        for (const Event &event : taken) {
            make(event);
            queued -= event.bytes.size();
            if (made.size() >= writeSize && !writeMade())
                return;
        }
        if (!waitingLine.isEmpty()
            && (ending || QDateTime::currentMSecsSinceEpoch() - waitingSince >= lineWaitMs))
            makeWaitingLine();
        if (!made.isEmpty() && !writeMade())
            return;
        unsynced |= written != writtenAtSync;
        if (unsynced && (ending || std::chrono::steady_clock::now() - lastSync >= syncInterval)) {
            if (!file.isStillNamed(filePath))
                return stopWith(ENOENT);
            if (const int error = file.sync(); error != 0)
                return stopWith(error);
            lastSync = std::chrono::steady_clock::now();
            writtenAtSync = written;
            unsynced = false;
        }
        if (ending)
            return;
    }
}

// A send's lines are entries of their own; of received bytes, a whole line
// goes into its entry straight, and only a line still waiting for its break
// is kept.
void Recorder::make(const Event &event)
{
    if (event.kind == '>') {
        qsizetype from = 0;
        for (qsizetype lineBreak; (lineBreak = event.bytes.indexOf("\r\n", from)) >= 0;
             from = lineBreak + 2)
            entry(event.at, '>', QByteArrayView(event.bytes).sliced(from, lineBreak - from));
        return entry(event.at, '>', QByteArrayView(event.bytes).sliced(from));
    }
    if (event.kind == '*')
        return entry(event.at, '*', event.bytes);
    const char *from = event.bytes.constData();
    const char *end = from + event.bytes.size();
    while (from < end) {
        const auto *lineBreak
            = static_cast<const char *>(std::memchr(from, '\r', size_t(end - from)));
        if (!lineBreak) {
            if (waitingLine.isEmpty())
                waitingSince = event.at;
            waitingLine.append(from, end - from);
            break;
        }
        if (waitingLine.isEmpty()) {
            if (lineBreak > from || !lineBegun)
                entry(event.at, lineBegun ? '+' : '<', QByteArrayView(from, lineBreak - from));
        } else {
            waitingLine.append(from, lineBreak - from);
            entry(waitingSince, lineBegun ? '+' : '<', waitingLine);
            waitingLine.clear();
        }
        lineBegun = false;
        from = lineBreak + 1;
    }
}

// False when the file took no more: the recording has stopped.
bool Recorder::writeMade()
{
    if (const int error = file.write(made); error != 0) {
        stopWith(error);
        return false;
    }
    written += made.size();
    made.clear();
    return true;
}

void Recorder::makeWaitingLine()
{
    entry(waitingSince, lineBegun ? '+' : '<', waitingLine);
    waitingLine.clear();
    lineBegun = true;
}

void Recorder::entry(qint64 at, char kind, QByteArrayView text)
{
    stamp(at);
    made += ' ';
    made += kind;
    made += ' ';
    made += text;
    made += "\r\n";
}

// Lines come by the thousand in a flood, mostly within one second: the
// date and time of that second are made once.
void Recorder::stamp(qint64 at)
{
    const qint64 second = at >= 0 ? at / 1000 : (at - 999) / 1000;
    if (second != stampedSecond) {
        stampedSecond = second;
        secondStamp = QDateTime::fromMSecsSinceEpoch(second * 1000)
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss."))
                          .toLatin1();
    }
    const int milliseconds = int(at - second * 1000);
    made += secondStamp;
    made += char('0' + milliseconds / 100);
    made += char('0' + milliseconds / 10 % 10);
    made += char('0' + milliseconds % 10);
}

void Recorder::stopWith(int error)
{
    {
        const std::lock_guard lock(mutex);
        stopped = true;
        events.clear();
    }
    const QString reason = fileFailureReason(error);
    const qint64 inFile = file.size() >= 0 ? file.size() : bytesInFile();
    QMetaObject::invokeMethod(
        this, [this, reason, inFile] { emit failed(reason, inFile); }, Qt::QueuedConnection);
}
