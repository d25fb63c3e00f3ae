// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

#include <cstdio>

namespace {

const QString usage = QStringLiteral(
    "Použití: comterm [--record SOUBOR] [--plot] [REŽIM]\n"
    "Terminál sériového portu. S řetězcem režimu otevře ten port hned po startu.\n"
    "\n"
    "Řetězec režimu: PORT[:NASTAVENÍ]\n"
    "  PORT       COMn (na Linuxu /dev/ttyS(n-1)), cesta k zařízení nebo jméno v /dev\n"
    "  NASTAVENÍ  rychlost[,parita[,datové bity[,stop bity[,řízení toku]]]]\n"
    "             parita N, E, O, M nebo S; datové bity 5 až 8; stop bity 1, 1.5 nebo 2\n"
    "             (1.5 s tečkou; Linux jej nastavit neumí, port s ním odmítne);\n"
    "             řízení toku X (XON/XOFF) nebo P (RTS/CTS); výchozí N, 8, 1\n"
    "Příklady:\n"
    "  comterm COM1:9600,N,8,1\n"
    "  comterm /dev/ttyUSB0:115200\n"
    "  comterm /dev/serial/by-id/usb-FTDI_FT232R-if00-port0:19200,N,8,1,X\n"
    "\n"
    "Volby:\n"
    "  --record SOUBOR  hned od startu připisuje průběžný záznam do souboru\n"
    "                   (přijaté a odeslané řádky a stav portu, s časem)\n"
    "  --plot           hned od startu ukáže graf přijatých čísel\n"
    "  -h, --help       vypíše tuto nápovědu\n"
    "  -v, --version    vypíše verzi\n");

} // namespace

namespace {

CommandLine mistake(const QString &what)
{
    return {{}, {}, QStringLiteral("comterm: %1\n\n").arg(what) + usage, 2};
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments)
{
    CommandLine command;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == u"-h" || *argument == u"--help")
            return {{}, {}, usage, 0};
        if (*argument == u"-v" || *argument == u"--version")
            return {{}, {}, QStringLiteral("comterm " COMTERM_VERSION "\n"), 0};
        if (*argument == u"--record" || argument->startsWith(u"--record=")) {
            command.recordFile = argument->contains(u'=') ? argument->section(u'=', 1)
                : std::next(argument) != arguments.end()  ? *++argument
                                                          : QString();
            if (command.recordFile.isEmpty())
                return mistake(QStringLiteral("--record chce jméno souboru"));
            continue;
        }
        if (*argument == u"--plot") {
            command.plot = true;
            continue;
        }
        if (argument->startsWith(u'-') || !command.mode.isEmpty())
            return mistake(QStringLiteral("neznámý argument „%1“").arg(*argument));
        command.mode = *argument;
    }
    return command;
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int answer(const CommandLine &command)
{
    std::fputs(command.answer.toUtf8().constData(), command.exitCode == 0 ? stdout : stderr);
    return command.exitCode;
}
