// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ChosenLine.h"

#include "serial/ModeString.h"
#include "text/Windows1250.h"

ChosenLine::ChosenLine(SerialLine &localPort, SerialLine &network)
    : localPort(localPort)
    , network(network)
    , chosen(&localPort)
{
    forwardHooksOf(localPort);
    forwardHooksOf(network);
}

// Only the line chosen speaks: the other is closed, so it has nothing to
// say, and its hooks are read when called, so a hook set later is heard.
void ChosenLine::forwardHooksOf(SerialLine &line)
{
    line.portLost = [this, &line](qint64 unsent) {
        if (chosen == &line && portLost)
            portLost(unsent);
    };
    line.bytesArrived = [this, &line](const QByteArray &bytes) {
        if (chosen == &line && bytesArrived)
            bytesArrived(bytes);
    };
    line.openSettled = [this, &line](const OpenOutcome &outcome) {
        if (chosen == &line && openSettled)
            openSettled(outcome);
    };
    line.remarked = [this, &line](const QString &remark) {
        if (chosen == &line && remarked)
            remarked(remark);
    };
}

OpenOutcome ChosenLine::OPENCOM(const QByteArray &modeString)
{
    SerialLine *needed = isNetworkMode(Windows1250::decode(modeString)) ? &network : &localPort;
    if (needed != chosen)
        chosen->CLOSECOM();
    chosen = needed;
    return chosen->OPENCOM(modeString);
}
