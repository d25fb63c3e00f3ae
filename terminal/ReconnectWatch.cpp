// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReconnectWatch.h"

#include "Remembered.h"
#include "serial/ModeString.h"
#include "serial/SerialLine.h"
#include "serial/Windows1250.h"

#include <QAction>

namespace {

QString portNameOf(const QString &mode)
{
    return parseModeString(mode).settings.portName;
}

// The mode string for the same settings at another path.
QString atPath(const QString &mode, const QString &path)
{
    return mode.contains(u':') ? path + u':' + mode.section(u':', -1) : path;
}

} // namespace

ReconnectWatch::ReconnectWatch(
    SerialLine &line, std::function<QList<PortInfo>()> listPorts, QObject *parent)
    : QObject(parent)
    , line(line)
    , listPorts(std::move(listPorts))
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

void ReconnectWatch::noteOpened(const QString &mode)
{
    openedMode = mode;
    identity = identityOf(listPorts(), portNameOf(mode));
}

bool ReconnectWatch::watchFor(bool dtr, bool rts)
{
    if (!turnedOn->isChecked() || identity.isEmpty())
        return false;
    lostDtr = dtr;
    lostRts = rts;
    looks.start();
    return true;
}

void ReconnectWatch::look()
{
    const QList<PortInfo> ports = listPorts();
    const QString device = deviceWithIdentity(ports, identity);
    if (device.isEmpty())
        return;
    const QString mode = identityOf(ports, portNameOf(openedMode)) == identity
        ? openedMode
        : atPath(openedMode, device);
    if (!line.OPENCOM(Windows1250::encode(mode)).opened)
        return;
    stop();
    openedMode = mode;
    emit reopened(mode, lostDtr, lostRts);
}
