// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReconnectWatch.h"

#include "Remembered.h"
#include "serial/ModeString.h"
#include "serial/PortList.h"
#include "serial/SerialLine.h"
#include "serial/Windows1250.h"

#include <QAction>

ReconnectWatch::ReconnectWatch(SerialLine &line, QObject *parent)
    : QObject(parent)
    , line(line)
    , turnedOn(rememberedChoice(
          QStringLiteral("Znovu připojit po odpojení"), QStringLiteral("reconnect"), true, this))
{
    looks.setInterval(1000);
    connect(&looks, &QTimer::timeout, this, &ReconnectWatch::look);
    connect(turnedOn, &QAction::toggled, this, [this](bool on) {
        if (!on)
            stop();
    });
}

void ReconnectWatch::watchFor(const QString &mode, bool dtr, bool rts)
{
    if (!turnedOn->isChecked())
        return;
    lostMode = mode;
    lostDtr = dtr;
    lostRts = rts;
    looks.start();
}

void ReconnectWatch::look()
{
    if (!portIsPresent(parseModeString(lostMode).settings.portName))
        return;
    if (!line.OPENCOM(Windows1250::encode(lostMode)).opened)
        return;
    stop();
    emit reopened(lostMode, lostDtr, lostRts);
}
