// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Built into every test program and the benchmark: the process keeps its
// settings (remembered mode strings and choices) in a folder of its own,
// made before main() and removed at exit, so no run reads or changes the
// user's, and runs side by side do not meet.
#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <cstdlib>
#include <stdlib.h>

namespace {

char folder[] = "/tmp/comterm-settings-XXXXXX";

const bool separated = [] {
    if (!::mkdtemp(folder))
        std::abort(); // a test must not fall back on the user's settings
    qputenv("XDG_CONFIG_HOME", QByteArray(folder));
    std::atexit([] { QDir(QString::fromLocal8Bit(folder)).removeRecursively(); });
    return true;
}();

} // namespace
