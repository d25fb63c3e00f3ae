// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The protocols a transfer can be started in, the one place that makes
// each side of each: the window's menus and the status line take their
// names from here, and whatever starts a transfer asks here for it.
#pragma once

#include "ReceiveFolder.h"
#include "Transfer.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

struct TransferProtocol {
    QString name; // as the menus and the status line say it
    bool severalFiles = false; // whether one send takes more than one file
    std::function<std::unique_ptr<Transfer>(const QStringList &paths, Transfer::Limits)> sender;
    std::function<std::unique_ptr<Transfer>(const ReceiveFolder &folder, Transfer::Limits)>
        receiver;
    // What the device still sends once a receive has ended whole, after
    // the receiver's last word: no text (ZMODEM's "OO").
    QByteArray afterReceive;
};

// In the order the menus offer them.
const QList<TransferProtocol> &transferProtocols();
