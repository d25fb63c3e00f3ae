// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"

OpenOutcome FakeSerialLine::OPENCOM(const QByteArray &modeString)
{
    // The mode string goes into the record as Latin-1; the scripted outcome is returned whatever
    // it is.
    calls << QStringLiteral("OPENCOM ") + QString::fromLatin1(modeString);
    return openOutcome;
}

void FakeSerialLine::CLOSECOM()
{
    calls << QStringLiteral("CLOSECOM");
}

void FakeSerialLine::DTR(qint16 level)
{
    calls << QStringLiteral("DTR %1").arg(level);
}

void FakeSerialLine::RTS(qint16 level)
{
    calls << QStringLiteral("RTS %1").arg(level);
}

qint16 FakeSerialLine::READBYTE()
{
    // The call is recorded even when nothing is left to read.
    calls << QStringLiteral("READBYTE");
    // With nothing scripted, -1 is returned and the last arrival time stays as it was.
    if (received.isEmpty())
        return -1;
    arrivalOfLast = arrivals.isEmpty() ? 0 : arrivals.takeFirst();
    return received.takeFirst();
}

void FakeSerialLine::setBreak(bool on)
{
    calls << QStringLiteral("BREAK %1").arg(on ? 1 : 0);
}

void FakeSerialLine::arrive(const QByteArray &bytes, qint64 arrivedAt)
{
    // Pads arrivals with 0 so both lists line up: with 3 bytes received and 1 time, two zeros come
    // first, then each new byte gets arrivedAt.
    while (arrivals.size() < received.size())
        arrivals << 0;
    for (const char byte : bytes) {
        // Through unsigned char, so byte 0xFF becomes 255, not -1, which READBYTE keeps for no
        // byte.
        received << qint16(static_cast<unsigned char>(byte));
        arrivals << arrivedAt;
    }
    if (bytesArrived)
        bytesArrived(bytes);
}

void FakeSerialLine::SENDSTRING(const QByteArray &text)
{
    calls << QStringLiteral("SENDSTRING");
    // The record only says SENDSTRING; the bytes themselves are kept in sent.
    sent << text;
}

qint16 FakeSerialLine::CTS()
{
    calls << QStringLiteral("CTS");
    return cts;
}

qint16 FakeSerialLine::DSR()
{
    calls << QStringLiteral("DSR");
    return dsr;
}

qint16 FakeSerialLine::DCD()
{
    calls << QStringLiteral("DCD");
    return dcd;
}

qint16 FakeSerialLine::RI()
{
    calls << QStringLiteral("RI");
    return ri;
}
