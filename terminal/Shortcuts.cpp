// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window offers beyond its controls' own texts: a Czech tooltip on
// each control (which screen readers give as its description) and keyboard
// shortcuts. None of it changes the layout or what a click does.
#include "Terminal.h"

#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>

namespace {

struct Tooltip {
    const char *control;
    const char *text; // UTF-8
};

// The status line's tooltip is its own whole text.
const Tooltip tooltips[] = {
    {"Text1",
        "Řetězec režimu: PORT[:NASTAVENÍ], například COM1:9600,N,8,1, "
        "/dev/ttyUSB0:115200 nebo ttyACM0:921600,E,7,2,P.\n"
        "Nastavení: rychlost, parita N/E/O/M/S, datové bity 5–8, stop bity 1, 1,5 nebo 2, "
        "řízení toku X (XON/XOFF) nebo P (RTS/CTS).\n"
        "Při psaní nabídne přítomné porty a dříve otevřené řetězce; šipky nahoru a dolů "
        "procházejí dříve otevřené."},
    {"Text4", "Text k odeslání; Ctrl+Enter jej odešle"},
    {"Text5", "Přijatý text; Ctrl+F hledá, Ctrl+A vybere vše, Ctrl+C kopíruje"},
    {"Command4", "Odeslat text z pole ZÁPIS TEXT (Ctrl+Enter)"},
    {"Command10", "Připsat čas a obě pole do souboru DATA.TXT (Ctrl+S)"},
    {"Command9", "Zavřít sériový port"},
    {"Command8", "Otevřít port podle řetězce režimu"},
    {"Command7", "Vymazat přijatý text"},
    {"Command6", "Vymazat text k odeslání"},
    {"Command3", "Ukončit program"},
    {"Command2", "Vymazat obě pole"},
    {"Command1", "Zavřít port a upravit řetězec režimu"},
    {"Check1", "Výstup DTR (Data Terminal Ready); zaškrtnuto: zapnut"},
    {"Check2", "Výstup RTS (Request To Send); zaškrtnuto: zapnut"},
    {"Check3", "Vstup CTS (Clear To Send) ze zařízení; zaškrtnuto: zapnut"},
    {"Check4", "Vstup DSR (Data Set Ready) ze zařízení; zaškrtnuto: zapnut"},
    {"Check5", "Vstup DCD (Data Carrier Detect) ze zařízení; zaškrtnuto: zapnut"},
    {"Check6", "Vstup RI (Ring Indicator) ze zařízení; zaškrtnuto: zvoní"},
};

} // namespace

void Terminal::addTooltipsAndShortcuts()
{
    for (const Tooltip &tooltip : tooltips)
        findChild<QWidget *>(QLatin1String(tooltip.control))
            ->setToolTip(QString::fromUtf8(tooltip.text));

    // Ctrl+Enter sends from the send box, where Enter makes a new line.
    for (const QKeyCombination &keys : {Qt::ControlModifier | Qt::Key_Return,
             Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Enter})
        connect(new QShortcut(keys, Text4, nullptr, nullptr, Qt::WidgetShortcut),
            &QShortcut::activated, this, &Terminal::Command4_Click);
    connect(new QShortcut(QKeySequence::Save, this), &QShortcut::activated, this,
        &Terminal::Command10_Click);
}
