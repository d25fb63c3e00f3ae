// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the program is asked on its command line: comterm [--record FILE]
// [--plot] [--watch FILE] [MODE], or --help or --version, which are answered without a
// window (and without a display), or --script FILE MODE, which runs without
// one.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    QString mode; // open this port at start; empty: start as the menu entry does
    QString recordFile; // record into this file from the start; empty: no recording
    QString scriptFile; // run this script without a window; empty: start the window
    QString answer; // printed instead of starting, when not empty
    int exitCode = 0; // with the answer
    bool plot = false; // open the plot's window at start
    QString watchFile = {}; // the watch rules for this run; empty: the remembered ones
};

// The arguments without the program's name and without Qt's own options.
CommandLine readCommandLine(const QStringList &arguments);

QStringList argumentsOf(int argc, char **argv); // without the program's name
// Prints the answer, to standard output for --help and --version and to
// standard error for a mistake, and gives the exit code.
int answer(const CommandLine &command);
