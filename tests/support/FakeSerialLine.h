// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A serial line that records every call, with its argument, in order, and
// answers from a script.
#pragma once

#include "line/SerialLine.h"

#include <QList>
#include <QStringList>

class FakeSerialLine : public SerialLine {
public:
    OpenOutcome OPENCOM(const QByteArray &modeString) override;
    void CLOSECOM() override;
    void DTR(qint16 level) override;
    void RTS(qint16 level) override;
    qint16 READBYTE() override;
    qint64 lastByteArrival() override { return arrivalOfLast; } // a query, not recorded
    void SENDSTRING(const QByteArray &text) override;
    void setBreak(bool on) override;
    qint16 CTS() override;
    qint16 DSR() override;
    qint16 DCD() override;
    qint16 RI() override;
    qint64 unsentBytes() override
    {
        return unsent;
    } // not recorded: a query, not a call on the port

    // The record: "OPENCOM <mode string>", "DTR 0", "READBYTE", "BREAK 1", ...
    QStringList calls;
    QList<QByteArray> sent; // SENDSTRING's arguments, byte for byte

    // The script.
    OpenOutcome openOutcome{true, {}};
    QList<qint16> received; // READBYTE answers these in order, then -1
    // When each of them arrived, in order; those without one arrived at 0.
    QList<qint64> arrivals;
    // Bytes that arrive at once, at that time.
    void arrive(const QByteArray &bytes, qint64 arrivedAt);
    qint16 cts = 0, dsr = 0, dcd = 0, ri = 0;
    qint64 unsent = 0;

private:
    qint64 arrivalOfLast = 0;
};
