// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Opening and closing the port, driving DTR and RTS, and ending the program.
// Each command does its steps whatever came before, and the status line
// tells what the operator last did; the open mode (empty while no port is
// open or a port on another machine still connects) names the port for the
// plot's title and for what counts as sent.
//
// Closing the port throws away what the line has not sent yet, so the
// commands that close it (open on an open port, close, new parameters,
// quit and the close box) first wait, with the window answering, until the
// device has taken every byte sent; the status line counts what remains.
// Pressing the same command again, or 5 s in which the device takes
// nothing, carries it out at once and the status line says how many bytes
// were not sent.
#include "Terminal.h"

#include "ModeBox.h"
#include "ReconnectWatch.h"
#include "Recording.h"
#include "Saves.h"
#include "Scripting.h"
#include "Sending.h"
#include "StatusLine.h"
#include "serial/Reasons.h"
#include "serial/SerialLine.h"
#include "serial/Windows1250.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QTimer>

#include <utility>

namespace {

const QString openedSuffix = QStringLiteral(" : OTEVŘEN");
const QString closedSuffix = QStringLiteral(" : ZAVŘEN");
const QString notOpenedSuffix = QStringLiteral(" : NEOTEVŘEN – ");
const QString lostSuffix = QStringLiteral(" : ZAVŘEN – ");
const QString connectingSuffix = QStringLiteral(" : PŘIPOJUJE SE");
const QString reconnectedSuffix = QStringLiteral(" : OTEVŘEN – znovu připojen");
const QString sendingSuffix = QStringLiteral(" : ODESÍLÁ SE – zbývá %1 B");

constexpr qint64 stallLimitMs = 5000;

// Said after the verdict when bytes were thrown away.
QString notSent(qint64 unsent)
{
    return unsent > 0 ? QStringLiteral(" – neodesláno %1 B").arg(czechByteCount(unsent))
                      : QString();
}

} // namespace

void Terminal::Command8_Click()
{
    reconnectWatch->stop();
    whenSent(PortAction::Open);
}

// A file or paced send under way stops at once; what it did not hand to
// the line counts as not sent. A script stops at once too, after the port
// closed if it closes now, so that where it stopped shows over the closed
// port's state.
void Terminal::Command9_Click()
{
    reconnectWatch->stop();
    notSentByStop += sending->cut();
    whenSent(PortAction::Close);
    scripting->stop();
}

void Terminal::openAtStart(const QString &mode)
{
    Text1->setText(mode);
    Command8_Click();
}

// New parameters closes the port; the operator then edits the mode string
// and opens again.
void Terminal::Command1_Click()
{
    reconnectWatch->stop();
    scripting->stop();
    whenSent(PortAction::NewParameters);
}

void Terminal::Command3_Click()
{
    whenSent(PortAction::Quit);
}

// The window stays until the Unload steps have run.
void Terminal::closeEvent(QCloseEvent *event)
{
    handlingClose = true;
    if (!unloaded)
        whenSent(PortAction::Unload);
    handlingClose = false;
    event->setAccepted(unloaded);
}

// Output still to go: what the line holds, and what a file or paced send
// has not handed to it yet.
qint64 Terminal::unsentOutput()
{
    return line.unsentBytes() + sending->remaining();
}

void Terminal::whenSent(PortAction action)
{
    const qint64 unsent = unsentOutput();
    if (unsent == 0 || action == waitingAction) {
        waitingAction = PortAction::None;
        carryOut(action, unsent);
        return;
    }
    waitingAction = action;
    unsentAtLastProgress = unsent;
    sinceProgress.start();
    waitingMessage = Text2->showMessage(Text1->text() + sendingSuffix.arg(czechByteCount(unsent)));
}

// On every tick while a command waits for the output to go out.
void Terminal::followWaitingAction()
{
    if (waitingAction == PortAction::None)
        return;
    const qint64 unsent = unsentOutput();
    if (unsent < unsentAtLastProgress) {
        unsentAtLastProgress = unsent;
        sinceProgress.restart();
    }
    if (unsent > 0 && sinceProgress.elapsed() < stallLimitMs) {
        Text2->updateMessage(
            waitingMessage, Text1->text() + sendingSuffix.arg(czechByteCount(unsent)));
        return;
    }
    const PortAction action = std::exchange(waitingAction, PortAction::None);
    if (unsent > 0 && (action == PortAction::Quit || action == PortAction::Unload)) {
        // The program ends saying so, once the tick is over.
        QMetaObject::invokeMethod(
            this,
            [this, action, unsent] {
                showMessageBox(this, QStringLiteral("Data neodeslána"),
                    QStringLiteral("Zařízení 5 s nepřijalo žádná data; %1 B nebylo odesláno.")
                        .arg(czechByteCount(unsent)));
                carryOut(action, unsent);
            },
            Qt::QueuedConnection);
        return;
    }
    carryOut(action, unsent);
}

void Terminal::carryOut(PortAction action, qint64 unsent)
{
    sending->cut();
    unsent += std::exchange(notSentByStop, 0);
    switch (action) {
    case PortAction::Open:
        openPort(unsent);
        break;
    case PortAction::Close:
    case PortAction::NewParameters:
        closePort(unsent);
        break;
    case PortAction::Quit:
        quit();
        break;
    case PortAction::Unload:
        unload();
        break;
    case PortAction::None:
        break;
    }
}

// A port on another machine says it is connecting and settles later;
// "ZAVŘÍT COM" meanwhile cancels it.
void Terminal::openPort(qint64 unsent)
{
    lineMode = Text1->text();
    const OpenOutcome outcome = line.OPENCOM(Windows1250::encode(lineMode));
    dropOutputLines();
    if (outcome.pending) {
        unsentBeforeOpen = unsent;
        showOpenMode(QString());
        Text2->setPortState(lineMode + connectingSuffix + notSent(unsent));
        return;
    }
    showOpenOutcome(outcome, unsent);
}

void Terminal::settleOpen(const OpenOutcome &outcome)
{
    if (reconnectWatch->awaitsOpen())
        return reconnectWatch->settle(outcome);
    showOpenOutcome(outcome, std::exchange(unsentBeforeOpen, 0));
}

void Terminal::showOpenOutcome(const OpenOutcome &outcome, qint64 unsent)
{
    if (outcome.opened) {
        Text1->rememberOpened(lineMode);
        reconnectWatch->noteOpened(lineMode);
    }
    showOpenMode(outcome.opened ? lineMode : QString());
    Text2->setPortState(lineMode
        + (outcome.opened ? openedSuffix : notOpenedSuffix + outcome.reason) + notSent(unsent));
}

// Such as settings the server left unconfirmed: the port works on.
void Terminal::showRemark(const QString &remark)
{
    Text2->setPortState(lineMode + openedSuffix + QStringLiteral(" – ") + remark);
}

void Terminal::closePort(qint64 unsent)
{
    dropOutputLines();
    line.CLOSECOM();
    showOpenMode(QString());
    Text2->setPortState(Text1->text() + closedSuffix + notSent(unsent));
}

// Ends the program once a save under way is on disk: the window is not
// closed, so the Unload steps do not run a second time.
void Terminal::quit()
{
    if (saves->busy())
        return saves->after([this] { quit(); });
    releasePort();
    QCoreApplication::exit(0);
}

// Once a save under way is on disk. Outside the close event (after a wait
// for the output or the save) the window closes itself.
void Terminal::unload()
{
    if (saves->busy())
        return saves->after([this] { unload(); });
    releasePort();
    unloaded = true;
    if (!handlingClose)
        close();
}

// The steps both ways out take: the lines dropped and the port closed. The
// check boxes and the status line stay as they were.
void Terminal::releasePort()
{
    reconnectWatch->stop();
    scripting->stop();
    line.DTR(0);
    line.RTS(0);
    line.CLOSECOM();
    showOpenMode(QString());
}

// The line closed a port it lost; the window says so, counting what did
// not go out (a file or paced send under way ends there), and shows the
// lines as they now are. A close that waited for the output has nothing
// left to do.
void Terminal::showPortLost(qint64 unsent)
{
    if (waitingAction == PortAction::Close || waitingAction == PortAction::NewParameters)
        waitingAction = PortAction::None;
    unsent += sending->cut() + std::exchange(notSentByStop, 0);
    scripting->stop();
    reconnectWatch->watchFor(Check1->isChecked(), Check2->isChecked());
    dropOutputLines();
    showOpenMode(QString());
    Text2->setPortState(Text1->text() + lostSuffix + line.lostReason() + notSent(unsent));
}

// A lost device is watched for; the status line's context menu turns the
// watch off.
void Terminal::setUpReconnect()
{
    reconnectWatch = new ReconnectWatch(
        line, [this] { return listPorts(); }, this);
    connect(reconnectWatch, &ReconnectWatch::reopened, this, &Terminal::showReopened);
    Text2->addActions({recording->choice(), reconnectWatch->choice()});
}

// Opened again with DTR and RTS as the operator had them, under the mode
// string it was opened with, which names where the device came back.
void Terminal::showReopened(const QString &mode, bool dtr, bool rts)
{
    lineMode = mode;
    Text1->setText(mode);
    Check1->setChecked(dtr);
    Check2->setChecked(rts);
    showOpenMode(mode);
    Text2->setPortState(mode + reconnectedSuffix);
}

// Unmarking a marked box runs its Click, which repeats the call with 0.
void Terminal::dropOutputLines()
{
    line.DTR(0);
    Check1->setChecked(false);
    line.RTS(0);
    Check2->setChecked(false);
}

void Terminal::Check1_Click()
{
    line.DTR(Check1->checkState() != Qt::Unchecked ? 1 : 0);
}

void Terminal::Check2_Click()
{
    line.RTS(Check2->checkState() != Qt::Unchecked ? 1 : 0);
}
