// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's side of the port's commands, which PortControl carries out:
// the buttons that open and close the port and end the program, the close
// box, and DTR and RTS. The controller says the port's state in the status
// line, counts there what a command waits for, and leaves the check boxes
// unmarked as it drops the output lines; the plot's title, the mode string
// box and the reconnect watch hear it too. A command that closes the port
// cancels a file transfer first, so that the device hears it stop.
#include "Terminal.h"

#include "ModeBox.h"
#include "ReconnectWatch.h"
#include "Recording.h"
#include "Saves.h"
#include "Scripting.h"
#include "Sending.h"
#include "StatusLine.h"
#include "Transferring.h"
#include "port/PortControl.h"
#include "text/Reasons.h"
#include "line/SerialLine.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>

// What a file or paced send has not handed to the line yet is output still
// to go, which a closing port cuts.
void Terminal::setUpPort()
{
    port = new PortControl(
        line, [this] { return Text1->text(); }, this);
    port->heldOutput = [this] { return sending->remaining(); };
    port->cutHeldOutput = [this] { return sending->cut(); };
    connect(port, &PortControl::stateChanged, Text2, &StatusLine::setPortState);
    connect(port, &PortControl::waitStarted, this,
        [this](const QString &progress) { waitingMessage = Text2->showMessage(progress); });
    connect(port, &PortControl::waitGoesOn, this,
        [this](const QString &progress) { Text2->updateMessage(waitingMessage, progress); });
    connect(port, &PortControl::opened, Text1, &ModeBox::rememberOpened);
    connect(port, &PortControl::outputLineSet, this, &Terminal::showOutputLine);
    connect(port, &PortControl::stalled, this, &Terminal::showStall);
    connect(port, &PortControl::leaving, this, [this](PortControl::Command command) {
        if (command == PortControl::Command::Quit)
            quit();
        else
            unload();
    });
}

void Terminal::Command8_Click()
{
    reconnectWatch->stop();
    transferring->cancel();
    port->open();
}

// A script stops at once too, after the port closed if it closes now, so
// that where it stopped shows over the closed port's state.
void Terminal::Command9_Click()
{
    reconnectWatch->stop();
    transferring->cancel();
    port->close();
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
    transferring->cancel();
    scripting->stop();
    port->newParameters();
}

void Terminal::Command3_Click()
{
    transferring->cancel();
    port->quit();
}

// The window stays until the Unload steps have run.
void Terminal::closeEvent(QCloseEvent *event)
{
    handlingClose = true;
    if (!unloaded) {
        transferring->cancel();
        port->unload();
    }
    handlingClose = false;
    event->setAccepted(unloaded);
}

// The program ends saying so.
void Terminal::showStall(qint64 unsent)
{
    showMessageBox(this, QStringLiteral("Data neodeslána"),
        QStringLiteral("Zařízení 5 s nepřijalo žádná data; %1 B nebylo odesláno.")
            .arg(czechByteCount(unsent)));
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

// The steps both ways out take. The check boxes and the status line stay
// as they were.
void Terminal::releasePort()
{
    reconnectWatch->stop();
    scripting->stop();
    port->release();
}

// A lost device is watched for, with the lines as the operator had them;
// the status line's context menu turns the watch off.
void Terminal::setUpReconnect()
{
    reconnectWatch = new ReconnectWatch(
        line, [this] { return listPorts(); }, this);
    connect(port, &PortControl::opened, reconnectWatch, &ReconnectWatch::noteOpened);
    port->awaitedElsewhere = [this] { return reconnectWatch->awaitsOpen(); };
    connect(port, &PortControl::openSettledElsewhere, reconnectWatch, &ReconnectWatch::settle);
    connect(port, &PortControl::lost, this,
        [this] { reconnectWatch->watchFor(Check1->isChecked(), Check2->isChecked()); });
    connect(reconnectWatch, &ReconnectWatch::reopened, this, &Terminal::showReopened);
    Text2->addActions({recording->choice(), reconnectWatch->choice()});
}

// Opened again with DTR and RTS as the operator had them, under the mode
// string it was opened with, which names where the device came back.
void Terminal::showReopened(const QString &mode, bool dtr, bool rts)
{
    Text1->setText(mode);
    Check1->setChecked(dtr);
    Check2->setChecked(rts);
    port->noteReopened(mode);
}

// Unmarking a marked box runs its Click, which repeats the call with 0.
void Terminal::showOutputLine(bool isDtr, bool on)
{
    (isDtr ? Check1 : Check2)->setChecked(on);
}

void Terminal::Check1_Click()
{
    line.DTR(Check1->checkState() != Qt::Unchecked ? 1 : 0);
}

void Terminal::Check2_Click()
{
    line.RTS(Check2->checkState() != Qt::Unchecked ? 1 : 0);
}
