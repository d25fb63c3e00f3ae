// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReconnectWatch.h"

#include "serial/ModeString.h"
#include "line/SerialLine.h"
#include "text/Windows1250.h"
#include "widgets/Remembered.h"

#include <QAction>

#include <utility>

namespace {

QString portNameOf(const QString &mode)
{
    return parseModeString(mode).settings.portName;
}

// The mode string for the same settings at another path.
QString atPath(const QString &mode, const QString &path)
{
    // The settings after the last ':' are kept and the path before them is replaced; a mode with
    // no ':' is just the new path.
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
    // Only a default: watchFor sets the interval that is used.
    looks.setInterval(1000);
    connect(&looks, &QTimer::timeout, this, &ReconnectWatch::look);
    // Turning the choice off also closes an open the watch still awaits.
    connect(turnedOn, &QAction::toggled, this, [this](bool on) {
        if (!on)
            stop();
    });
}

void ReconnectWatch::noteOpened(const QString &mode)
{
    openedMode = mode;
    const NetworkPort where = parseModeString(mode).network;
    network = where.scheme != NetworkPort::Scheme::None;
    // A network port is known by host and port; a serial one by its device's identity in the port
    // list, which may be empty.
    identity = network ? where.host + u' ' + QString::number(where.port)
                       : identityOf(listPorts(), portNameOf(mode));
}

void ReconnectWatch::stop()
{
    looks.stop();
    // The line is closed only when an open the watch began is still pending.
    if (std::exchange(awaiting, false))
        line.CLOSECOM();
}

bool ReconnectWatch::watchFor(bool dtr, bool rts)
{
    if (!turnedOn->isChecked() || identity.isEmpty())
        return false;
    lostDtr = dtr;
    lostRts = rts;
    looks.start(network ? 500 : 1000);
    return true;
}

void ReconnectWatch::look()
{
    if (network) {
        // While a connection is under way no new try begins; settle() ends the wait.
        if (awaiting)
            return;
        const OpenOutcome outcome = line.OPENCOM(Windows1250::encode(openedMode));
        awaiting = outcome.pending;
        if (!awaiting)
            reopen(outcome);
        return;
    }
    const QList<PortInfo> ports = listPorts();
    const QString device = deviceWithIdentity(ports, identity);
    if (device.isEmpty())
        return;
    // The operator's name is kept while it still leads to the same device; otherwise the path
    // where it came back is used.
    const QString mode = identityOf(ports, portNameOf(openedMode)) == identity
        ? openedMode
        : atPath(openedMode, device);
    const OpenOutcome outcome = line.OPENCOM(Windows1250::encode(mode));
    // The mode is kept only when it opened, so failed tries leave the last mode that worked.
    if (outcome.opened)
        openedMode = mode;
    reopen(outcome);
}

void ReconnectWatch::settle(const OpenOutcome &outcome)
{
    awaiting = false;
    reopen(outcome);
}

// A device not ready yet, or a server not back yet, is tried again at the
// next look.
void ReconnectWatch::reopen(const OpenOutcome &outcome)
{
    // A failed open leaves the timer running for the next look; a successful one stops the watch
    // and sends the DTR and RTS the port had.
    if (!outcome.opened)
        return;
    stop();
    emit reopened(openedMode, lostDtr, lostRts);
}
