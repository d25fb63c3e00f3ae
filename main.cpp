// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "script/Headless.h"
#include "serial/SerialPortLine.h"
#include "terminal/Application.h"
#include "terminal/CommandLine.h"
#include "terminal/Terminal.h"

#include <QCoreApplication>

#include <memory>

namespace {

// The line a run without a window drives, for its mode string.
std::unique_ptr<SerialLine> headlessLine([[maybe_unused]] const QString &mode)
{
    return std::make_unique<SerialPortLine>();
}

// A script runs on Qt Core alone, with no display.
int runScript(int argc, char *argv[], const CommandLine &command)
{
    QCoreApplication application(argc, argv);
    const std::unique_ptr<SerialLine> line = headlessLine(command.mode);
    return runScriptWithoutWindow(*line, command.scriptFile, command.mode, command.recordFile);
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine early = readCommandLine(argumentsOf(argc, argv));
    // --help, --version and a run without a window, mistakes in it too,
    // need no display.
    if (!early.answer.isEmpty() && (early.exitCode == 0 || !early.scriptFile.isEmpty()))
        return answer(early);
    if (early.answer.isEmpty() && !early.scriptFile.isEmpty())
        return runScript(argc, argv, early);
    exitBrieflyWithoutDisplay();
    Application application(argc, argv); // takes Qt's own options out
    const CommandLine command = readCommandLine(QCoreApplication::arguments().mid(1));
    if (!command.answer.isEmpty())
        return answer(command);
    SerialPortLine line;
    Terminal window(line);
    window.show();
    if (!command.recordFile.isEmpty())
        window.startRecording(command.recordFile);
    if (!command.mode.isEmpty())
        window.openAtStart(command.mode);
    return application.exec();
}
