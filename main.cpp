// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial/SerialPortLine.h"
#include "terminal/Application.h"
#include "terminal/CommandLine.h"
#include "terminal/Terminal.h"

int main(int argc, char *argv[])
{
    const CommandLine early = readCommandLine(argumentsOf(argc, argv));
    if (!early.answer.isEmpty() && early.exitCode == 0)
        return answer(early); // --help and --version need no display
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
    if (command.plot)
        window.openPlot();
    if (!command.mode.isEmpty())
        window.openAtStart(command.mode);
    return application.exec();
}
