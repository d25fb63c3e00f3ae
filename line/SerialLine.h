// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The serial line as the terminal uses it: ten plain operations, called
// synchronously on the GUI thread.
//
// Every operation may be called at any time: before the first OPENCOM,
// after CLOSECOM, or twice in a row. With no port open READBYTE returns -1
// and the input lines read 0. The line carries bytes: the mode string
// comes in Windows-1250, and what is sent and received is in whatever code
// page the window reads it in. Only OPENCOM reports an outcome; the others
// have none worth checking.
//
// unsentBytes(), lastByteArrival(), takeReceived(), setBreak() and
// portLost go beyond the ten: they let the window tell the operator about
// output still on its way, when each byte came, or a port lost with the
// device, take a flood a piece at a time, and hold the line in break.
#pragma once

#include "text/Reasons.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct OpenOutcome {
    bool opened = false;
    QString reason; // short Czech reason when not opened
    // Still connecting: the outcome comes later, through openSettled.
    bool pending = false;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    // Opens the port the mode string names, closing any port open before.
    // A local port answers at once; a port on another machine answers
    // pending and settles later through openSettled, unless CLOSECOM or
    // another OPENCOM cancels it first.
    virtual OpenOutcome OPENCOM(const QByteArray &modeString) = 0;
    virtual void CLOSECOM() = 0;

    // Called once with the outcome of an open that answered pending.
    std::function<void(const OpenOutcome &outcome)> openSettled;
    // Called while a port is open when there is more to tell of it, such as
    // settings the far end has not confirmed; a short Czech remark.
    std::function<void(const QString &remark)> remarked;
    // Why the port was lost, after portLost.
    virtual QString lostReason() const { return lostPortReason(); }

    // Output lines: 0 off, 1 on.
    virtual void DTR(qint16 level) = 0;
    virtual void RTS(qint16 level) = 0;

    // The oldest received byte not yet taken, 0 to 255; -1 when none waits.
    virtual qint16 READBYTE() = 0;
    // When the byte READBYTE last returned was read from the port, in
    // milliseconds since the epoch.
    virtual qint64 lastByteArrival() = 0;

    struct Taken {
        qsizetype size = 0; // bytes stored
        qint64 arrivedAt = 0; // when the first of them was read from the port
        // What ended the take, as READBYTE would have said it: -1 when
        // nothing more waits, the last byte stored when the room or the
        // arrival ran out, or a value above 255, which is no byte.
        qint16 last = -1;
    };
    // What READBYTE would hand out next, taken at once: at most room bytes
    // into `into`, all of one arrival. A line that hands out only a byte at
    // a time is read through READBYTE, ending after a CR or LF, where a
    // line that arrived later may begin; values below -1 are passed over,
    // as READBYTE's callers do.
    virtual Taken takeReceived(char *into, qsizetype room);
    virtual void SENDSTRING(const QByteArray &text) = 0;
    // Holds the transmit line in break (on) or lets it go (off).
    virtual void setBreak(bool on) = 0;

    // Input lines: 1 while the line is active.
    virtual qint16 CTS() = 0;
    virtual qint16 DSR() = 0;
    virtual qint16 DCD() = 0;
    virtual qint16 RI() = 0;

    // Bytes handed to SENDSTRING that the device has not taken yet; 0 with
    // no port open. CLOSECOM and OPENCOM throw these away, so the window
    // waits for them to go out first.
    virtual qint64 unsentBytes() = 0;

    // Called once when an open port is lost, such as an adapter pulled out,
    // with the bytes that did not go out; the line then behaves as with no
    // port open.
    std::function<void(qint64 unsent)> portLost;

    // Called with each piece of bytes as the line receives it, before
    // READBYTE hands them out, so what must answer at once need not wait
    // for the window's poll.
    std::function<void(const QByteArray &bytes)> bytesArrived;
};
