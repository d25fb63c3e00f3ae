// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Watch rules: the few lines an operator watching a device for hours looks
// for among thousands, and what each of them does. Kept as plain text
// (UTF-8, a rule a line, "#" starts a comment), in order:
//
//   # pravidla sledování
//   /chyba|error/i   barva červená
//   "PŘEHŘÁTÍ"       řeč "Přehřátí motoru", značka "přehřátí"
//
// A rule is a pattern, a text in quotes or /REGEX/flags read as a script
// reads them (LineSyntax), then one or more actions separated by commas:
//
//   barva BARVA      the matched text in that colour
//   řádek BARVA      the line's background in that colour
//   řeč ["TEXT"]     the text, or the line, said by the speech service
//   zvuk             the desktop's alert sound
//   značka ["TEXT"]  a "#" entry in the recording and a mark in the margin
//   skrýt            the line is not shown while the rule is on
//
// BARVA is one of the 16 terminal colours by its Czech name, as the
// terminal's theme has it: černá, červená, zelená, žlutá, modrá, purpurová,
// azurová, bílá, and the bright ones šedá, světle červená, světle zelená,
// světle žlutá, světle modrá, světle purpurová, světle azurová, jasně bílá;
// or #RRGGBB. A "#" right after barva or řádek begins the colour, and
// elsewhere a comment.
//
// A file with one wrong line is refused whole, naming the line and the
// reason in Czech, as a script is. Texts and patterns are kept as written,
// so a file written back reads as the same rules.
#pragma once

#include "text/CodePage.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

struct WatchAction {
    enum class Kind { Colour, LineColour, Speech, Sound, Mark, Hide };

    Kind kind = Kind::Colour;
    // Colour, LineColour: as a character style has it, a terminal colour
    // (CharacterStyle::indexed | n) or CharacterStyle::direct | 0xRRGGBB.
    quint32 colour = 0;
    // Speech, Mark: the inside of its quotes as written; empty: the line.
    QString text;

    bool isAlert() const
    {
        return kind == Kind::Speech || kind == Kind::Sound || kind == Kind::Mark;
    }
    bool operator==(const WatchAction &) const = default;
};

struct WatchRule {
    bool quoted = false; // a text in quotes, else a regular expression
    QString pattern; // the inside of the quotes, or the expression, as written
    QString flags; // the expression's
    QList<WatchAction> actions;

    bool operator==(const WatchRule &) const = default;
};

struct WatchRuleFile {
    QList<WatchRule> rules;
    // Czech; empty when the whole text was understood.
    QString refusal;
    int refusedLine = 0;
};

namespace WatchRules {

WatchRuleFile parse(const QByteArray &text);
// The rules of a file of at most a megabyte; a file that cannot be read is
// refused with the reason, at line 0.
WatchRuleFile load(const QString &path);
// Why that file was refused, naming it: "FILE, řádek N: REASON".
QString refusalIn(const QString &path, const WatchRuleFile &file);
QByteArray write(const QList<WatchRule> &rules);

// The rule's pattern for lines read in the code page, within the engine's
// budget; none, with the reason in Czech, when it cannot be read so (a
// character of its text that the code page lacks).
QRegularExpression patternOf(const WatchRule &rule, CodePage page, QString &refusal);
// What a speech or a mark action says; empty: the line.
QString textOf(const WatchAction &action);

} // namespace WatchRules
