// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TransferProtocols.h"

#include "ZmodemReceiver.h"
#include "ZmodemSender.h"

const QList<TransferProtocol> &transferProtocols()
{
    // Built once, on the first call. Each lambda makes a fresh side for every transfer. ZMODEM
    // takes several files and leaves "OO" to be swallowed after a receive.
    static const QList<TransferProtocol> protocols{
        {QStringLiteral("ZMODEM"), true,
            [](const QStringList &paths, Transfer::Limits limits) {
                return std::make_unique<ZmodemSender>(paths, limits);
            },
            [](const ReceiveFolder &folder, Transfer::Limits limits) {
                return std::make_unique<ZmodemReceiver>(folder, limits);
            },
            QByteArrayLiteral("OO")},
    };
    return protocols;
}
