// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every 100 ms: move what the line has received into the receive box, then
// show the four input lines on the lamps.
#include "Terminal.h"

#include "Application.h"
#include "Recording.h"
#include "Sending.h"
#include "receive/ReceiveView.h"
#include "serial/SerialLine.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>

#include <array>
#include <utility>

namespace {

constexpr qint16 lineFeed = 10;
constexpr qint16 carriageReturn = 13;

// A device may talk faster than the window can show; what a tick leaves
// waits in the line for the next one, and the window keeps answering.
constexpr qint64 drainBudgetMs = 40;
constexpr int bytesBetweenClockReadings = 4096;

} // namespace

// A recording whose writer lags far behind lets what arrives wait in the
// serial line for a tick, rather than pile up in memory.
void Terminal::Timer1_Timer()
{
    if (!recording->isBehind())
        drainIntoReceiveBox();
    showInputLines();
    followWaitingAction(); // a port command waiting for the output to go out
    if (waitingAction == PortAction::None)
        sending->follow();
    recording->follow();
}

// Every byte goes into the box as it came; how LF reads is the box's. Values
// below -1 are neither shown nor end the drain; a value above 255 is no
// character: what came before it is shown, polling stops and the program
// ends, saying why, once the tick is over. The box takes the bytes a block
// at a time, at a cost that follows what arrived, not what the box already
// holds. A block goes with the time its first byte arrived, which is what
// the box and a recording keep of the lines that start in it: so the time
// is asked at a block's start and after each CR or LF, and a line that
// arrived later than the block's starts a new one.
void Terminal::drainIntoReceiveBox()
{
    std::array<char, 65536> block;
    qsizetype size = 0;
    qint64 blockArrival = 0;
    qsizetype reads = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        ReceivedCode = line.READBYTE();
        if (ReceivedCode > 255) {
            appendReceived(QByteArray::fromRawData(block.data(), size), blockArrival);
            Timer1->stop();
            endProgramAfterMessage(5,
                QStringLiteral("přijatá hodnota %1 není bajt, nelze ji zobrazit jako znak")
                    .arg(ReceivedCode));
            return;
        }
        if (ReceivedCode > -1) {
            if (size == qsizetype(block.size())) {
                appendReceived(QByteArray::fromRawData(block.data(), size), blockArrival);
                size = 0;
            }
            if (size == 0 || block[size - 1] == char(carriageReturn)
                || block[size - 1] == char(lineFeed)) {
                const qint64 arrival = line.lastByteArrival();
                if (size > 0 && arrival != blockArrival) {
                    appendReceived(QByteArray::fromRawData(block.data(), size), blockArrival);
                    size = 0;
                }
                blockArrival = arrival;
            }
            block[size++] = char(ReceivedCode);
        }
        if (++reads % bytesBetweenClockReadings == 0 && elapsed.elapsed() >= drainBudgetMs)
            break;
    } while (ReceivedCode != -1);
    appendReceived(QByteArray::fromRawData(block.data(), size), blockArrival);
}

// A recording keeps the lines as the box reads them.
void Terminal::appendReceived(const QByteArray &bytes, qint64 arrivedAt)
{
    const qsizetype from = Text5->received().size();
    Text5->append(bytes, arrivedAt);
    recording->received(Text5->received().textBytes(from, Text5->received().size(), "\r"), arrivedAt);
}

// Only exactly 1 marks a lamp.
void Terminal::showInputLines()
{
    Check3->setChecked(line.CTS() == 1);
    Check4->setChecked(line.DSR() == 1);
    Check5->setChecked(line.DCD() == 1);
    Check6->setChecked(line.RI() == 1);
}
