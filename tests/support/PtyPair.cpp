// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PtyPair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    if (::openpty(&controller, &port, name, nullptr, nullptr) != 0) {
        controller = port = -1;
        return;
    }
    // A program the test starts must not hold the device's end open too, or
    // hanging up would not reach the port.
    ::fcntl(controller, F_SETFD, FD_CLOEXEC);
    ::fcntl(port, F_SETFD, FD_CLOEXEC);
    // Raw, so bytes pass unchanged both ways.
    termios settings{};
    ::tcgetattr(port, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(port, TCSANOW, &settings);
    ::fcntl(controller, F_SETFL, ::fcntl(controller, F_GETFL) | O_NONBLOCK);
    path = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    if (port >= 0)
        ::close(port);
    if (controller >= 0)
        ::close(controller);
}

void PtyPair::hangUp()
{
    ::close(port);
    ::close(controller);
    port = controller = -1;
}

void writeAll(int descriptor, const QByteArray &bytes, const std::function<void()> &whileFull)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.constData() + written, bytes.size() - written);
        if (n > 0) {
            written += n;
        } else {
            if (whileFull)
                whileFull();
            pollfd ready{descriptor, POLLOUT, 0};
            ::poll(&ready, 1, 10);
        }
    }
}

void PtyPair::writeAsDevice(const QByteArray &bytes)
{
    // The program drains its end from the event loop.
    writeAll(controller, bytes, [] { QCoreApplication::processEvents(); });
}

QByteArray PtyPair::readAsDevice(qsizetype count, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    char buffer[4096];
    while (bytes.size() < count && !deadline.hasExpired()) {
        const ssize_t n = ::read(controller, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
        } else {
            // The program writes its queue out from the event loop.
            QCoreApplication::processEvents();
            pollfd ready{controller, POLLIN, 0};
            ::poll(&ready, 1, 10);
        }
    }
    return bytes;
}
