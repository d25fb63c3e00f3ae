// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Notices a ZMODEM sender's offer in what the device sends, so that a
// receive can start by itself: the opening of its ZRQINIT, "**", ZDLE,
// "B00", which no text a device prints begins with. It takes the bytes as
// they arrive, in pieces of any size, and keeps only how much of the
// opening it has seen.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class ZmodemOffer {
public:
    struct Found {
        bool found = false;
        // Where in the piece the offer begins: the bytes before it are
        // the terminal's; 0 when it began in an earlier piece.
        qsizetype from = 0;
        // What a new receiver is to be handed: the whole offer so far,
        // its opening's bytes from earlier pieces too.
        QByteArray offer;
    };

    Found feed(QByteArrayView piece);

private:
    qsizetype matched = 0;
};
