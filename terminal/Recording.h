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
// What arrives it hears from the arrivals, before scripts and reply rules
// do, so a line is in the file before whatever it caused.
#pragma once

#include <QObject>

class Arrivals;
class QAction;
class QWidget;
class Recorder;
class StatusLine;

class Recording : public QObject {
    Q_OBJECT

public:
    Recording(StatusLine *status, const Arrivals &arrivals, QWidget *window);

    QAction *choice() const { return item; }
    // Starts recording into that file, ending a recording under way.
    void start(const QString &path);
    void stop();

    // What was sent; what arrives it hears by itself.
    void sent(const QByteArray &bytes);
    // A note of the program's own, such as a script's step.
    void note(const QString &text);
    // Whether the file lags so far behind that what arrives should wait in
    // the line for a tick rather than pile up in memory.
    bool isBehind() const;
    // On every tick: the tooltip's size.
    void follow();

private:
    void choose(bool start);
    void failed(const QString &reason, qint64 bytesInFile);

    StatusLine *status;
    const Arrivals &arrivals;
    QWidget *window;
    QAction *item;
    Recorder *recorder = nullptr;
};
