// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every 100 ms: move what the line has received into the receive box, then
// show the four input lines on the lamps.
#include "Terminal.h"

#include "Application.h"
#include "Recording.h"
#include "Scripting.h"
#include "Sending.h"
#include "port/PortControl.h"
#include "receive/ReceivedDocument.h"
#include "line/SerialLine.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::nanoseconds drainBudget = 40ms;
constexpr std::chrono::nanoseconds drainSlice = 10ms;

} // namespace

// Every tick drains what the line has received into the received document
// for at most drainBudget of its time: a device may talk faster than the
// window can show, and what a tick leaves waits in the line for the next
// one. The budget is spent in slices with the event loop between them, so
// the port goes on reading and a reply rule answers while a flood is
// drained, and the rest of each tick is left to the window. A recording
// whose writer lags far behind lets what arrives wait in the line for a
// tick, rather than pile up in memory: the line then holds the device
// back, and the arrivals hear nothing more meanwhile. A value that is no
// byte stops polling, and the program ends, saying why, once the tick is
// over.
void Terminal::Timer1_Timer()
{
    drainLeft = drainBudget;
    if (!drainSliceOfTick())
        return;
    showInputLines();
    port->follow(); // a port command waiting for the output to go out
    if (!port->isWaiting())
        sending->follow();
    recording->follow();
    scripting->follow();
}

// Answers false when the program ends.
bool Terminal::drainSliceOfTick()
{
    if (recording->isBehind())
        return true;
    QElapsedTimer draining;
    draining.start();
    const QString noByte = received->receive([this] { return ReceivedCode = line.READBYTE(); },
        [this] { return line.lastByteArrival(); },
        QDeadlineTimer(std::min(drainLeft, drainSlice), Qt::PreciseTimer));
    drainLeft -= std::chrono::nanoseconds(draining.nsecsElapsed());
    if (!noByte.isEmpty()) {
        Timer1->stop();
        endProgramAfterMessage(5, noByte);
        return false;
    }
    if (ReceivedCode != -1 && drainLeft > 0ns)
        drainRest->start();
    return true;
}

// Only exactly 1 marks a lamp.
void Terminal::showInputLines()
{
    Check3->setChecked(line.CTS() == 1);
    Check4->setChecked(line.DSR() == 1);
    Check5->setChecked(line.DCD() == 1);
    Check6->setChecked(line.RI() == 1);
}
