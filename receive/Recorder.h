// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A recording of what goes on at the port, written to a file as it happens,
// for as long as the operator wants: days, at flat memory.
//
// One line per event, ended by CR LF, stamped with the local date and time
// to the millisecond; the stamps, marks and status lines are Windows-1250,
// and sent and received lines are the bytes of the line, in whatever code
// page the device speaks:
//
//   2026-12-13 05:17:45.900 * /dev/ttyUSB0:115200,N,8,1 : OTEVŘEN
//   2026-12-13 05:17:46.123 < a received line
//   2026-12-13 05:17:47.000 > a line the operator sent
//
// "*" is a change of the status line, "#" a note (a script's step), ">" a
// line of a send, "<" a received line, with the time its first byte arrived
// and its bytes as the receive box keeps them (the box's CR ends it; every
// other byte as it came). A line with no line break yet is written after a
// second with what it has, or before any other entry comes, and what
// follows of it comes later in entries marked "+", each with its own time,
// so a reader joins them; nothing that arrived waits longer than a second,
// nor goes after what came later. The file is appended to, never cut.
// The window only hands over what happened; the program's file writer
// (FileWriter) makes the entries on its thread, writes each handover as a
// batch under the file's advisory lock, so that a record saved into the
// same file meanwhile stays whole, and syncs the file within a second, so
// neither a flood of lines nor a slow disk holds the window, and a power
// cut costs at most that second. When the file cannot be written (a full
// disk, its folder removed), the recording stops and says why and how many
// bytes the file holds.
#pragma once

#include "FileWriter.h"
#include "ReceivedText.h"

#include <QObject>

#include <memory>

class Recorder : public QObject {
    Q_OBJECT

public:
    // Opens the file for appending, creating it; openFailure() says why not.
    explicit Recorder(const QString &path, QObject *parent = nullptr);
    // Ends the recording as finish() does.
    ~Recorder() override;

    QString path() const { return filePath; }
    // Whether the writer lags so far behind (a disk slower than the line)
    // that what comes should wait where it is, in the serial line, rather
    // than pile up in memory.
    bool isBehind() const;
    QString openFailure() const { return failure; }
    qint64 bytesInFile() const;

    // Bytes the receive box took, as it keeps them, arrived at that time
    // (milliseconds since the epoch).
    void received(const QByteArray &bytes, qint64 arrivedAt);
    // What the text holds from offset from on, as the receive box reads it
    // (its line breaks as CR), arrived at that time: the window's recording
    // and a run without a window read what arrives by this one rule.
    void received(const ReceivedText &text, qsizetype from, qint64 arrivedAt);
    // A send as it went out, its lines separated by CR LF.
    void sent(const QByteArray &bytes, qint64 at);
    void statusChanged(const QString &status, qint64 at);
    // A note of the program's own, such as a script's step.
    void note(const QString &text, qint64 at);
    // Ends the recording: what was handed over is in the file when this
    // returns, unless another holds the file's lock (then the writer
    // finishes it later). Gives why the file could not take it all, empty
    // when it did.
    QString finish();

signals:
    // The recording stopped: why, and how many bytes the file holds.
    void failed(const QString &reason, qint64 bytesInFile);

private:
    // What the window hands over, in order.
    struct Event {
        char kind; // '<' received, '>' sent, '*' status, '#' note
        QByteArray bytes;
        qint64 at;
    };
    class Entries;
    void handOver(Event event);
    void stopped(int error);

    const QString filePath;
    FileWriter::Channel channel;
    QString failure;
    qint64 sizeAtOpen = 0;
    static constexpr qint64 backlogLimit = 8 << 20;
    // The writer's, and kept by it after the recorder has gone until all is
    // written.
    const std::shared_ptr<Entries> entries;
};
