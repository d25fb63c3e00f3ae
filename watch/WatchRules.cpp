// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WatchRules.h"

#include "receive/ShownText.h"
#include "text/LineSyntax.h"
#include "text/Reasons.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <variant>

namespace {

using LineSyntax::quoted;
using LineSyntax::Refusal;
using LineSyntax::Token;
using Kind = WatchAction::Kind;

// The terminal colours by their index.
constexpr std::array<const char16_t *, 16> colourNames{u"černá", u"červená", u"zelená", u"žlutá",
    u"modrá", u"purpurová", u"azurová", u"bílá", u"šedá", u"světle červená", u"světle zelená",
    u"světle žlutá", u"světle modrá", u"světle purpurová", u"světle azurová", u"jasně bílá"};

// Pairs each action kind with its keyword; the same table serves reading and writing.
struct ActionName {
    Kind kind;
    const char16_t *name;
};
constexpr std::array<ActionName, 6> actionNames{
    {{Kind::Colour, u"barva"}, {Kind::LineColour, u"řádek"}, {Kind::Speech, u"řeč"},
        {Kind::Sound, u"zvuk"}, {Kind::Mark, u"značka"}, {Kind::Hide, u"skrýt"}}};

// Returns an empty string for a kind that is not in the table.
QString nameOf(Kind kind)
{
    for (const ActionName &each : actionNames)
        if (each.kind == kind)
            return QString::fromUtf16(each.name);
    return {};
}

QString colourList()
{
    QStringList names;
    for (const char16_t *name : colourNames)
        names.append(QString::fromUtf16(name));
    return names.join(QStringLiteral(", "));
}

// "#FF8000" gives the direct flag with 0xFF8000. A name compared without case, such as "Zelená",
// gives the indexed flag with its index, 2. Anything else is refused with the list of valid names.
quint32 colourNamed(const QString &name)
{
    static const QRegularExpression direct(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (direct.match(name).hasMatch())
        return CharacterStyle::direct | name.sliced(1).toUInt(nullptr, 16);
    for (size_t i = 0; i < colourNames.size(); ++i)
        if (name.compare(QString::fromUtf16(colourNames[i]), Qt::CaseInsensitive) == 0)
            return CharacterStyle::indexed | quint32(i);
    throw Refusal{
        QStringLiteral("neznámá barva %1 (platí %2 nebo #RRGGBB)").arg(quoted(name), colourList())};
}

QString colourName(quint32 colour)
{
    // Direct colours come out as six upper-case hex digits, so "#ff8000" is written "#FF8000".
    // Otherwise the low four bits pick the name.
    if ((colour & CharacterStyle::direct) != 0)
        return QStringLiteral("#%1").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
    return QString::fromUtf16(colourNames[colour & 0xF]);
}

// A word, a text in quotes or the comma between two actions.
struct Comma { };
using Item = std::variant<Token, Comma>;

// A # right after barva or řádek begins the colour, elsewhere a comment.
bool beginsComment(QStringView rest, const std::vector<Item> &items)
{
    // A # with no word before it, or right after a comma, begins a comment.
    if (!rest.startsWith(u'#') || items.empty() || !std::holds_alternative<Token>(items.back()))
        return rest.startsWith(u'#');
    const QString last = std::get<Token>(items.back()).text.toLower();
    // In '"x" barva #FF0000' the # begins the colour; in '"x" zvuk # note' it begins a comment.
    return last != nameOf(Kind::Colour) && last != nameOf(Kind::LineColour);
}

// The words as read stop at a blank or a quote only: the commas in them
// part actions.
void appendWords(const QString &words, std::vector<Item> &items)
{
    // "barva,zvuk" becomes barva, Comma, zvuk. Empty parts are skipped, so "zvuk," gives zvuk and
    // Comma, and an empty action shows up later as nothing between two commas.
    const QStringList parts = words.split(u',');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            items.push_back(Comma{});
        if (!parts[i].isEmpty())
            items.push_back(Token{Token::Kind::Word, parts[i], {}, {}});
    }
}

WatchRule ruleStart(LineSyntax::LineReader &reader)
{
    WatchRule rule;
    if (reader.next() == u'"') {
        const Token text = reader.quotedText();
        // Empty quoted text is refused.
        if (text.bytes.isEmpty())
            throw Refusal{QStringLiteral("prázdný text ve vzoru")};
        rule.quoted = true;
        rule.pattern = text.text;
    } else if (reader.next() == u'/') {
        const Token pattern = reader.pattern();
        // The result is not kept; the rule stores only the pattern's text and flags.
        LineSyntax::patternOf(pattern);
        rule.pattern = pattern.text;
        rule.flags = pattern.flags;
    } else {
        throw Refusal{QStringLiteral(
            "pravidlo má začínat vzorem: textem v uvozovkách nebo /regulárním výrazem/")};
    }
    return rule;
}

WatchAction actionOf(const std::vector<Token> &tokens)
{
    // Reached by two commas in a row, or by a comma with nothing after it.
    if (tokens.empty())
        throw Refusal{QStringLiteral("chybí akce (mezi čárkami nebo za poslední)")};
    const QString name = tokens[0].text.toLower();
    const auto known = std::find_if(actionNames.begin(), actionNames.end(),
        [&](const ActionName &each) { return name == QStringView(each.name); });
    // Keywords match without case. A quoted first token is refused and shown as "…" rather than as
    // its text.
    if (tokens[0].kind != Token::Kind::Word || known == actionNames.end())
        throw Refusal{
            QStringLiteral("neznámá akce %1 (platí barva, řádek, řeč, zvuk, značka, skrýt)")
                .arg(quoted(
                    tokens[0].kind == Token::Kind::Word ? tokens[0].text : QStringLiteral("…")))};
    WatchAction action{known->kind, 0, {}};
    const std::vector<Token> arguments(tokens.begin() + 1, tokens.end());
    const bool anyQuoted = std::any_of(arguments.begin(), arguments.end(),
        [](const Token &each) { return each.kind != Token::Kind::Word; });
    switch (action.kind) {
    case Kind::Colour:
    case Kind::LineColour: {
        if (arguments.empty() || anyQuoted)
            throw Refusal{QStringLiteral("%1 chce barvu").arg(name)};
        QStringList words;
        for (const Token &each : arguments)
            words.append(each.text);
        // Words are rejoined with single spaces, so a two-word name such as "světle červená" still
        // matches.
        action.colour = colourNamed(words.join(u' '));
        break;
    }
    case Kind::Speech:
    case Kind::Mark:
        // Speech and Mark take no argument or exactly one quoted text, which replaces the line's
        // text when said.
        if (arguments.size() > 1 || (arguments.size() == 1 && !anyQuoted))
            throw Refusal{QStringLiteral("%1 chce nanejvýš jeden text v uvozovkách").arg(name)};
        if (!arguments.empty())
            action.text = arguments[0].text;
        break;
    case Kind::Sound:
    case Kind::Hide:
        // Sound and Hide take no arguments.
        if (!arguments.empty())
            throw Refusal{QStringLiteral("za %1 nemá nic být").arg(name)};
        break;
    }
    return action;
}

WatchRule ruleOf(const QString &line)
{
    LineSyntax::LineReader reader(line, CodePage::Utf8);
    // A blank line or a line starting with # gives a rule with no actions, which parse() drops.
    if (!reader.skipBlanks() || reader.next() == u'#')
        return {};
    WatchRule rule = ruleStart(reader);
    std::vector<Item> items;
    // Items are read until the line ends or a comment begins.
    while (reader.skipBlanks() && !beginsComment(reader.rest(), items)) {
        if (reader.next() == u'"')
            items.push_back(reader.quotedText());
        else
            appendWords(reader.word().text, items);
    }
    if (items.empty())
        throw Refusal{QStringLiteral("za vzorem chybí akce")};
    std::vector<Token> tokens;
    for (const Item &item : items) {
        // Each comma closes one action. For example, '"ERR" barva červená, řeč "Chyba"' gives
        // Colour with index 1 and Speech with "Chyba".
        if (std::holds_alternative<Comma>(item))
            rule.actions.append(actionOf(std::exchange(tokens, {})));
        else
            tokens.push_back(std::get<Token>(item));
    }
    // The group after the last comma is the final action; if it is empty, actionOf() refuses it.
    rule.actions.append(actionOf(tokens));
    return rule;
}

QString written(const WatchAction &action)
{
    const QString name = nameOf(action.kind);
    switch (action.kind) {
    case Kind::Colour:
    case Kind::LineColour:
        return name + u' ' + colourName(action.colour);
    case Kind::Speech:
    case Kind::Mark:
        // Speech and Mark text is written back inside quotes as stored; without text only the
        // keyword is written.
        return action.text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, action.text);
    case Kind::Sound:
    case Kind::Hide:
        break;
    }
    return name;
}

} // namespace

WatchRuleFile WatchRules::parse(const QByteArray &text)
{
    WatchRuleFile file;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray bytes = lines[i];
        // Lines end in LF, and one CR before the LF is dropped, so CRLF files read the same.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        try {
            // A fresh decoder for each line keeps an invalid sequence from carrying over into the
            // next line.
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString line = utf8(bytes);
            if (utf8.hasError())
                throw Refusal{QStringLiteral("řádek není v kódování UTF-8")};
            const WatchRule rule = ruleOf(line);
            if (!rule.actions.isEmpty())
                file.rules.append(rule);
        } catch (const Refusal &refusal) {
            // The first refusal discards every rule read so far and gives its reason with a line
            // number counted from 1.
            return {{}, refusal.reason, int(i) + 1};
        }
    }
    return file;
}

QByteArray WatchRules::write(const QList<WatchRule> &rules)
{
    // The file begins with a comment line; each rule follows as its pattern, a space and its
    // actions joined by ", ".
    QString text = QStringLiteral("# pravidla sledování\n");
    for (const WatchRule &rule : rules) {
        QStringList actions;
        for (const WatchAction &action : rule.actions)
            actions.append(written(action));
        text += (rule.quoted ? QStringLiteral("\"%1\"").arg(rule.pattern)
                             : LineSyntax::writtenPattern(rule.pattern, rule.flags))
            + u' ' + actions.join(QStringLiteral(", ")) + u'\n';
    }
    return text.toUtf8();
}

// A text in quotes is matched as it reads in the code page, as a script's
// expect matches it.
QRegularExpression WatchRules::patternOf(const WatchRule &rule, CodePage page, QString &refusal)
{
    try {
        // A regular-expression rule is built from its text and flags. A quoted rule is decoded in
        // the code page and escaped, so it matches literally. A refusal leaves its reason in
        // refusal and returns an empty expression.
        if (!rule.quoted)
            return LineSyntax::withBudget(
                LineSyntax::patternOf({Token::Kind::Pattern, rule.pattern, {}, rule.flags}));
        const QString text
            = LineSyntax::decode(page, LineSyntax::LineReader(rule.pattern, page).wholeText());
        return LineSyntax::withBudget(QRegularExpression(
            QRegularExpression::escape(text), QRegularExpression::UseUnicodePropertiesOption));
    } catch (const Refusal &refused) {
        refusal = refused.reason;
        return {};
    }
}

QString WatchRules::textOf(const WatchAction &action)
{
    // The action's text is read and decoded as UTF-8 through the same reader as quoted patterns.
    return LineSyntax::decode(
        CodePage::Utf8, LineSyntax::LineReader(action.text, CodePage::Utf8).wholeText());
}

WatchRuleFile WatchRules::load(const QString &path)
{
    constexpr qint64 largest = 1 << 20;
    QFile file(path);
    // errno is cleared first, so a file that opens but is larger than 1 MiB (1048576 bytes) is
    // refused as EFBIG.
    errno = 0;
    if (!file.open(QIODevice::ReadOnly) || file.size() > largest) {
        WatchRuleFile refused;
        refused.refusal = fileFailureReason(errno != 0 ? errno : EFBIG);
        return refused;
    }
    return parse(file.readAll());
}

QString WatchRules::refusalIn(const QString &path, const WatchRuleFile &file)
{
    // ", řádek N" is added only when refusedLine is positive, as parse() sets it.
    const QString line
        = file.refusedLine > 0 ? QStringLiteral(", řádek %1").arg(file.refusedLine) : QString();
    return QDir::toNativeSeparators(path) + line + QStringLiteral(": ") + file.refusal;
}
