// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Watching for a device that went away, to open it again once it is back.
//
// Once a second, while it watches, it looks whether the lost port's path is
// there again (nothing is opened to find out), then opens it with the same
// mode string; a device that is back but not ready yet is tried again at
// the next look. "Znovu připojit po odpojení" turns the watch on and off,
// on by default and remembered.
#pragma once

#include <QObject>
#include <QTimer>

class QAction;
class SerialLine;

class ReconnectWatch : public QObject {
    Q_OBJECT

public:
    ReconnectWatch(SerialLine &line, QObject *parent);

    // The menu item that turns the watch on and off.
    QAction *choice() const { return turnedOn; }

    // The port opened with this mode string went away, with DTR and RTS so.
    void watchFor(const QString &mode, bool dtr, bool rts);
    void stop() { looks.stop(); }

signals:
    void reopened(const QString &mode, bool dtr, bool rts);

private:
    void look();

    SerialLine &line;
    QAction *turnedOn;
    QTimer looks;
    QString lostMode;
    bool lostDtr = false;
    bool lostRts = false;
};
