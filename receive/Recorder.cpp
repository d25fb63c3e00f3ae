// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Recorder.h"

#include "text/Reasons.h"
#include "text/Windows1250.h"

#include <QDateTime>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>

namespace {

// A line without its line break waits this long after its first byte
// arrived and was handed over; with the poll's own delay it is in the file
// within a second of arriving.
constexpr qint64 lineWaitMs = 800;

} // namespace

// The entries, made on the writer's thread from what the window handed over.
class Recorder::Entries {
public:
    // Returns the C library's error, 0 when the event's entries are written.
    int write(LogFile &file, const Event &event);
    // The received line that waits for its break, if its first byte arrived
    // by then.
    int writeWaitingLine(LogFile &file, qint64 arrivedBy);

    std::atomic<qint64> written = 0;
    std::atomic<qint64> queued = 0; // bytes handed over, not yet made into entries

private:
    void make(const Event &event);
    void makeWaitingLine();
    int writeMade(LogFile &file);
    void entry(qint64 at, char kind, QByteArrayView text);
    void stamp(qint64 at);

    QByteArray made; // entries not yet written
    qint64 stampedSecond = -1; // the second whose stamp is at hand
    QByteArray secondStamp; // its date and time, up to the milliseconds
    QByteArray waitingLine; // the received line that has no line break yet
    qint64 waitingSince = 0; // when its first byte arrived
    bool lineBegun = false; // an entry of it is written already
};

Recorder::Recorder(const QString &path, QObject *parent)
    : QObject(parent)
    , filePath(path)
    , channel(FileWriter::shared(), path, LogFile::Readers::Owner, this,
          [this](int error) { stopped(error); })
    , entries(std::make_shared<Entries>())
{
    if (!channel.file().isOpen()) {
        failure = fileFailureReason(channel.file().openError());
        return;
    }
    sizeAtOpen = std::max<qint64>(0, channel.file().size());
}

// What has arrived, of a line without its break too, is written before the
// recording ends.
Recorder::~Recorder()
{
    finish();
}

QString Recorder::finish()
{
    channel.hand([entries = entries](LogFile &file) {
        return entries->writeWaitingLine(file, std::numeric_limits<qint64>::max());
    });
    channel.finish();
    const int error = channel.error();
    return error != 0 ? fileFailureReason(error) : QString();
}

bool Recorder::isBehind() const
{
    return entries->queued > backlogLimit;
}

qint64 Recorder::bytesInFile() const
{
    return sizeAtOpen + entries->written;
}

// The bytes are copied: the caller's may be a view of a buffer it reuses.
// A line left without its break is looked at again once it has waited long
// enough since it arrived, yet never sooner than that after it is handed
// over: a line stamped long ago, by a poll that fell behind, still gets the
// pieces handed right behind it.
void Recorder::received(const QByteArray &bytes, qint64 arrivedAt)
{
    if (bytes.isEmpty())
        return;
    handOver({'<', QByteArray(bytes.constData(), bytes.size()), arrivedAt});
    if (bytes.endsWith('\r'))
        return;
    const qint64 untilDue = arrivedAt + lineWaitMs - QDateTime::currentMSecsSinceEpoch();
    channel.handLater(std::chrono::milliseconds(std::max(untilDue, lineWaitMs)),
        [entries = entries](LogFile &file) {
            return entries->writeWaitingLine(
                file, QDateTime::currentMSecsSinceEpoch() - lineWaitMs);
        });
}

void Recorder::received(const ReceivedText &text, qsizetype from, qint64 arrivedAt)
{
    received(
        text.textBytes(from, text.size(), QByteArrayView(&ReceivedText::lineBreak, 1)), arrivedAt);
}

void Recorder::sent(const QByteArray &bytes, qint64 at)
{
    handOver({'>', bytes, at});
}

void Recorder::statusChanged(const QString &status, qint64 at)
{
    handOver({'*', Windows1250::encode(status), at});
}

void Recorder::note(const QString &text, qint64 at)
{
    handOver({'#', Windows1250::encode(text), at});
}

void Recorder::handOver(Event event)
{
    if (channel.isOver())
        return;
    entries->queued += event.bytes.size();
    channel.hand([entries = entries, event = std::move(event)](
                     LogFile &file) { return entries->write(file, event); });
}

// The writer gave the file up: the recording has stopped. A recording
// finished well has nothing to say.
void Recorder::stopped(int error)
{
    if (error == 0)
        return;
    const qint64 inFile = channel.file().size();
    emit failed(fileFailureReason(error), inFile >= 0 ? inFile : bytesInFile());
}

int Recorder::Entries::write(LogFile &file, const Event &event)
{
    make(event);
    queued -= event.bytes.size();
    return writeMade(file);
}

int Recorder::Entries::writeWaitingLine(LogFile &file, qint64 arrivedBy)
{
    if (waitingLine.isEmpty() || waitingSince > arrivedBy)
        return 0;
    makeWaitingLine();
    return writeMade(file);
}

// A send's lines are entries of their own; of received bytes, a whole line
// goes into its entry straight, and only a line still waiting for its break
// is kept. What arrived of that line goes before any other entry, as it may
// be what a reply or a script's step answers: a cause comes first.
void Recorder::Entries::make(const Event &event)
{
    if (event.kind != '<' && !waitingLine.isEmpty())
        makeWaitingLine();
    if (event.kind == '>') {
        qsizetype from = 0;
        for (qsizetype lineBreak; (lineBreak = event.bytes.indexOf("\r\n", from)) >= 0;
             from = lineBreak + 2)
            entry(event.at, '>', QByteArrayView(event.bytes).sliced(from, lineBreak - from));
        return entry(event.at, '>', QByteArrayView(event.bytes).sliced(from));
    }
    if (event.kind == '*' || event.kind == '#')
        return entry(event.at, event.kind, event.bytes);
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

// A write cut short still counts what reached the file.
int Recorder::Entries::writeMade(LogFile &file)
{
    const int error = file.write(made);
    written = file.bytesWritten();
    if (error == 0)
        made.clear();
    return error;
}

void Recorder::Entries::makeWaitingLine()
{
    entry(waitingSince, lineBegun ? '+' : '<', waitingLine);
    waitingLine.clear();
    lineBegun = true;
}

void Recorder::Entries::entry(qint64 at, char kind, QByteArrayView text)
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
void Recorder::Entries::stamp(qint64 at)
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
