// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LrzszPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The room the transfer is offered each time: about what a serial
// driver's buffer takes at once.
constexpr qint64 lineRoom = 16 << 10;

// The program's standard input and output are the line, blocking, as
// when it runs on a serial console; its complaints stay apart.
bool startOnLine(QProcess &process, int line, const QString &program, const QStringList &arguments)
{
    process.setChildProcessModifier([line] {
        ::dup2(line, STDIN_FILENO);
        ::dup2(line, STDOUT_FILENO);
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) & ~O_NONBLOCK);
    });
    process.start(program, arguments);
    return process.waitForStarted(5000);
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

LrzszPeer::LrzszPeer(QString folder)
{
    process.setWorkingDirectory(folder);
}

LrzszPeer::~LrzszPeer()
{
    stop(process);
}

bool LrzszPeer::start(const QString &program, const QStringList &arguments)
{
    return pair.isValid() && startOnLine(process, pair.portDescriptor(), program, arguments);
}

int LrzszPeer::peerExitCode() const
{
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

Transfer::Verdict LrzszPeer::run(Transfer &transfer, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pass(transfer, clock.elapsed());
        QCoreApplication::processEvents();
        if (transfer.status().verdict != Transfer::Verdict::Running && pending.isEmpty()
            && (peerExited() || hungUp))
            break;
        if (process.state() != QProcess::NotRunning)
            process.waitForFinished(0);
        // A transfer that filled the room has more: it waits for room too.
        pollfd ready{pair.deviceDescriptor(), short(POLLIN | (roomFilled ? POLLOUT : 0)), 0};
        const qint64 due = transfer.nextDeadline();
        const int wait = due < 0 ? 10 : int(std::clamp<qint64>(due - clock.elapsed(), 0, 10));
        if (!hungUp && pending.isEmpty())
            ::poll(&ready, 1, wait);
    }
    return transfer.status().verdict;
}

void LrzszPeer::pass(Transfer &transfer, qint64 now)
{
    if (hungUp) {
        transfer.takeOutput(lineRoom, now);
        return;
    }
    char buffer[64 << 10];
    const ssize_t count = ::read(pair.deviceDescriptor(), buffer, sizeof buffer);
    if (count > 0) {
        QByteArray piece(buffer, count);
        fromPeer += piece.size();
        if (towardTransfer)
            towardTransfer(piece);
        transfer.receive(piece, now);
    }
    if (!injected.isEmpty())
        transfer.receive(std::exchange(injected, {}), now);
    if (pending.isEmpty()) {
        pending = transfer.takeOutput(lineRoom, now);
        roomFilled = pending.size() == lineRoom;
        if (towardPeer && !pending.isEmpty())
            towardPeer(pending);
    }
    if (!pending.isEmpty()) {
        const ssize_t written
            = ::write(pair.deviceDescriptor(), pending.constData(), pending.size());
        if (written > 0) {
            toPeer += written;
            pending.remove(0, written);
        }
    }
    if (cancelWhen && cancelWhen(toPeer + fromPeer)) {
        cancelWhen = nullptr;
        transfer.cancel(now);
    }
    if (hangUpWhen && hangUpWhen(toPeer + fromPeer))
        hangUp(transfer, now);
}

// As a port pulled out: the peer loses its line, and the transfer hears
// of it as the window would tell it.
void LrzszPeer::hangUp(Transfer &transfer, qint64 now)
{
    hungUp = true;
    pending.clear();
    pair.hangUp();
    transfer.lineLost(now);
}

LrzszDevice::LrzszDevice(PtyPair &pair, const QString &folder)
    : pair(pair)
{
    process.setWorkingDirectory(folder);
    // Its progress lines, unread, would pile up in the test's memory.
    process.setStandardErrorFile(QProcess::nullDevice());
    // The device's end shares its flags with the program's copy: the test
    // reads it without waiting once more.
    QObject::connect(&process, &QProcess::finished, [&pair] {
        const int device = pair.deviceDescriptor();
        if (device >= 0)
            ::fcntl(device, F_SETFL, ::fcntl(device, F_GETFL) | O_NONBLOCK);
    });
}

LrzszDevice::~LrzszDevice()
{
    kill();
}

bool LrzszDevice::start(const QString &program, const QStringList &arguments)
{
    return pair.isValid() && startOnLine(process, pair.deviceDescriptor(), program, arguments);
}

int LrzszDevice::exitCode() const
{
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void LrzszDevice::kill()
{
    stop(process);
}
