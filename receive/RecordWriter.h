// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Appending one time-stamped record of both boxes to the log file, while
// the window goes on.
//
// A record is its head (the time and the headings in Windows-1250, and the
// send box's text as it would go out on the line), the received text as the box reads it, with
// each line break written as CR LF, and an empty line that sets it apart from the next. The
// window's thread reads the received bytes a slice at a time and hands the pieces to the program's
// file writer (FileWriter), which writes and syncs them on its thread, so neither a large box nor a
// slow disk holds the window; at most a few pieces of 512 KiB are in hand at once. The record is
// all or nothing: a failed write or sync takes back what this record wrote (LogFile), and so does a
// writer destroyed before it is done. The whole record is one batch under the file's advisory
// lock, kept until the record is taken back or the file closed, so that two programs saving into
// one file at once, or a save and a recording, never interleave their records: the writer's
// thread waits for another's record to be done, and the window never does.
#pragma once

#include "FileWriter.h"

#include <QByteArray>
#include <QObject>
#include <QTime>
#include <QTimer>

#include <functional>

class ReceivedText;

class RecordWriter : public QObject {
public:
    // Called on the window's thread when the record is written, with a
    // Czech message that says why not when it is not.
    using Finished = std::function<void(const QString &failureMessage)>;

    // The head of a record: its time of day and the send box's text, encoded
    // and with line breaks as CR LF already.
    static QByteArray head(QTime time, const QByteArray &sendText);

    // Writes head and the received bytes up to receivedEnd, as they are
    // then; the text must outlive the writer or stay unchanged until done.
    RecordWriter(const QString &fileName, const QByteArray &head, const ReceivedText &received,
        qsizetype receivedEnd, Finished finished, QObject *parent = nullptr);
    ~RecordWriter() override;

private:
    struct Failure {
        QString reason; // empty when the record is on disk
        qint64 leftBehind = 0; // bytes of a partial record that could not be taken back
    };

    void feed();
    QByteArray nextPiece();
    void feedAgain();
    bool hasRoom();
    void queue(QByteArray piece);
    void written(int error);
    void finish(const Failure &failure);
    QString failureMessage(const Failure &failure) const;

    const QString fileName;
    const ReceivedText &received;
    const qsizetype end;
    qsizetype next = 0;
    bool lastQueued = false;
    bool done = false;
    Finished finished;
    QTimer feeder;
    FileWriter::Channel channel;
};
