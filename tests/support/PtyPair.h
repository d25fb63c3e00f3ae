// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A pseudo-terminal pair that a test creates for itself: the program opens
// the device end by its path, and the test plays the device on the other.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes all the bytes to a non-blocking descriptor; whileFull runs each
// time it takes no more for the moment.
void writeAll(int descriptor, const QByteArray &bytes, const std::function<void()> &whileFull = {});

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return controller >= 0; }
    QString portPath() const { return path; } // the end the program opens
    int portDescriptor() const { return port; } // kept open by the test, for termios
    int deviceDescriptor() const { return controller; }

    void writeAsDevice(const QByteArray &bytes);
    // The device goes away, as an adapter pulled out: the program's end hangs up.
    void hangUp();
    // Everything the program has sent, waiting up to timeoutMs for `count` bytes.
    QByteArray readAsDevice(qsizetype count, int timeoutMs = 5000);

private:
    int controller = -1;
    int port = -1;
    QString path;
};
