// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one place that chooses which line a mode string needs: a serial line
// that, at each OPENCOM, hands the mode string to the local port's line or
// to the network line, and forwards every other operation, and the hooks,
// to the one it chose last. The window and the scripts hold only this, so
// they never know which they have. It needs Qt Core, Serial Port and
// Network, and no widgets.
#pragma once

#include "line/SerialLine.h"

class ChosenLine : public SerialLine {
public:
    // Both lines stay the caller's.
    ChosenLine(SerialLine &localPort, SerialLine &network);

    OpenOutcome OPENCOM(const QByteArray &modeString) override;
    void CLOSECOM() override { chosen->CLOSECOM(); }
    QString lostReason() const override { return chosen->lostReason(); }
    void DTR(qint16 level) override { chosen->DTR(level); }
    void RTS(qint16 level) override { chosen->RTS(level); }
    qint16 READBYTE() override { return chosen->READBYTE(); }
    qint64 lastByteArrival() override { return chosen->lastByteArrival(); }
    Taken takeReceived(char *into, qsizetype room) override
    {
        return chosen->takeReceived(into, room);
    }
    void SENDSTRING(const QByteArray &text) override { chosen->SENDSTRING(text); }
    void setBreak(bool on) override { chosen->setBreak(on); }
    qint16 CTS() override { return chosen->CTS(); }
    qint16 DSR() override { return chosen->DSR(); }
    qint16 DCD() override { return chosen->DCD(); }
    qint16 RI() override { return chosen->RI(); }
    qint64 unsentBytes() override { return chosen->unsentBytes(); }

private:
    void forwardHooksOf(SerialLine &line);

    SerialLine &localPort;
    SerialLine &network;
    SerialLine *chosen;
};
