// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A ser2net server that a test starts for itself: a configuration of its
// own in a temporary folder, serving one device (the program's end of a
// pseudo-terminal pair) on two ports the kernel gave on 127.0.0.1, one
// Telnet with COM-PORT and one raw TCP. With a modem-lines file the shim is
// preloaded into it, so that DTR, RTS, the lamps and BREAK reach the
// pseudo-terminal. It runs in the foreground, is stopped by its own pid,
// and every wait is bounded.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class Ser2Net {
public:
    // modemLinesFile empty: no shim. options: lines of the connection's
    // "options:" map, such as "dev-to-net-bufsize: 65536".
    Ser2Net(const QString &device, const QString &modemLinesFile, const QStringList &options = {});
    ~Ser2Net();

    // Starts the server and waits until both ports listen; false if they
    // do not within 5 s.
    bool start();
    void stop();

    quint16 rfc2217Port() const { return telnetPort; }
    quint16 tcpPort() const { return rawPort; }
    // The server's own output so far, for a failure's message.
    QByteArray output();

private:
    QTemporaryDir folder;
    QString modemLinesFile;
    quint16 telnetPort = 0;
    quint16 rawPort = 0;
    QProcess server;
};

// A port on 127.0.0.1 that the kernel gave and nothing listens on.
quint16 freePort();
// Whether something listens on that TCP port of 127.0.0.1, read from the
// kernel's table without connecting.
bool listensOn(quint16 port);
