// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The two checks the transfer protocols put after their blocks, written
// once: the 16-bit CRC of the CCITT polynomial, most significant bit first
// and starting at 0 (XMODEM-CRC, YMODEM, ZMODEM's 16-bit frames), and the
// 32-bit CRC of Ethernet and zip (ZMODEM's 32-bit frames). Each takes the
// value so far, so a block can be checked piece by piece.
#pragma once

#include <QByteArrayView>

namespace Crc {

quint16 crc16(QByteArrayView bytes, quint16 sofar = 0);
// sofar is the finished value of the bytes before, as this returns it.
quint32 crc32(QByteArrayView bytes, quint32 sofar = 0);

} // namespace Crc
