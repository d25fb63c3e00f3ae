// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The send button, which Sending carries out, and emptying the boxes.
#include "Terminal.h"

#include "ModeBox.h"
#include "Recording.h"
#include "Saves.h"
#include "Scripting.h"
#include "SendBox.h"
#include "Sending.h"
#include "StatusLine.h"
#include "Watching.h"
#include "line/SerialLine.h"
#include "port/PortControl.h"
#include "port/Verdicts.h"
#include "receive/ReceivedDocument.h"

#include <QCheckBox>

// A recording notes each line of what the send box sends.
void Terminal::setUpSending()
{
    sending = new Sending(
        line, Text4, Text2, [this] { return Text1->text(); },
        [this] { return received->howRead().codePage; }, this);
    connect(sending, &Sending::sent, this, &Terminal::noteSent);
    setUpScripting();
}

// The send box, a script and the reply rules hand their bytes to the line
// whether a port is open or not, and a closed line drops them: only what
// went out is recorded as sent, and the status line says when nothing did.
void Terminal::noteSent(const QByteArray &bytes)
{
    if (!port->isOpen())
        Text2->showMessage(
            Verdicts::sendRefused(Text1->text(), QStringLiteral("port není otevřen")));
    else
        recording->sent(bytes);
}

// A script's dtr and rts steps show in their boxes.
void Terminal::setUpScripting()
{
    scripting = new Scripting(
        line, *arrivals, Text2, recording, [this] { return Text1->text(); }, this);
    Text4->addActions(scripting->items());
    connect(scripting, &Scripting::sent, this, &Terminal::noteSent);
    connect(scripting, &Scripting::outputLineSet, this, &Terminal::showOutputLine);
    connect(port, &PortControl::lost, scripting, &Scripting::stop);
}

void Terminal::Command4_Click()
{
    sending->sendBox();
}

void Terminal::Command6_Click()
{
    Text4->clear();
}

// A save under way reads the receive box, so emptying it waits for the save.
void Terminal::Command7_Click()
{
    saves->after([this] { clearReceived(); });
}

void Terminal::Command2_Click()
{
    saves->after([this] {
        Text4->clear();
        clearReceived();
    });
}

// The watch rules count the bytes that ever arrived, the box from its
// last clearing.
void Terminal::clearReceived()
{
    watching->receivedCleared(received->size());
    received->clear();
}
