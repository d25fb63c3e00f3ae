// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading and writing watch rules: what each line becomes, which files are
// refused whole, at which line and why, and that a file written back reads
// as the same rules. Qt Core only.
#include "receive/ShownText.h"
#include "watch/WatchRules.h"

#include <QTest>

namespace {

// A rule as a short line that a table can hold against.
QString described(const WatchRule &rule)
{
    // The names are indexed by int(action.kind), so their order must follow the values of
    // WatchAction::Kind: the six entries cover colour, line colour, speech, sound, mark and hide
    // in that order.
    static const QStringList kinds{QStringLiteral("barva"), QStringLiteral("řádek"),
        QStringLiteral("řeč"), QStringLiteral("zvuk"), QStringLiteral("značka"),
        QStringLiteral("skrýt")};
    QStringList actions;
    for (const WatchAction &action : rule.actions) {
        // An action kind outside the six known values would index past the end of this list.
        QString shown = kinds[int(action.kind)];
        // Only the two colour kinds carry a colour. A colour with the CharacterStyle::direct bit
        // set is shown as six hex digits of its low 24 bits, so "#12aBcD" reads back as "12abcd".
        // Any other colour is shown as its low byte in decimal, so "světle modrá" shows as 12.
        if (action.kind == WatchAction::Kind::Colour
            || action.kind == WatchAction::Kind::LineColour)
            shown += (action.colour & CharacterStyle::direct) != 0
                ? QStringLiteral(" %1").arg(action.colour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                : QStringLiteral(" %1").arg(action.colour & 0xFF);
        // An action with text shows it twice: once as written in the file, and once as
        // WatchRules::textOf gives it with escapes resolved. The row with escapes shows the
        // written \"Pozor\"\tteď turning into real quotes and a tab.
        if (!action.text.isEmpty())
            shown += QStringLiteral(" <%1>=<%2>").arg(action.text, WatchRules::textOf(action));
        // Each action is one comma-separated item, in the order the file lists them.
        actions.append(shown);
    }
    // A quoted pattern has no flags. A regex always prints its flag string, even an empty one,
    // which is why unflagged rows expect "regex <a> : …" with a blank before the colon.
    return (rule.quoted ? QStringLiteral("text <%1>").arg(rule.pattern)
                        : QStringLiteral("regex <%1> %2").arg(rule.pattern, rule.flags))
        + QStringLiteral(": ") + actions.join(QStringLiteral(", "));
}

} // namespace

// Each slot runs once per row of its _data function, and QFETCH picks the columns out by name.
class WatchRulesTest : public QObject {
    Q_OBJECT

private slots:
    void shouldReadEachRule_data();
    void shouldReadEachRule();
    void shouldRefuseAFileWholeNamingTheLine_data();
    void shouldRefuseAFileWholeNamingTheLine();
    // Reuses every readable file from shouldReadEachRule_data, so each of those inputs is also
    // written back and read again.
    void shouldWriteRulesThatReadTheSame_data() { shouldReadEachRule_data(); }
    void shouldWriteRulesThatReadTheSame();
    void shouldReadATextInTheCodePage_data();
    void shouldReadATextInTheCodePage();
};

// Each row pairs a file's raw bytes with the rules it must yield, each one passed through
// described().
void WatchRulesTest::shouldReadEachRule_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("rules");

    QTest::newRow("the operator's example")
        << QByteArray("# pravidla sledování\n"
                      "/chyba|error/i   barva červená\n"
                      "/^WARN/          řádek žlutá\n"
                      "\"PŘEHŘÁTÍ\"       řeč \"Přehřátí motoru\", značka \"přehřátí\"\n"
                      "/panic/          zvuk\n"
                      "/^DEBUG/         skrýt\n")
        << QStringList{"regex <chyba|error> i: barva 1", "regex <^WARN> : řádek 3",
               "text <PŘEHŘÁTÍ>: řeč <Přehřátí motoru>=<Přehřátí motoru>, značka "
               "<přehřátí>=<přehřátí>",
               "regex <panic> : zvuk", "regex <^DEBUG> : skrýt"};
    QTest::newRow("the bright colours, in any case, and #RRGGBB")
        << QByteArray("/a/ barva světle modrá, řádek JASNĚ BÍLÁ\n/b/ barva šedá, řádek #12aBcD")
        << QStringList{"regex <a> : barva 12, řádek 15", "regex <b> : barva 8, řádek 12abcd"};
    // After barva, the first # begins the colour #FF0000 and a later # begins a comment. After
    // zvuk, which takes no argument, the # already begins the comment, so rule b gets no colour.
    QTest::newRow("a colour's # is no comment; a # after it is")
        << QByteArray("/a/ barva #FF0000 # červeně\n/b/ zvuk #FF0000 je jen poznámka")
        << QStringList{"regex <a> : barva ff0000", "regex <b> : zvuk"};
    QTest::newRow("commas with or without blanks") << QByteArray(
        "\"x\" zvuk,skrýt ,značka , řeč") << QStringList{"text <x>: zvuk, skrýt, značka, řeč"};
    QTest::newRow("speech and a mark of the line itself")
        << QByteArray("/x/ řeč, značka") << QStringList{"regex <x> : řeč, značka"};
    // The raw string keeps backslashes, so the pattern and the speech text are stored still
    // escaped, while textOf resolves them.
    QTest::newRow("escapes kept as written")
        << QByteArray(R"("a\"b\\" řeč "\"Pozor\"\tteď")")
        << QStringList{"text <a\\\"b\\\\>: řeč <\\\"Pozor\\\"\\tteď>=<\"Pozor\"\tteď>"};
    // The escaped slash ends up as a plain slash in the stored pattern, while \d stays escaped for
    // the regex engine. Flags are kept in the order given.
    QTest::newRow("a slash in a pattern, all flags")
        << QByteArray(R"(/a\/b\d/isxm zvuk)") << QStringList{R"(regex <a/b\d> isxm: zvuk)"};
    // Blank lines, CR LF endings and leading blanks or tabs produce no rules and no refusal.
    QTest::newRow("CR LF, blank lines, leading blanks")
        << QByteArray("\r\n  /a/ zvuk\r\n\r\n\t\"b\" skrýt\r\n")
        << QStringList{"regex <a> : zvuk", "text <b>: skrýt"};
    QTest::newRow("an action's name in any case")
        << QByteArray("/a/ BARVA Zelená, Skrýt") << QStringList{"regex <a> : barva 2, skrýt"};
    // A file holding only a comment gives an empty rule list with no refusal.
    QTest::newRow("empty file") << QByteArray("# nic\n") << QStringList{};
}

void WatchRulesTest::shouldReadEachRule()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, rules);

    // A refusal text and the rules are both returned in one WatchRuleFile, so an empty refusal is
    // what marks success.
    const WatchRuleFile file = WatchRules::parse(text);
    QCOMPARE(file.refusal, QString());
    QStringList read;
    for (const WatchRule &rule : file.rules)
        read.append(described(rule));
    // Comparing whole lists checks both the number of rules and their order.
    QCOMPARE(read, rules);
}

// Each row gives a file, the one-based line whose fault refuses it, and the exact refusal message.
void WatchRulesTest::shouldRefuseAFileWholeNamingTheLine_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a wrong pattern, after good lines")
        << QByteArray("# sledování\n/a/ zvuk\n/(chyba/ zvuk") << 3
        << "neplatný regulární výraz /(chyba/ (chyba u znaku 7)";
    QTest::newRow("an unknown flag") << QByteArray("/a/q zvuk") << 1
                                     << "neznámý příznak regulárního výrazu „q“ (platí i, s, m, x)";
    QTest::newRow("an open pattern")
        << QByteArray("/a zvuk") << 1 << "chybí lomítko na konci regulárního výrazu";
    QTest::newRow("an open text") << QByteArray("\"a zvuk") << 1 << "chybí uzavírací uvozovka";
    QTest::newRow("an unknown escape") << QByteArray(
        R"("a\q" zvuk)") << 1 << R"(neznámá úniková sekvence „\q“ (platí \r \n \t \\ \" \xHH))";
    QTest::newRow("an empty text") << QByteArray("\"\" zvuk") << 1 << "prázdný text ve vzoru";
    QTest::newRow("no pattern first")
        << QByteArray("chyba barva červená") << 1
        << "pravidlo má začínat vzorem: textem v uvozovkách nebo /regulárním výrazem/";
    QTest::newRow("an unknown action")
        << QByteArray("/a/ zvuk, blikat") << 1
        << "neznámá akce „blikat“ (platí barva, řádek, řeč, zvuk, značka, skrýt)";
    QTest::newRow("an unknown colour")
        << QByteArray("/a/ barva fialová") << 1
        << "neznámá barva „fialová“ (platí černá, červená, zelená, žlutá, modrá, purpurová, "
           "azurová, bílá, šedá, světle červená, světle zelená, světle žlutá, světle modrá, "
           "světle purpurová, světle azurová, jasně bílá nebo #RRGGBB)";
    QTest::newRow("a colour of five digits")
        << QByteArray("/a/ řádek #12345") << 1
        << "neznámá barva „#12345“ (platí černá, červená, zelená, žlutá, modrá, purpurová, "
           "azurová, bílá, šedá, světle červená, světle zelená, světle žlutá, světle modrá, "
           "světle purpurová, světle azurová, jasně bílá nebo #RRGGBB)";
    // An action that needs a colour is refused when a comma or the line's end comes straight after
    // its name.
    QTest::newRow("a colour missing") << QByteArray("/a/ barva, zvuk") << 1 << "barva chce barvu";
    QTest::newRow("a background missing") << QByteArray("/a/ řádek") << 1 << "řádek chce barvu";
    // Leading blanks and a comment after the pattern count as no action at all.
    QTest::newRow("no action") << QByteArray("/a/  # nic") << 1 << "za vzorem chybí akce";
    // A trailing comma leaves an empty action, which is refused rather than ignored.
    QTest::newRow("an action missing after a comma")
        << QByteArray("/a/ zvuk,") << 1 << "chybí akce (mezi čárkami nebo za poslední)";
    QTest::newRow("speech of a bare word")
        << QByteArray("/a/ řeč pozor") << 1 << "řeč chce nanejvýš jeden text v uvozovkách";
    QTest::newRow("a mark of two texts") << QByteArray("/a/ značka \"a\" \"b\"") << 1
                                         << "značka chce nanejvýš jeden text v uvozovkách";
    QTest::newRow("something after the sound")
        << QByteArray("/a/ zvuk hlasitě") << 1 << "za zvuk nemá nic být";
    QTest::newRow("not UTF-8") << QByteArray("/a/ zvuk\n\"\xe8\" zvuk") << 2
                               << "řádek není v kódování UTF-8";
}

// A refused file must name its line and reason and keep no rules, even the good lines before the
// fault.
void WatchRulesTest::shouldRefuseAFileWholeNamingTheLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);

    const WatchRuleFile file = WatchRules::parse(text);
    QCOMPARE(file.refusal, reason);
    QCOMPARE(file.refusedLine, line);
    QVERIFY(file.rules.isEmpty());
}

// The round trip has three checks. Written rules must read back without refusal, they must equal
// what was read the first time, and writing them again must give the very same bytes, so one pass
// of write already reaches its fixed form.
void WatchRulesTest::shouldWriteRulesThatReadTheSame()
{
    QFETCH(QByteArray, text);

    const WatchRuleFile file = WatchRules::parse(text);
    const QByteArray written = WatchRules::write(file.rules);
    const WatchRuleFile again = WatchRules::parse(written);
    QCOMPARE(again.refusal, QString());
    // This compares WatchRule lists directly, so it relies on WatchRule's equality covering every
    // field that parse fills.
    QCOMPARE(again.rules, file.rules);
    QCOMPARE(WatchRules::write(again.rules), written);
}

// Each row turns a file's first rule into a regular expression for one code page, then tests a
// line against it. The refusal column is empty when patternOf accepts the rule.
void WatchRulesTest::shouldReadATextInTheCodePage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<QString>("refusal");

    // Quoted text is matched literally, so "(" needs no escaping and the dot in the next row is
    // not a wildcard.
    QTest::newRow("a text matches as it is, no pattern in it")
        << QByteArray(R"("a.b(" zvuk)") << CodePage::Windows1250 << "x a.b( y" << true << "";
    QTest::newRow("a dot in a text is no wildcard")
        << QByteArray(R"("a.b" zvuk)") << CodePage::Windows1250 << "axb" << false << "";
    // The \xf8 escape is a byte, interpreted through the code page; under Windows-1250 it is the
    // same ř that the Windows1250 test encodes as 0xF8.
    QTest::newRow("a byte escape reads in the code page")
        << QByteArray(R"("\xf8" zvuk)") << CodePage::Windows1250 << "ř" << true << "";
    // Text the code page cannot hold is refused by patternOf, and the message names the character
    // and the code page.
    QTest::newRow("a character the code page lacks")
        << QByteArray("\"ж\" zvuk") << CodePage::Iso8859_2 << "ж" << false
        << "znak „ж“ v kódování ISO-8859-2 není";
    QTest::newRow("a pattern's flag")
        << QByteArray("/CHYBA/i zvuk") << CodePage::Utf8 << "chyba" << true << "";
}

void WatchRulesTest::shouldReadATextInTheCodePage()
{
    QFETCH(QByteArray, text);
    QFETCH(CodePage, page);
    QFETCH(QString, line);
    QFETCH(bool, matches);
    QFETCH(QString, refusal);

    QString refused;
    // If parse refused or read no rule, value(0) yields a default-constructed WatchRule rather
    // than failing.
    const QRegularExpression pattern
        = WatchRules::patternOf(WatchRules::parse(text).rules.value(0), page, refused);
    QCOMPARE(refused, refusal);
    // A refused pattern counts as no match whatever the returned expression holds, so rows with a
    // refusal expect false.
    QCOMPARE(refused.isEmpty() && pattern.match(line).hasMatch(), matches);
}

QTEST_GUILESS_MAIN(WatchRulesTest)
#include "tst_watchrules.moc"
