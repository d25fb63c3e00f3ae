// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A recording of what goes on at the port into a file of the operator's
// choice (Recorder): the item "Průběžný záznam…", in the status line's and
// the receive box's menus, starts it and stops it, and so may the command
// line. It notes what the status line says, what is sent and what arrives.
// While it runs, the status line's tooltip names the file and its size. If
// the file cannot be written, the recording stops and the status line and
// a message box say why; the box and the port go on as before.
//
// Scripts and reply rules hear what the line reads at once, the received
// document takes it at its next poll: an entry that comes meanwhile, such
// as a reply, waits (with its own time) until the document has taken what
// the line had read before it, so that in the file a cause comes first.
#pragma once

#include <QObject>

#include <deque>
#include <functional>

class QAction;
class QWidget;
class ReceivedDocument;
class Recorder;
class StatusLine;

class Recording : public QObject {
    Q_OBJECT

public:
    Recording(StatusLine *status, const ReceivedDocument &received, QWidget *window);

    QAction *choice() const { return item; }
    // Starts recording into that file, ending a recording under way.
    void start(const QString &path);
    void stop();

    // What was sent; what arrives it takes from the received document.
    void sent(const QByteArray &bytes);
    // A note of the program's own, such as a script's step.
    void note(const QString &text);
    // Bytes the line read, heard at once by scripts and reply rules.
    void heard(qsizetype count);
    // The line has nothing more: the document took all that was heard, or
    // a port closed meanwhile dropped it.
    void caughtUp();
    // Whether the file lags so far behind that what arrives should wait in
    // the line for a tick rather than pile up in memory.
    bool isBehind() const;
    // On every tick: the tooltip's size.
    void follow();

private:
    void choose(bool start);
    void failed(const QString &reason, qint64 bytesInFile);
    void arrived(qsizetype from, qint64 arrivedAt);
    void record(std::function<void()> entry);
    void release(qint64 taken);

    StatusLine *status;
    const ReceivedDocument &received;
    QWidget *window;
    QAction *item;
    Recorder *recorder = nullptr;
    // Bytes ever heard from the line and ever taken by the document.
    qint64 heardBytes = 0;
    qint64 takenBytes = 0;
    struct HeldEntry {
        qint64 heardBefore;
        std::function<void()> write;
    };
    std::deque<HeldEntry> held;
};
