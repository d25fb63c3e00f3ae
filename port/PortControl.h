// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The port's commands, below the window and the run without one: open,
// close, new parameters, quit and the window's close (unload), with the
// state they share. On Qt Core and the serial line; it touches no widget,
// and says what becomes of the port through signals, in the words of
// Verdicts.h.
//
// Closing the port throws away what the line has not sent yet, so each
// command first waits until the device has taken every byte sent, and
// what a file or paced send still holds; its owner ticks the wait with
// follow(). Pressing the same command again, or 5 s in which the device
// takes nothing, carries it out at once, and the verdict counts the bytes
// that were not sent. Quit and unload end with leaving(): the owner takes
// its last steps, and after a stall only once the tick is over.
//
// The controller owns the line's hooks for a lost port, a remark and a
// settled open. The mode string it opens and names the port by is read
// as it is at each command and each word; the open mode is the mode string
// of the port open now, empty while none is or one still connects.
#pragma once

#include "line/SerialLine.h"

#include <QDeadlineTimer>
#include <QObject>

#include <functional>
#include <optional>

class PortControl : public QObject {
    Q_OBJECT

public:
    enum class Command { Open, Close, NewParameters, Quit, Unload };
    Q_ENUM(Command)
    // What a state said tells of the port.
    enum class Verdict { Connecting, Opened, Remarked, Reopened, NotOpened, Closed, Lost };
    Q_ENUM(Verdict)

    PortControl(SerialLine &line, std::function<QString()> mode, QObject *parent = nullptr);
    ~PortControl() override;

    // Output not handed to the line yet, such as a file or paced send:
    // how much it holds, and ending it, giving what it held.
    std::function<qint64()> heldOutput = [] { return qint64(0); };
    std::function<qint64()> cutHeldOutput = [] { return qint64(0); };
    // The monotonic clock in milliseconds that the 5 s are measured on;
    // tests give their own.
    std::function<qint64()> clock = [] { return QDeadlineTimer::current().deadline(); };

    void open();
    // What a file or paced send holds is cut at once and counted as not
    // sent.
    void close();
    void newParameters();
    void quit();
    void unload();
    // On every tick while a command waits for the output to go out.
    void follow();
    bool isWaiting() const { return waiting.has_value(); }

    // Leaving's last steps: the output lines dropped and the port closed,
    // with nothing said.
    void release();
    // Closes the port at once, saying so with what was not sent.
    void closePort(qint64 unsent);
    // Someone else opened the port again under this mode string.
    void noteReopened(const QString &mode);

    QString openMode() const { return currentOpenMode; }
    bool isOpen() const { return !currentOpenMode.isEmpty(); }
    bool isConnecting() const { return connecting; }

    // Whether an open someone else began (the reconnect watch) waits to
    // settle: the line's next outcome is theirs, said by
    // openSettledElsewhere.
    std::function<bool()> awaitedElsewhere;

signals:
    // The port's state as the status line shows it.
    void stateChanged(const QString &state, PortControl::Verdict verdict);
    // A command waits for the output: what remains, when it starts and at
    // each tick after.
    void waitStarted(const QString &progress);
    void waitGoesOn(const QString &progress);
    // A command opened the port.
    void opened(const QString &mode);
    void openModeChanged(const QString &mode);
    // The line lost the port; said before the lines drop and the state
    // changes.
    void lost();
    // An output line set by the controller (it only ever drops them).
    void outputLineSet(bool isDtr, bool on);
    // Quit or unload found the device taking nothing for 5 s; it leaves
    // next.
    void stalled(qint64 unsent);
    // Quit or unload once the output went out: the owner's last steps.
    void leaving(PortControl::Command command, qint64 unsent);
    // An open someone else began (the reconnect watch) settled.
    void openSettledElsewhere(const OpenOutcome &outcome);

private:
    qint64 unsentOutput() const;
    void whenSent(Command command);
    void carryOut(Command command, qint64 unsent);
    void openPort(qint64 unsent);
    void settle(const OpenOutcome &outcome);
    void showOutcome(const OpenOutcome &outcome, qint64 unsent);
    void lose(qint64 unsent);
    void dropOutputLines();
    void setOpenMode(const QString &mode);

    SerialLine &line;
    std::function<QString()> mode;

    std::optional<Command> waiting;
    qint64 unsentAtLastProgress = 0;
    qint64 lastProgressAt = 0; // on the clock
    qint64 notSentByStop = 0; // what a close cut before it waited

    // The mode string of the port opened or connecting last, and what did
    // not go out before a connection under way.
    QString lineMode;
    bool connecting = false;
    qint64 unsentBeforeOpen = 0;
    QString currentOpenMode;
};
