// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "network/ChosenLine.h"
#include "network/NetworkLine.h"
#include "script/Headless.h"
#include "serial/SerialPortLine.h"
#include "terminal/Application.h"
#include "terminal/CommandLine.h"
#include "terminal/Terminal.h"

#include <QCoreApplication>

namespace {

// A script runs on Qt Core alone, with no display.
int runScript(int argc, char *argv[], const CommandLine &command)
{
    QCoreApplication application(argc, argv);
    SerialPortLine localPort;
    NetworkLine network;
    ChosenLine line(localPort, network);
    return runScriptWithoutWindow(line, command.scriptFile, command.mode, command.recordFile);
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = argumentsOf(argc, argv);
    const CommandLine early = readCommandLine(arguments);
    // --help, --version and a run without a window, mistakes in it too,
    // need no display. Other mistakes wait for Qt to take its own options
    // out, unless there is no display, where no window could start anyway.
    if (!early.answer.isEmpty()
        && (early.exitCode == 0 || !early.scriptFile.isEmpty() || displayMissing(arguments)))
        return answer(early);
    if (early.answer.isEmpty() && !early.scriptFile.isEmpty())
        return runScript(argc, argv, early);
    exitBrieflyWithoutDisplay(arguments);
    Application application(argc, argv); // takes Qt's own options out
    const CommandLine command = readCommandLine(QCoreApplication::arguments().mid(1));
    if (!command.answer.isEmpty())
        return answer(command);
    SerialPortLine localPort;
    NetworkLine network;
    ChosenLine line(localPort, network);
    Terminal window(line);
    if (!command.watchFile.isEmpty()) {
        const QString refusal = window.useWatchRules(command.watchFile);
        if (!refusal.isEmpty())
            return answer({{}, {}, {}, QStringLiteral("comterm: %1\n").arg(refusal), 2});
    }
    window.show();
    if (!command.recordFile.isEmpty())
        window.startRecording(command.recordFile);
    if (command.plot)
        window.openPlot();
    if (!command.mode.isEmpty())
        window.openAtStart(command.mode);
    return application.exec();
}
