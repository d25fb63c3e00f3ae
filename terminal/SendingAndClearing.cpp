// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Sending the send box's whole text, and emptying the boxes.
#include "Terminal.h"

#include "receive/ReceiveView.h"
#include "receive/Recorder.h"
#include "serial/SerialLine.h"
#include "serial/Windows1250.h"

#include <QDateTime>
#include <QPlainTextEdit>

// Nothing is added and nothing echoed; the box keeps its text for another
// send. A recording notes each of its lines.
void Terminal::Command4_Click()
{
    const QByteArray text = Windows1250::encode(wholeText(Text4));
    line.SENDSTRING(text);
    if (recorder)
        recorder->sent(text, QDateTime::currentMSecsSinceEpoch());
}

void Terminal::Command6_Click()
{
    Text4->clear();
}

// A save under way reads the receive box, so emptying it waits for the save.
void Terminal::Command7_Click()
{
    afterSaves([this] { Text5->clear(); });
}

void Terminal::Command2_Click()
{
    afterSaves([this] {
        Text4->clear();
        Text5->clear();
    });
}
