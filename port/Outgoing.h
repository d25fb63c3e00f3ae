// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What goes out on the line beyond a plain send: a file, read as it goes
// out, and any send paced for a device that has no flow control, from the
// send box and from a script alike.
//
// Sends wait in order. Unpaced, a file is handed to SENDSTRING a piece at a
// time while the line has less than 64 KiB still to send, so a file of any
// size takes memory in proportion to that, not to itself. Paced, each byte
// is due a fixed time after the one before it, and more after a line's end;
// a timer hands over what is due, and after a late tick catches up at most
// a millisecond a byte, so the pace holds on average and no two bytes come
// closer than a millisecond less than the delay. Nothing sleeps.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <memory>

class QFile;
class SerialLine;

class Outgoing : public QObject {
    Q_OBJECT

public:
    Outgoing(SerialLine &line, QObject *parent);
    ~Outgoing() override;

    // Milliseconds after each byte, and more after each line's end (an LF,
    // or a CR without an LF after it; CR LF ends one line).
    void setPace(int afterCharacterMs, int afterLineMs);
    bool isPaced() const { return characterDelay > 0 || lineDelay > 0; }

    void sendBytes(const QByteArray &bytes);
    // Starts sending the file as it is; why not, when it cannot be read.
    QString sendFile(const QString &path);

    bool isSending() const { return !sends.empty(); }
    // Bytes not yet handed to the line.
    qint64 remaining() const;
    // How long the pace still holds after the last byte handed over, before
    // another may go.
    qint64 paceLeft() const
    {
        return isPaced() ? std::max<qint64>(0, nextDue - clock.elapsed()) : 0;
    }
    // Stops every send; gives the bytes that were not handed to the line.
    qint64 stop();

signals:
    void finished(); // every send handed to the line
    void failed(const QString &reason); // a file could not be read on

private:
    struct Send {
        QByteArray bytes; // what is read, handed over up to next
        qsizetype next = 0;
        std::unique_ptr<QFile> file; // read on as it goes, if a file
        qint64 fileLeft = 0; // bytes of the file not read yet
    };
    void feed();
    bool refill(Send &send);
    void start();

    SerialLine &line;
    int characterDelay = 0;
    int lineDelay = 0;
    std::deque<Send> sends;
    QTimer ticks;
    QElapsedTimer clock;
    qint64 nextDue = 0; // on the clock, when the next paced byte is due
};
