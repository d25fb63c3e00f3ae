// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every 100 ms: move what the line has received into the receive box, then
// show the four input lines on the lamps.
#include "Terminal.h"

#include "Application.h"
#include "Recording.h"
#include "Scripting.h"
#include "Sending.h"
#include "Transferring.h"
#include "line/SerialLine.h"
#include "port/PortControl.h"
#include "receive/ReceivedDocument.h"

#include <QCheckBox>
#include <QTimer>

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::nanoseconds drainSlice = 5ms;
constexpr std::chrono::milliseconds floodPause = 10ms;

} // namespace

// Every tick drains what the line has received into the received document,
// and goes on while bytes keep waiting: a flood is taken as fast as it
// comes, in slices with the event loop between them, so that the window
// paints, keys and screen readers are answered, the port goes on reading
// and a reply rule answers while it is drained. A recording
// whose writer lags far behind lets what arrives wait in the line for a
// tick, rather than pile up in memory: the line then holds the device
// back, and the arrivals hear nothing more meanwhile. A value that is no
// byte stops polling, and the program ends, saying why, once the tick is
// over.
void Terminal::Timer1_Timer()
{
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
    const qsizetype before = received->size();
    const QString noByte = received->receive(
        [this](char *into, qsizetype room) { return transferring->takeText(into, room); },
        QDeadlineTimer(drainSlice, Qt::PreciseTimer), ReceivedCode);
    if (!noByte.isEmpty()) {
        Timer1->stop();
        endProgramAfterMessage(5, noByte);
        return false;
    }
    // A slice that emptied the line while a flood goes on comes back once
    // the port has read a while more, rather than at every turn of the
    // event loop with a repaint for each few bytes; a slice that finds
    // nothing lets the drain rest until the tick.
    if (ReceivedCode != -1)
        drainRest->start(0);
    else if (received->size() > before)
        drainRest->start(floodPause);
    return true;
}

// Only exactly 1 marks a lamp. A lamp that shows its line already is left
// as it is: the idle window's ticks cost that much less.
void Terminal::showInputLines()
{
    const auto show = [](QCheckBox *lamp, qint16 level) {
        if (lamp->isChecked() != (level == 1))
            lamp->setChecked(level == 1);
    };
    show(Check3, line.CTS());
    show(Check4, line.DSR());
    show(Check5, line.DCD());
    show(Check6, line.RI());
}
