// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A script run in the window (ScriptRunner), started and stopped from the
// send box's menu ("Spustit skript…", "Zastavit skript").
//
// A script that cannot be read (ScriptFile: a device, a pipe, a file over
// 4 MiB) or does not parse is refused whole, in a message box with the
// reason (and the line), and nothing goes out. While one runs, the status
// line shows " : SKRIPT – řádek N" and what that step waits for; Escape,
// "Zastavit skript" or "ZAVŘÍT COM" stops it (" : SKRIPT ZASTAVEN na
// řádku N"). The DTR and RTS boxes follow its dtr and rts steps, the
// window's pace applies to sends the script does not pace itself, and a
// recording notes each step as a "#" entry with its time. What arrives
// goes into the receive box as always; the script hears it from the
// arrivals as the line reads it.
#pragma once

#include <QObject>

#include <functional>

class QAction;
class QShortcut;
class Arrivals;
class QWidget;
class Recording;
class ScriptRunner;
class SerialLine;
class StatusLine;

class Scripting : public QObject {
    Q_OBJECT

public:
    // The mode string the status line names the port by, as it is at each
    // message.
    Scripting(SerialLine &line, Arrivals &arrivals, StatusLine *status, Recording *recording,
        std::function<QString()> mode, QWidget *window);

    QList<QAction *> items() const;
    // Runs the script in that file, ending one under way.
    void start(const QString &path);
    // Stops a script under way, saying where.
    void stop();
    // Escape, which stops a script while one runs.
    QShortcut *stopKey() const { return escape; }
    bool isRunning() const;
    // On every tick: the status line's count of a paced send.
    void follow();

signals:
    // A dtr or rts step set that line.
    void outputLineSet(bool isDtr, bool on);
    // A send step handed these bytes to the line.
    void sent(const QByteArray &bytes);

private:
    void choose();
    void stepStarted(int line, const QString &source);
    void finished();
    QString progress() const;
    void note(const QString &text);

    SerialLine &line;
    Arrivals &arrivals;
    StatusLine *status;
    Recording *recording;
    std::function<QString()> mode;
    QWidget *window;
    QAction *startItem;
    QAction *stopItem;
    QShortcut *escape;
    ScriptRunner *runner = nullptr;
    int message = 0;
};
