// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PortControl.h"

#include "Verdicts.h"
#include "text/Windows1250.h"

#include <utility>

namespace {

// How long the unsent count may stay without falling before a waiting command goes ahead anyway.
constexpr qint64 stallLimitMs = 5000;

bool leaves(PortControl::Command command)
{
    return command == PortControl::Command::Quit || command == PortControl::Command::Unload;
}

} // namespace

PortControl::PortControl(SerialLine &line, std::function<QString()> mode, QObject *parent)
    : QObject(parent)
    , line(line)
    , mode(std::move(mode))
{
    // The destructor clears these callbacks, so the line does not call into a destroyed control.
    line.portLost = [this](qint64 unsent) { lose(unsent); };
    line.openSettled = [this](const OpenOutcome &outcome) { settle(outcome); };
    line.remarked = [this](const QString &remark) {
        emit stateChanged(Verdicts::remarked(lineMode, remark), Verdict::Remarked);
    };
}

PortControl::~PortControl()
{
    line.portLost = nullptr;
    line.openSettled = nullptr;
    line.remarked = nullptr;
}

void PortControl::open()
{
    whenSent(Command::Open);
}

void PortControl::close()
{
    // Output held back (a file or paced send) is cut at once and counted for the verdict. Only
    // bytes already in the line are waited for.
    notSentByStop += cutHeldOutput();
    whenSent(Command::Close);
}

void PortControl::newParameters()
{
    whenSent(Command::NewParameters);
}

void PortControl::quit()
{
    whenSent(Command::Quit);
}

void PortControl::unload()
{
    whenSent(Command::Unload);
}

qint64 PortControl::unsentOutput() const
{
    return line.unsentBytes() + heldOutput();
}

void PortControl::whenSent(Command command)
{
    const qint64 unsent = unsentOutput();
    // Asking for the command that is already waiting carries it out at once. Any other command
    // replaces the one waiting.
    if (unsent == 0 || command == waiting) {
        waiting.reset();
        carryOut(command, unsent);
        return;
    }
    waiting = command;
    unsentAtLastProgress = unsent;
    lastProgressAt = clock();
    emit waitStarted(Verdicts::sending(mode(), unsent));
}

void PortControl::follow()
{
    if (!waiting)
        return;
    const qint64 unsent = unsentOutput();
    // Each fall in the unsent count restarts the stall clock. For example, with 90 bytes left at
    // 1000 ms and no change after, the wait ends at 6000 ms.
    if (unsent < unsentAtLastProgress) {
        unsentAtLastProgress = unsent;
        lastProgressAt = clock();
    }
    if (unsent > 0 && clock() - lastProgressAt < stallLimitMs) {
        emit waitGoesOn(Verdicts::sending(mode(), unsent));
        return;
    }
    // waiting is cleared before the command runs, so a later follow() does nothing more.
    const Command command = *std::exchange(waiting, std::nullopt);
    if (unsent > 0 && leaves(command)) {
        // The owner may say so in a way that waits for the operator: not
        // within the tick.
        QMetaObject::invokeMethod(
            this,
            [this, command, unsent] {
                // stalled is emitted before the command is carried out.
                emit stalled(unsent);
                carryOut(command, unsent);
            },
            Qt::QueuedConnection);
        return;
    }
    carryOut(command, unsent);
}

void PortControl::carryOut(Command command, qint64 unsent)
{
    // Held output is cut again, since more may have been queued while waiting. Bytes cut by
    // close() are added, and reset so they are reported once.
    cutHeldOutput();
    unsent += std::exchange(notSentByStop, 0);
    switch (command) {
    case Command::Open:
        openPort(unsent);
        break;
    case Command::Close:
    case Command::NewParameters:
        closePort(unsent);
        break;
    case Command::Quit:
    case Command::Unload:
        emit leaving(command, unsent);
        break;
    }
}

// A port on another machine says it is connecting and settles later; a
// close meanwhile cancels it.
void PortControl::openPort(qint64 unsent)
{
    // The mode used at open is kept in lineMode for later verdicts.
    lineMode = mode();
    const OpenOutcome outcome = line.OPENCOM(Windows1250::encode(lineMode));
    dropOutputLines();
    connecting = outcome.pending;
    if (outcome.pending) {
        // The unsent count waits for settle() to report it with the outcome.
        unsentBeforeOpen = unsent;
        setOpenMode(QString());
        emit stateChanged(
            Verdicts::connecting(lineMode) + Verdicts::notSentIfAny(unsent), Verdict::Connecting);
        return;
    }
    showOutcome(outcome, unsent);
}

void PortControl::settle(const OpenOutcome &outcome)
{
    // When awaitedElsewhere says so, the outcome is passed on and the connecting state is left as
    // it is.
    if (awaitedElsewhere && awaitedElsewhere()) {
        emit openSettledElsewhere(outcome);
        return;
    }
    connecting = false;
    showOutcome(outcome, std::exchange(unsentBeforeOpen, 0));
}

void PortControl::showOutcome(const OpenOutcome &outcome, qint64 unsent)
{
    if (outcome.opened)
        emit opened(lineMode);
    setOpenMode(outcome.opened ? lineMode : QString());
    const QString said = outcome.opened ? Verdicts::opened(lineMode)
                                        : Verdicts::notOpened(lineMode, outcome.reason);
    emit stateChanged(said + Verdicts::notSentIfAny(unsent),
        outcome.opened ? Verdict::Opened : Verdict::NotOpened);
}

void PortControl::closePort(qint64 unsent)
{
    dropOutputLines();
    line.CLOSECOM();
    connecting = false;
    setOpenMode(QString());
    emit stateChanged(Verdicts::closed(mode()) + Verdicts::notSentIfAny(unsent), Verdict::Closed);
}

void PortControl::release()
{
    // Both output lines are lowered and the port closed, with no signal or verdict emitted.
    line.DTR(0);
    line.RTS(0);
    line.CLOSECOM();
    connecting = false;
    setOpenMode(QString());
}

// What did not go out counts what a file or paced send held too. A close
// that waited for the output has nothing left to do.
void PortControl::lose(qint64 unsent)
{
    if (waiting == Command::Close || waiting == Command::NewParameters)
        waiting.reset();
    unsent += cutHeldOutput() + std::exchange(notSentByStop, 0);
    emit lost();
    dropOutputLines();
    setOpenMode(QString());
    emit stateChanged(
        Verdicts::lost(mode(), line.lostReason()) + Verdicts::notSentIfAny(unsent), Verdict::Lost);
}

void PortControl::noteReopened(const QString &mode)
{
    lineMode = mode;
    setOpenMode(mode);
    emit stateChanged(Verdicts::reopened(mode), Verdict::Reopened);
}

// A listener that shows a line may set it again, to the same 0.
void PortControl::dropOutputLines()
{
    line.DTR(0);
    // The first argument is true for DTR and false for RTS.
    emit outputLineSet(true, false);
    line.RTS(0);
    emit outputLineSet(false, false);
}

void PortControl::setOpenMode(const QString &mode)
{
    currentOpenMode = mode;
    emit openModeChanged(mode);
}
