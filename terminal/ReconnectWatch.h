// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Watching for a device that went away, to open it again once it is back:
// the same device, wherever it comes back, and nothing else.
//
// When a port opens, the watch notes what identifies its device (its
// stable by-id name, or its USB vendor, product and serial number). A
// device with no identity (a pseudo-terminal, a built-in port) is not
// watched: whatever later appears at its path may be another program's.
// While it watches, once a second, it lists the ports (nothing is opened to
// find out) and opens the device with the same identity: under the name
// the operator gave when that name still leads to it, or else at the path
// where it came back, with the same settings. A device that is back but not
// ready yet is tried again at the next look. "Znovu připojit po odpojení"
// turns the watch on and off, on by default and remembered.
//
// A port on another machine is identified by its host and port: the watch
// tries to connect twice a second, so a server that returns is reached
// within a second, and a connection under way is waited for before the
// next try.
#pragma once

#include "serial/PortList.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QAction;
class SerialLine;
struct OpenOutcome;

class ReconnectWatch : public QObject {
    Q_OBJECT

public:
    ReconnectWatch(SerialLine &line, std::function<QList<PortInfo>()> listPorts, QObject *parent);

    // The menu item that turns the watch on and off.
    QAction *choice() const { return turnedOn; }

    // A port opened with this mode string.
    void noteOpened(const QString &mode);
    // The port opened last went away, with DTR and RTS so; false when it is
    // not watched for.
    bool watchFor(bool dtr, bool rts);
    void stop();
    // Whether an open the watch began is still connecting, and its outcome.
    bool awaitsOpen() const { return awaiting; }
    void settle(const OpenOutcome &outcome);

signals:
    // Open again, with the mode string it was opened with.
    void reopened(const QString &mode, bool dtr, bool rts);

private:
    void look();
    void reopen(const OpenOutcome &outcome);

    SerialLine &line;
    std::function<QList<PortInfo>()> listPorts;
    QAction *turnedOn;
    QTimer looks;
    QString openedMode;
    QString identity;
    bool lostDtr = false;
    bool lostRts = false;
    bool network = false;
    bool awaiting = false;
};
