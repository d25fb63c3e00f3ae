// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The watch rules at work on what arrives: each whole line matched once,
// when its end comes, as the received document reads it; where a pattern
// matched, as characters and as the bytes a view colours; a pattern that
// would run away; a flood paced into two announcements with every line
// marked; alerts after the line that caused them; rules changed while lines
// arrive. Qt Core only, the time handed in.
#include "receive/Arrivals.h"
#include "receive/ShownText.h"
#include "watch/Watcher.h"

#include <QSignalSpy>
#include <QTest>

// QSignalSpy stores the arguments of Watcher::matched as QVariant. Without this declaration,
// value<WatchMatch>() could not read them back.
Q_DECLARE_METATYPE(WatchMatch)

namespace {

// A fixture that the parser refuses stops the whole run with qFatal. That way a mistyped rule
// cannot pass itself off as a watcher that matched nothing.
QList<WatchRule> rulesOf(const QByteArray &text)
{
    const WatchRuleFile file = WatchRules::parse(text);
    if (!file.refusal.isEmpty())
        qFatal("a fixture's rule is refused: %s", qPrintable(file.refusal));
    return file.rules;
}

// A match as a short line that a table can hold against: after which
// piece, the rule, where the line starts, its text and what was found.
QString described(int piece, const WatchMatch &match)
{
    // Each found range is written as from-to in characters of the line's text, with the end
    // excluded.
    QStringList found;
    for (const auto &[from, to] : match.found)
        found.append(QStringLiteral("%1-%2").arg(from).arg(to));
    // For example, piece 2 matching rule 0 on the line at byte 0 gives "2: rule 0 @0 „xx chyba yy“
    // 3-8".
    return QStringLiteral("%1: rule %2 @%3 „%4“ %5")
        .arg(piece)
        .arg(match.rule)
        .arg(match.lineStart)
        .arg(match.text, found.join(u' '));
}

// A fixed time in milliseconds since the epoch. The tests give each take() a time counted from it,
// so no test depends on the wall clock.
constexpr qint64 start = 1'800'000'000'000;

} // namespace

class WatcherTest : public QObject {
    Q_OBJECT

private slots:
    void shouldMatchEachWholeLineOnce_data();
    void shouldMatchEachWholeLineOnce();
    void shouldMarkMatchedTextByItsBytes();
    void shouldMatchALineAcrossTheRecordLettingGo();
    void shouldSwitchOffAPatternThatRunsAway();
    void shouldPaceAFloodAndMarkEveryLine();
    void shouldAlertAfterTheLineReachedTheRecording();
    void shouldUseNewRulesFromTheNextWholeLine();
};

void WatcherTest::shouldMatchEachWholeLineOnce_data()
{
    // lineFeedBreaks sets whether a lone LF ends a line. matches lists, in order, every match
    // described as after which piece it came.
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<bool>("lineFeedBreaks");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QStringList>("matches");

    const auto w1250 = CodePage::Windows1250;
    // The line is only whole once the CR in piece 2 arrives, so that is the piece it is reported
    // after. "chyba" takes characters 3 to 8 of "xx chyba yy".
    QTest::newRow("a line in two pieces, matched when whole")
        << QByteArray("\"chyba\" zvuk") << w1250 << false
        << QList<QByteArray>{"xx chy", "ba yy", "\r"}
        << QStringList{"2: rule 0 @0 „xx chyba yy“ 3-8"};
    // The second "chyba" still lacks its CR, so only the first line is matched.
    QTest::newRow("a line without its end is not matched yet")
        << QByteArray("\"chyba\" zvuk") << w1250 << false << QList<QByteArray>{"chyba\rchyba"}
        << QStringList{"0: rule 0 @0 „chyba“ 0-5"};
    // Both CRs are in piece 0, so both lines match there. The second line starts at byte 3, where
    // the LF is, but its text is only "OK". The last piece, the lone "\n", adds nothing.
    QTest::newRow("CR LF: the next line starts at the LF, which is no part of it")
        << QByteArray("/^OK$/ skrýt") << w1250 << false << QList<QByteArray>{"OK\r\nOK\r", "\n"}
        << QStringList{"0: rule 0 @0 „OK“ 0-2", "0: rule 0 @3 „OK“ 0-2"};
    // The LFs are dropped from the text, leaving one line "abchyba". "^chyba" fails on it, while
    // "ab" is found at 0-2.
    QTest::newRow("a lone LF breaks no line and shows nothing")
        << QByteArray("/^chyba/ zvuk\n\"ab\" zvuk") << w1250 << false
        << QList<QByteArray>{"a\nb\nchyba\r"} << QStringList{"0: rule 1 @0 „abchyba“ 0-2"};
    // Here the LFs end "a" and "b" as lines of their own, so "chyba" is a line starting at byte 4
    // and "ab" never occurs on one line.
    QTest::newRow("a lone LF breaks a line when the document says so")
        << QByteArray("/^chyba/ zvuk\n\"ab\" zvuk") << w1250 << true
        << QList<QByteArray>{"a\nb\nchyba\r"} << QStringList{"0: rule 0 @4 „chyba“ 0-5"};
    QTest::newRow("Czech in Windows-1250") << QByteArray("\"PŘEHŘÁTÍ\" řeč") << w1250 << false
                                           << QList<QByteArray>{"P\xd8"
                                                                "EH\xd8\xc1T\xcd\r"}
                                           << QStringList{"0: rule 0 @0 „PŘEHŘÁTÍ“ 0-8"};
    // Read as UTF-8, those bytes do not decode to the Czech word, so no rule matches.
    QTest::newRow("Windows-1250 bytes read as UTF-8 do not match")
        << QByteArray("\"PŘEHŘÁTÍ\" řeč") << CodePage::Utf8 << false
        << QList<QByteArray>{"P\xd8"
                             "EH\xd8\xc1T\xcd\r"}
        << QStringList{};
    // The first piece ends in the first byte of a two-byte character. The line is only matched in
    // piece 1, once it is whole, at characters 6-14 of the decoded text.
    QTest::newRow("Czech in UTF-8, a character split between pieces")
        << QByteArray("\"přehřátí\" řeč") << CodePage::Utf8 << false
        << QList<QByteArray>{"motor p\xc5",
               "\x99"
               "eh\xc5\x99\xc3\xa1t\xc3\xad\r"}
        << QStringList{"1: rule 0 @0 „motor přehřátí“ 6-14"};
    // Rule 0 reports every run of digits in one match, 2-4 and 7-10. Matches from different rules
    // on one line come in the order of the rules.
    QTest::newRow("every match of a colouring rule, in order of the rules")
        << QByteArray("/\\d+/ barva červená\n/^a/ řádek modrá") << w1250 << false
        << QList<QByteArray>{"a 12 b 345\r"}
        << QStringList{"0: rule 0 @0 „a 12 b 345“ 2-4 7-10", "0: rule 1 @0 „a 12 b 345“ 0-1"};
    // The empty line between the two CRs starts at byte 2 and matches "^$" with the empty range
    // 0-0.
    QTest::newRow("an empty line is a line")
        << QByteArray("/^$/ značka") << w1250 << false << QList<QByteArray>{"a\r\rb\r"}
        << QStringList{"0: rule 0 @2 „“ 0-0"};
}

void WatcherTest::shouldMatchEachWholeLineOnce()
{
    QFETCH(QByteArray, rules);
    QFETCH(CodePage, page);
    QFETCH(bool, lineFeedBreaks);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QStringList, matches);

    Arrivals arrivals;
    arrivals.setLineFeedBreaks(lineFeedBreaks);
    Watcher watcher(arrivals);
    watcher.setCodePage(page);
    watcher.setRules(rulesOf(rules));
    QStringList found;
    // The lambda reads piece by reference, so each match is labelled with the index of the piece
    // being taken when it fired.
    int piece = 0;
    connect(&watcher, &Watcher::matched, this,
        [&](const WatchMatch &match) { found.append(described(piece, match)); });
    for (; piece < pieces.size(); ++piece)
        arrivals.take(pieces[piece], start + piece * 3000);
    QCOMPARE(found, matches);
}

// A view colours bytes: the characters found map to the bytes they came in.
void WatcherTest::shouldMarkMatchedTextByItsBytes()
{
    Arrivals arrivals;
    Watcher watcher(arrivals);
    watcher.setCodePage(CodePage::Utf8);
    watcher.setRules(rulesOf("/\\d+/ barva červená, řádek #102030\n/nic/ skrýt\n/ť/ značka"));
    // The second line starts at byte 2: ž takes 2 bytes, l 1, u 1, ť 2 and the space 1. So "12",
    // at characters 5 to 7, sits at bytes 7 to 9 from the line's start, the range the Colour paint
    // carries.
    arrivals.take("x\r\xc5\xbelu\xc5\xa5 12\rnic\r");

    using Kind = WatchAction::Kind;
    // indexed marks a palette number, here 1 for červená. direct marks an RGB value, here the
    // #102030 written in the rule.
    const quint32 red = CharacterStyle::indexed | 1;
    const quint32 background = CharacterStyle::direct | 0x102030;
    const QList<WatchMarks::Line> lines = watcher.marks().linesIn(0, arrivals.total());
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].start, 2);
    // A line's paints come in the order of the rules. The paints that cover the whole line,
    // LineColour and Mark, carry the range 0-0.
    QCOMPARE(lines[0].paints,
        (QList<WatchMarks::Paint>{{watcher.idOf(0), Kind::Colour, 7, 9, red},
            {watcher.idOf(0), Kind::LineColour, 0, 0, background},
            {watcher.idOf(2), Kind::Mark, 0, 0, 0}}));
    QCOMPARE(lines[1].start, 12);
    QCOMPARE(lines[1].paints, (QList<WatchMarks::Paint>{{watcher.idOf(1), Kind::Hide, 0, 0, 0}}));
    // The range 3 to 12 falls inside the first marked line and stops at the start of the second,
    // yet returns neither. So lines are picked by where they start.
    QCOMPARE(watcher.marks().linesIn(3, 12).size(), 0);
    // Matching and hiding a line does not switch a rule off.
    QVERIFY(watcher.isOn(watcher.idOf(1)));
}

// The arrivals let their record go once a block is full: a line begun
// before is still matched whole, where it starts among all that arrived.
void WatcherTest::shouldMatchALineAcrossTheRecordLettingGo()
{
    Arrivals arrivals;
    Watcher watcher(arrivals);
    watcher.setRules(rulesOf("\"chyba motoru\" zvuk"));
    QSignalSpy matched(&watcher, &Watcher::matched);
    // Each filler is a whole 100-byte line. As many of them are taken as fit in
    // ReceivedText::blockSize, enough to fill a block.
    const QByteArray filler = QByteArray(99, 'x') + '\r';
    for (qsizetype i = 0; i < ReceivedText::blockSize / filler.size(); ++i)
        arrivals.take(filler);
    const qint64 lineStart = arrivals.total();
    arrivals.take("chyba ");
    arrivals.take("motoru\r");

    QCOMPARE(matched.size(), 1);
    const auto match = matched[0][0].value<WatchMatch>();
    QCOMPARE(match.text, QStringLiteral("chyba motoru"));
    // lineStart counts every byte that ever arrived, not a position in what the record still
    // keeps.
    QCOMPARE(match.lineStart, lineStart);
}

void WatcherTest::shouldSwitchOffAPatternThatRunsAway()
{
    Arrivals arrivals;
    Watcher watcher(arrivals);
    // Each a can be taken by either branch, and the line ends in b, so $ never holds. The engine
    // is left to try every way of splitting the 5 000 a's.
    watcher.setRules(rulesOf("/(a|a)+$/ barva červená\n\"b\" zvuk"));
    QSignalSpy off(&watcher, &Watcher::switchedOff);
    QSignalSpy matched(&watcher, &Watcher::matched);
    arrivals.take(QByteArray(5000, 'a') + "b\r");
    arrivals.take(QByteArray(5000, 'a') + "b\r");

    // The rule is reported off once, at the first long line. The second long line does not report
    // it again.
    QCOMPARE(off.size(), 1);
    QCOMPARE(off[0][0].toInt(), 0);
    QCOMPARE(off[0][1].toString(), QStringLiteral("vzor je pro tento text příliš náročný"));
    QCOMPARE(watcher.offReason(0), off[0][1].toString());
    QVERIFY(!watcher.isOn(watcher.idOf(0)));
    // Rule 1 still matches both lines after rule 0 is switched off.
    QCOMPARE(matched.size(), 2);
    QCOMPARE(matched[0][0].value<WatchMatch>().rule, 1);
    QCOMPARE(matched[1][0].value<WatchMatch>().rule, 1);
}

// Ten thousand matching lines within a second: said once at once, then
// once with the count when the period is over, though nothing more comes;
// each alert noted for the recording; every line marked.
void WatcherTest::shouldPaceAFloodAndMarkEveryLine()
{
    Arrivals arrivals;
    Watcher watcher(arrivals);
    watcher.setRules(rulesOf("/chyba/ řeč \"Chyba\", značka"));
    QSignalSpy spoken(&watcher, &Watcher::spoken);
    QSignalSpy noted(&watcher, &Watcher::noted);
    // Line i arrives at start + i/10 ms, so all 10 000 lines come within the first 999 ms.
    for (int i = 0; i < 10'000; ++i)
        arrivals.take(QByteArray("chyba ") + QByteArray::number(i) + '\r', start + i / 10);

    QCOMPARE(spoken.size(), 1);
    QCOMPARE(spoken[0][0].toString(), QStringLiteral("Chyba"));
    // Each alert is announced at once only for the first line. Both the speech and the mark are
    // noted, each with its time.
    QCOMPARE(noted.size(), 2);
    QCOMPARE(noted[0][0].toString(), QStringLiteral("řeč: Chyba"));
    QCOMPARE(noted[1][0].toString(), QStringLiteral("značka: chyba 0"));
    QCOMPARE(noted[1][1].toLongLong(), start);

    // The test drives the pacer with its own times. One millisecond before the period ends,
    // nothing more is said.
    watcher.pacer().release(start + AlertPacer::periodMs - 1);
    QCOMPARE(spoken.size(), 1);
    watcher.pacer().release(start + AlertPacer::periodMs);
    QCOMPARE(spoken.size(), 2);
    // The held-back alerts are said once with their count: 9 999 lines after the first.
    QCOMPARE(spoken[1][0].toString(), QStringLiteral("Chyba ×9\u00A0999"));
    QCOMPARE(noted.size(), 4);
    // The summary note names the last line that matched, "chyba 9999".
    QCOMPARE(noted[3][0].toString(), QStringLiteral("značka: chyba 9999 ×9\u00A0999"));
    QCOMPARE(noted[3][1].toLongLong(), start + AlertPacer::periodMs);
    // Nothing arrived during the second period, so its end says nothing.
    watcher.pacer().release(start + 2 * AlertPacer::periodMs);
    QCOMPARE(spoken.size(), 2);

    QCOMPARE(watcher.marks().lineCount(), 10'000);
    // The last line, "chyba 9999\r", is 11 bytes long, so this range holds exactly that line.
    const QList<WatchMarks::Line> last
        = watcher.marks().linesIn(arrivals.total() - 11, arrivals.total());
    QCOMPARE(last.size(), 1);
    QCOMPARE(last[0].paints.size(), 1);
    QCOMPARE(last[0].paints[0].kind, WatchAction::Kind::Mark);
}

// The recording hears the lines by a connection made after the watcher's,
// as a recording started later does: the note still follows the line.
void WatcherTest::shouldAlertAfterTheLineReachedTheRecording()
{
    Arrivals arrivals;
    Watcher watcher(arrivals);
    watcher.setRules(rulesOf("/panic/ zvuk"));
    QStringList recorded;
    // The recording side takes every byte heard from "from" to the end of what is kept.
    connect(&arrivals, &Arrivals::heard, this, [&](const ReceivedText &lines, qsizetype from) {
        recorded.append(QString::fromLatin1(lines.bytes(from, lines.size())));
    });
    connect(&watcher, &Watcher::noted, this, [&](const QString &text) { recorded.append(text); });
    QSignalSpy sounded(&watcher, &Watcher::sounded);
    arrivals.take("kernel panic\r", start);

    // The line is recorded before its note, although the recording connected after the watcher.
    QCOMPARE(recorded, (QStringList{"kernel panic\r", "zvuk: kernel panic"}));
    QCOMPARE(sounded.size(), 1);
}

void WatcherTest::shouldUseNewRulesFromTheNextWholeLine()
{
    Arrivals arrivals;
    Watcher watcher(arrivals);
    // Rule 1, "teplota", is given an id that the test keeps to compare later.
    watcher.setRules(rulesOf("\"chyba\" barva červená\n\"teplota\" zvuk"));
    const quint32 kept = watcher.idOf(1);
    QStringList found;
    connect(&watcher, &Watcher::matched, this, [&](const WatchMatch &match) {
        found.append(
            QStringLiteral("%1 %2 %3").arg(match.lineStart).arg(match.rule).arg(match.text));
    });
    // The line is still open when the rules change, so it is matched against the new rules.
    arrivals.take("teplota chy", start);
    watcher.setRules(rulesOf("\"teplota\" zvuk\n\"chyba\" barva zelená"));
    arrivals.take("ba\r", start + 1);
    // Setting the same rules again must neither lose nor repeat anything. The next line, which
    // starts at byte 14, just after "teplota chyba\r", is matched once.
    watcher.setRules(watcher.rules());
    arrivals.take("teplota\r", start + 2);

    // Under the second rule set, "teplota" is rule 0 and "chyba" rule 1. Both match the first
    // line, which starts at byte 0.
    QCOMPARE(found, (QStringList{"0 0 teplota chyba", "0 1 teplota chyba", "14 0 teplota"}));
    // "teplota zvuk" moved from index 1 to index 0 but kept its id, so a rule keeps its id when it
    // is kept in a new set.
    QCOMPARE(watcher.idOf(0), kept);
    const QList<WatchMarks::Line> marked = watcher.marks().linesIn(0, 1);
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked[0].paints.size(), 1);
    // The paint on the first line is green, palette index 2, from the rule in force when the line
    // ended.
    QCOMPARE(marked[0].paints[0].colour, CharacterStyle::indexed | 2);
    QVERIFY(watcher.isOn(marked[0].paints[0].rule));
}

QTEST_GUILESS_MAIN(WatcherTest)
#include "tst_watcher.moc"
