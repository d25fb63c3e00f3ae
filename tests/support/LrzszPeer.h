// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One of lrzsz's programs (sz, rz, sb, rb, sx, rx) as the device at the far
// end of a line: it runs on the port end of a pty pair of its own, as on a
// real line, and the test plays the terminal on the other end, driving a
// transfer through a relay that can spoil what passes (flip a bit, drop a
// piece, stall) or hang the line up.
//
// LrzszDevice puts the program on the device's end of a pty pair whose
// port end the window itself opens, so that the window's own line carries
// the transfer.
#pragma once

#include "PtyPair.h"
#include "transfer/Transfer.h"

#include <QProcess>
#include <QStringList>

#include <functional>

class LrzszPeer {
public:
    // The program runs in that folder: what it receives lands there.
    explicit LrzszPeer(QString folder);
    ~LrzszPeer();

    bool start(const QString &program, const QStringList &arguments);

    // Each piece on its way to the transfer, and on its way to the peer,
    // as the relay passes it; a test changes or empties it.
    std::function<void(QByteArray &piece)> towardTransfer;
    std::function<void(QByteArray &piece)> towardPeer;
    // Asked with the bytes that passed both ways so far, as they pass;
    // true hangs the line up there.
    std::function<bool(qint64 bytesOnLine)> hangUpWhen;
    // The same for the operator's Escape: true cancels the transfer there.
    std::function<bool(qint64 bytesOnLine)> cancelWhen;

    // Bytes the transfer gets with the next pass as if the peer had sent
    // them, such as a cancel after the peer was stopped.
    void injectTowardTransfer(const QByteArray &bytes) { injected += bytes; }

    // Drives the transfer until it has ended and the peer has exited, or
    // for timeoutMs at most; returns the transfer's verdict.
    Transfer::Verdict run(Transfer &transfer, int timeoutMs = 60'000);

    bool peerExited() const { return process.state() == QProcess::NotRunning; }
    // The peer's exit code, -1 when it did not exit normally.
    int peerExitCode() const;
    qint64 peerProcessId() const { return process.processId(); }
    QByteArray peerErrors() { return process.readAllStandardError(); }
    // Bytes that passed the relay each way.
    qint64 bytesToPeer() const { return toPeer; }
    qint64 bytesFromPeer() const { return fromPeer; }

private:
    void pass(Transfer &transfer, qint64 now);
    void hangUp(Transfer &transfer, qint64 now);

    PtyPair pair;
    QProcess process;
    QByteArray pending; // for the peer, not yet taken by the pty
    QByteArray injected; // for the transfer
    qint64 toPeer = 0;
    qint64 fromPeer = 0;
    bool hungUp = false;
    bool roomFilled = false;
};

class LrzszDevice {
public:
    // The program runs in that folder: what it receives lands there.
    LrzszDevice(PtyPair &pair, const QString &folder);
    ~LrzszDevice();

    // Its standard input and output are the pair's device end, blocking as
    // a program expects, until it exits: meanwhile the test neither reads
    // nor writes there.
    bool start(const QString &program, const QStringList &arguments);
    bool hasExited() const { return process.state() == QProcess::NotRunning; }
    // Its exit code, -1 when it did not exit normally.
    int exitCode() const;
    // Gone at once, as a device switched off; the pair's end is the
    // test's again.
    void kill();

private:
    PtyPair &pair;
    QProcess process;
};
