// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A script run without a window, on Qt Core and the serial line (no Gui),
// for a test rig or a shell script: comterm --script FILE MODE [--record FILE].
//
// The script is read whole first; then the port is opened, the script
// runs, and what arrives goes to standard output unchanged, as bytes, as
// it arrives. Before the program ends, for whatever reason, it waits for
// what it sent to leave the port, until the device has taken nothing for
// 5 s. What went wrong goes to standard error, in Czech, and the exit code
// says it:
//
//   0 the script ended         1 an expect ran out of time (no else)
//   2 a mistake on the command line (said before this runs)
//   3 the port did not open    4 the script was refused
//   5 the recording failed     6 the port was lost
//   7 an expect's pattern too costly for the text that arrived
//   129 SIGHUP   130 Ctrl+C (SIGINT)   143 SIGTERM   or the script's exit CODE
//
// A recording that cannot be written stops the run, and its code goes
// before any other: the record of the run is incomplete, whatever else
// happened. SIGHUP and SIGTERM end the run as Ctrl+C does, the port
// closed and its lock let go, with 128 and the signal's number.
#pragma once

#include <QString>

class SerialLine;

namespace ScriptExit {
constexpr int done = 0;
constexpr int timedOut = 1;
constexpr int notOpened = 3;
constexpr int refused = 4;
constexpr int notRecorded = 5;
constexpr int tooCostly = 7;
constexpr int portLost = 6;
constexpr int bySignal = 128; // and the signal's number
} // namespace ScriptExit

// Runs the script on the line, which it opens with the mode string; a
// QCoreApplication must exist. Gives the exit code.
int runScriptWithoutWindow(
    SerialLine &line, const QString &scriptPath, const QString &mode, const QString &recordPath);
