// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a script's steps on a serial line, on the event loop: nothing
// sleeps, every wait is a timer, and what arrives it hears from the
// arrivals as the line reads it.
//
// Steps that need no waiting run one after another at once; a step that
// waits (an expect, a wait, a break, a paced send) lets the event loop go
// on and the runner carries on when its time or its text has come. An
// expect looks at what arrived since the script started or since the
// previous match, over the last 64 KiB of it, read in the expect's code
// page. A pattern is matched within the engine's budget and only from
// where a match can still begin, so that no arrival holds the event loop
// for long; a pattern the engine gives up on fails the script, said as
// such, never taken for text that did not come. The host hears of each
// step as it starts (for its status line and its recording) and of the
// end once.
#pragma once

#include "Script.h"

#include <QObject>
#include <QTimer>

class Arrivals;
class Outgoing;
class SerialLine;

class ScriptRunner : public QObject {
    Q_OBJECT

public:
    enum class Ending {
        Done, // past the last step
        Exit, // an exit step
        TimedOut, // an expect ran out of time with nowhere to go
        TooCostly, // the engine gave up on an expect's pattern
        Stopped, // the host stopped it
    };

    ScriptRunner(SerialLine &line, Arrivals &arrivals, Script script, QObject *parent = nullptr);

    // The pace of sends that the script gives none for: milliseconds after
    // each byte, and more after a line's end.
    void setPace(int afterCharacterMs, int afterLineMs);
    void start();
    // Ends it where it is: a break under way is let go, a send under way
    // hands over no more.
    void stop();

    bool isRunning() const { return running; }
    // How it ended, once it has.
    Ending ending() const { return endedAs; }
    // The line of the step that runs, or that ended the script.
    int line() const;
    // In Czech, what the running step waits for; empty when it waits for
    // nothing.
    QString waitingFor() const;
    // What the running expect waits for, as written, and how long.
    QString awaited() const;
    QString timeout() const;
    // In Czech, why an expect failed the script, once it has.
    QString failure() const;
    // The exit step's code.
    int exitCode() const { return code; }
    // Bytes of a paced send not handed to the line yet.
    qint64 remaining() const;
    // What a paced send stopped with the script had not handed over.
    qint64 notSentByStop() const { return notSent; }

signals:
    void stepStarted(int line, const QString &source);
    void outputLineSet(bool isDtr, bool on);
    void marked(const QString &text);
    // What a send step sends, as a recording keeps it: a secret hidden.
    void sent(const QByteArray &bytes);
    void finished(ScriptRunner::Ending ending);

private:
    void heard();
    void runSteps();
    bool carryOut(const ScriptStep &step); // false: it waits
    void finish(Ending ending);
    void waitFor(int ms);
    void timeUp();
    enum class Look { Found, NotYet, TooCostly };
    Look lookForExpected();
    void settleExpect(Look look);
    void sendPaced(const QByteArray &bytes, std::pair<int, int> pace);

    SerialLine &serial;
    Arrivals &arrivals;
    const Script script;
    std::pair<int, int> hostPace{0, 0};
    bool running = false;
    bool waiting = false;
    qsizetype current = -1;
    qsizetype next = 0;
    int code = 0;
    QTimer stepTimer;
    // Among all that arrived, where an expect looks from: the start, or the
    // previous match's end.
    qint64 lookFrom = 0;
    QRegularExpression expected; // the running expect's pattern, within the budget
    qint64 settled = 0; // where that pattern can still begin to match
    Outgoing *paced; // a send step's bytes at its pace
    qint64 notSent = 0;
    Ending endedAs = Ending::Stopped;
};
