// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CommandLine.h"

#include <cstdio>

namespace {

// The help text, printed alone for -h or --help and after the complaint of every mistake.
const QString usage = QStringLiteral(
    "Použití: comterm [--record SOUBOR] [--plot] [--watch PRAVIDLA] [REŽIM]\n"
    "        comterm --script SKRIPT [--record SOUBOR] REŽIM\n"
    "Terminál sériového portu. S řetězcem režimu otevře ten port hned po startu.\n"
    "\n"
    "Řetězec režimu: PORT[:NASTAVENÍ]\n"
    "  PORT       COMn (na Linuxu /dev/ttyS(n-1)), cesta k zařízení nebo jméno v /dev\n"
    "  NASTAVENÍ  rychlost[,parita[,datové bity[,stop bity[,řízení toku]]]]\n"
    "             parita N, E, O, M nebo S; datové bity 5 až 8; stop bity 1, 1.5 nebo 2\n"
    "             (1.5 s tečkou; Linux jej nastavit neumí, port s ním odmítne);\n"
    "             řízení toku X (XON/XOFF) nebo P (RTS/CTS); výchozí N, 8, 1\n"
    "Port na jiném počítači:\n"
    "  rfc2217://POČÍTAČ:PORT[:NASTAVENÍ]  sériový port za serverem RFC 2217 (ser2net);\n"
    "                                      bez nastavení zůstane to, co má server\n"
    "  tcp://POČÍTAČ:PORT                  prostý proud bajtů, bez nastavení\n"
    "  POČÍTAČ je jméno, adresa IPv4 nebo adresa IPv6 v hranatých závorkách;\n"
    "  PORT 1 až 65535\n"
    "Příklady:\n"
    "  comterm COM1:9600,N,8,1\n"
    "  comterm /dev/ttyUSB0:115200\n"
    "  comterm /dev/serial/by-id/usb-FTDI_FT232R-if00-port0:19200,N,8,1,X\n"
    "  comterm rfc2217://192.168.1.20:7000:115200,N,8,1\n"
    "  comterm tcp://[::1]:4001\n"
    "\n"
    "Volby:\n"
    "  --record SOUBOR  hned od startu připisuje průběžný záznam do souboru\n"
    "                   (přijaté a odeslané řádky a stav portu, s časem)\n"
    "  --plot           hned od startu ukáže graf přijatých čísel\n"
    "  --watch PRAVIDLA pravidla sledování z tohoto souboru (UTF-8, pravidlo na\n"
    "                   řádek: vzor a akce barva, řádek, řeč, zvuk, značka, skrýt)\n"
    "  --script SKRIPT  bez okna otevře port, provede skript a to, co přijde,\n"
    "                   vypisuje na standardní výstup; skončí s kódem 0 (skript\n"
    "                   doběhl), 1 (expect nedočkal), 2 (chyba v argumentech),\n"
    "                   3 (port se neotevřel), 4 (skript odmítnut), 5 (záznam\n"
    "                   nelze zapsat), 6 (port odpojen), 7 (vzor příliš\n"
    "                   náročný), 129 (SIGHUP), 130 (Ctrl+C), 143 (SIGTERM)\n"
    "                   nebo s kódem příkazu exit\n"
    "  -h, --help       vypíše tuto nápovědu\n"
    "\n"
    "Skript (soubor nejvýš 4 MiB v UTF-8, krok na řádek, # začíná poznámku):\n"
    "  send \"TEXT\"            odešle text (\\r \\n \\t \\\\ \\\" \\xHH), nic nepřidá\n"
    "  sendsecret \"TEXT\"      odešle jako send, v záznamu jen ****** (heslo)\n"
    "  sendhex 1B 5B 32 4A    odešle bajty\n"
    "  expect \"TEXT\" [timeout DOBA] [else NÁVĚŠTÍ]   čeká na text (výchozí 10 s)\n"
    "  expect /VÝRAZ/i [timeout DOBA] [else NÁVĚŠTÍ]  čeká na regulární výraz\n"
    "  label JMÉNO, goto JMÉNO, wait DOBA, dtr on|off, rts on|off,\n"
    "  break [DOBA] (250 ms), mark \"TEXT\", exit KÓD (0 až 255),\n"
    "  encoding utf-8|iso-8859-2|cp852|windows-1250, pace ZNAK_MS [ŘÁDEK_MS]\n"
    "  DOBA je 500ms, 2s nebo počet sekund (1.5)\n"
    "  -v, --version    vypíše verzi\n");

} // namespace

namespace {

// The refusal: the complaint, a blank line and the whole help text, with exit code 2 and the mode
// and every file left empty, so nothing is started.
CommandLine mistake(const QString &what)
{
    return {{}, {}, {}, QStringLiteral("comterm: %1\n\n").arg(what) + usage, 2};
}

} // namespace

// Reads the arguments left to right in one pass, so the first problem met is the one reported; -h
// or -v answers at once only when no earlier argument was refused. A repeated option keeps its
// last value.
CommandLine readCommandLine(const QStringList &arguments)
{
    CommandLine command;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == u"-h" || *argument == u"--help")
            return {{}, {}, {}, usage, 0};
        if (*argument == u"-v" || *argument == u"--version")
            return {{}, {}, {}, QStringLiteral("comterm " COMTERM_VERSION "\n"), 0};
        // An option that takes a file, as --record FILE or --record=FILE.
        const auto fileOption = [&](const char16_t *name, QString &file) {
            const QString option = QString::fromUtf16(name);
            // The test against option + '=' lets "--record=x" match while "--recording" matches
            // neither form and falls through to the unknown-argument check.
            if (*argument != option && !argument->startsWith(option + u'='))
                return false;
            // With '=', the value is everything past the first '=', so "--record=a=b" names the
            // file a=b. Without it, the next argument is taken whatever it looks like, even one
            // starting with '-', and the iterator is advanced so the loop skips it; at the end of
            // the list the value is empty, which each caller refuses.
            file = argument->contains(u'=')              ? argument->section(u'=', 1)
                : std::next(argument) != arguments.end() ? *++argument
                                                         : QString();
            return true;
        };
        if (fileOption(u"--record", command.recordFile)) {
            if (command.recordFile.isEmpty())
                return mistake(QStringLiteral("--record chce jméno souboru"));
            continue;
        }
        if (fileOption(u"--watch", command.watchFile)) {
            if (command.watchFile.isEmpty())
                return mistake(QStringLiteral("--watch chce jméno souboru s pravidly"));
            continue;
        }
        if (fileOption(u"--script", command.scriptFile)) {
            if (command.scriptFile.isEmpty())
                return mistake(QStringLiteral("--script chce jméno souboru se skriptem"));
            continue;
        }
        if (*argument == u"--plot") {
            command.plot = true;
            continue;
        }
        // Any unknown argument beginning with '-', a lone "-" included, or a second bare argument
        // is refused, so at most one mode is taken.
        if (argument->startsWith(u'-') || !command.mode.isEmpty())
            return mistake(QStringLiteral("neznámý argument „%1“").arg(*argument));
        command.mode = *argument;
    }
    // Checked only after the loop, so the mode may come before or after --script.
    if (!command.scriptFile.isEmpty() && command.mode.isEmpty()) {
        CommandLine refused = mistake(QStringLiteral("--script chce i řetězec režimu portu"));
        refused.scriptFile = command.scriptFile; // said without a display
        return refused;
    }
    return command;
}

QStringList argumentsOf(int argc, char **argv)
{
    QStringList arguments;
    // Starts at 1 to skip the program's name; each argument is decoded with the local 8-bit
    // encoding.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

int answer(const CommandLine &command)
{
    // The answer is written as UTF-8 whatever the locale, and the exit code is given back
    // unchanged.
    std::fputs(command.answer.toUtf8().constData(), command.exitCode == 0 ? stdout : stderr);
    return command.exitCode;
}
