// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Crc.h"

#include <array>

namespace {

// Built at compile time. Each entry is its byte moved to the top of 16 bits and divided by 0x1021,
// most significant bit first.
constexpr std::array<quint16, 256> crc16Table = [] {
    std::array<quint16, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        unsigned value = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1;
        table[byte] = quint16(value);
    }
    return table;
}();

// The reflected, least significant bit first form of the polynomial, so bytes enter at the low
// end.
constexpr std::array<quint32, 256> crc32Table = [] {
    std::array<quint32, 256> table{};
    for (quint32 byte = 0; byte < 256; ++byte) {
        quint32 value = byte;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        table[byte] = value;
    }
    return table;
}();

} // namespace

namespace Crc {

quint16 crc16(QByteArrayView bytes, quint16 sofar)
{
    quint16 value = sofar;
    // The shift promotes to int, so quint16 drops the bits above 16. The old top byte XORed with
    // the input byte picks the table entry.
    for (const char byte : bytes)
        value = quint16(value << 8) ^ crc16Table[(value >> 8) ^ quint8(byte)];
    return value;
}

quint32 crc32(QByteArrayView bytes, quint32 sofar)
{
    // sofar is a finished value, so it is inverted back into the register and inverted again at
    // the end. This makes crc32(b, crc32(a)) equal to crc32 of a then b; empty input returns
    // sofar.
    quint32 value = ~sofar;
    for (const char byte : bytes)
        value = (value >> 8) ^ crc32Table[(value ^ quint8(byte)) & 0xFF];
    return ~value;
}

} // namespace Crc
