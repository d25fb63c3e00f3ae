// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's side of file transfers, which Transferring carries out: its
// menus in the send box's and the receive box's, its bar beside the status
// line, and the recording's notes of each file.
#include "Terminal.h"

#include "ModeBox.h"
#include "Recording.h"
#include "Scripting.h"
#include "SendBox.h"
#include "Sending.h"
#include "StatusLine.h"
#include "Transferring.h"
#include "receive/HexView.h"
#include "receive/ReceiveView.h"

#include <QMenu>
#include <QProgressBar>
#include <QShortcut>

// The bar takes the room between the status line and the boxes' right
// edge, where nothing else is.
void Terminal::setUpTransfers()
{
    transferring = new Transferring(
        line, *port, Text2, [this] { return Text1->text(); }, this);
    const QRect beside = Text2->geometry();
    transferring->progressBar()->setGeometry(beside.right() + 5, beside.top(),
        Text4->geometry().right() - beside.right() - 4, beside.height());
    Text4->addAction(transferring->sendMenu()->menuAction());
    for (QWidget *view : std::initializer_list<QWidget *>{Text5, hexView})
        view->addAction(transferring->receiveMenu()->menuAction());
    connect(transferring, &Transferring::noted, recording, &Recording::note);
    // With a send, a script or a transfer under way together, Escape is
    // the key of each, and Qt hands an ambiguous key to one of them only:
    // whichever hears it stops them all.
    for (QShortcut *escape : {sending->stopKey(), scripting->stopKey(), transferring->stopKey()})
        connect(escape, &QShortcut::activatedAmbiguously, this, [this] {
            sending->stop();
            scripting->stop();
            transferring->cancel();
        });
}
