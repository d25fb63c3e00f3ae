// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial/SerialPortLine.h"
#include "terminal/Application.h"
#include "terminal/Terminal.h"

int main(int argc, char *argv[])
{
    exitBrieflyWithoutDisplay();
    Application application(argc, argv);
    SerialPortLine line;
    Terminal window(line);
    window.show();
    return application.exec();
}
