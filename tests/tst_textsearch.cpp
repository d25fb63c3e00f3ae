// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "receive/ReceivedText.h"
#include "receive/ShownText.h"
#include "receive/TextSearch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Where a search found its match, or -1, once it is over.
std::pair<qsizetype, qsizetype> searchedFor(
    TextSearch &search, const QString &sought, qsizetype from, bool forward)
{
    // The spies are attached before start(), so a result signalled during start() itself is still
    // caught.
    QSignalSpy found(&search, &TextSearch::found);
    QSignalSpy notFound(&search, &TextSearch::notFound);
    search.start(sought, from, forward);
    // The search may run across turns of the event loop. qWaitFor keeps the loop turning until
    // searching() is false, for at most 30 s; -2 means it never finished.
    if (!QTest::qWaitFor([&] { return !search.searching(); }, 30000))
        return {-2, -2};
    // Exactly one of found and notFound must be signalled; -3 means neither or both.
    if (found.size() + notFound.size() != 1)
        return {-3, -3};
    if (found.isEmpty())
        return {-1, -1};
    // found carries the match's start and end, with the end exclusive. For example, "ok" at byte 3
    // gives (3, 5).
    return {found[0][0].value<qsizetype>(), found[0][1].value<qsizetype>()};
}

} // namespace

class TextSearchTest : public QObject {
    Q_OBJECT

private slots:
    void shouldFindIgnoringCase_data();
    void shouldFindIgnoringCase();
    void shouldSearchALargeTextInSlices();
};

void TextSearchTest::shouldFindIgnoringCase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("sought");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("foundTo");
    QTest::addColumn<CodePage>("codePage");
    QTest::addColumn<bool>("colours");

    // Positions are byte offsets into the received bytes. "O" is at 3, "o" at 6 and "O" at 9, so
    // each match spans 2 bytes. A match starting exactly at `from` counts; a forward search from 4
    // finds 6..8, and one from 10 wraps round to 3..5.
    const QByteArray ok = "AT OK\rok\rOk";
    const CodePage plain = CodePage::Windows1250;
    QTest::newRow("forward") << ok << "ok" << 0 << true << 3 << 5 << plain << false;
    QTest::newRow("forward from a match") << ok << "ok" << 3 << true << 3 << 5 << plain << false;
    QTest::newRow("forward past a match") << ok << "ok" << 4 << true << 6 << 8 << plain << false;
    QTest::newRow("round the end") << ok << "ok" << 10 << true << 3 << 5 << plain << false;
    // Searching back from 8 finds 6..8, so a match ending at `from` counts. Back from 2 finds
    // nothing before it and wraps round to the last match, 9..11.
    QTest::newRow("back") << ok << "OK" << 8 << false << 6 << 8 << plain << false;
    QTest::newRow("back round the start") << ok << "OK" << 2 << false << 9 << 11 << plain << false;
    // "P\xD8\xCDJEM: " is 8 single-byte characters, so the match begins at 8 and ends 5 bytes
    // later, at 13.
    QTest::newRow("Czech capitals") << QByteArray("P\xD8\xCDJEM: \xC8TEN\xCD") << "čtení" << 0
                                    << true << 8 << 13 << plain << false;
    QTest::newRow("Czech small letters")
        << QByteArray("\xC8TEN\xCD TEXT") << "ČTENÍ" << 0 << true << 0 << 5 << plain << false;
    QTest::newRow("not there") << ok << "ERROR" << 0 << true << -1 << -1 << plain << false;
    QTest::newRow("longer than the text")
        << QByteArray("ok") << "okay" << 0 << true << -1 << -1 << plain << false;
    // Without colour reading, an escape sequence is plain text and matches byte for byte, here
    // from 1 to 4.
    QTest::newRow("a control byte")
        << QByteArray("a\x1B[0mb") << "\x1B[0" << 0 << true << 1 << 4 << plain << false;

    // Read another way, the text is matched as it shows.
    const CodePage utf8 = CodePage::Utf8;
    // Offsets stay in bytes even when a letter takes 2 bytes. The first word spans 0..10, a space
    // follows, and the second word spans 11..21.
    const QByteArray czech = "p\xC5\x99ipojeno P\xC5\x98IPOJENO";
    QTest::newRow("UTF-8 letters ignoring case")
        << czech << "PŘIPOJENO" << 0 << true << 0 << 10 << utf8 << false;
    QTest::newRow("UTF-8 past a match")
        << czech << "připojeno" << 1 << true << 11 << 21 << utf8 << false;
    QTest::newRow("UTF-8 back") << czech << "Řip" << 20 << false << 12 << 16 << utf8 << false;
    QTest::newRow("UTF-8 not the bytes")
        << czech << "\u0139\u2122" << 0 << true << -1 << -1 << utf8 << false;
    // The lone 0xFF and the 0xC5 cut short by 'b' each show as U+FFFD, so the match covers bytes
    // 1..4.
    QTest::newRow("an invalid byte as U+FFFD") << (QByteArray("a\xFF\xC5") + 'b') << "\uFFFD\uFFFDB"
                                               << 0 << true << 1 << 4 << utf8 << false;
    // The 4-byte sequence at 1..5 is one character outside the basic plane, two QChars in a
    // QString, and with "y" the match ends at 6.
    QTest::newRow("a character outside the basic plane")
        << QByteArray("x\xF0\x9F\x98\x80y") << "😀Y" << 0 << true << 1 << 6 << utf8 << false;
    // With colours read, the sequence at 2..8 is hidden. "bc" matches across it, from b at 1 to
    // after c at 10. The next row shows that a hidden sequence's own bytes never match.
    QTest::newRow("across a hidden colour")
        << QByteArray("ab\x1B[1;32mcd") << "bc" << 0 << true << 1 << 10 << plain << true;
    QTest::newRow("not inside a hidden sequence")
        << QByteArray("a\x1B[0mb") << "[0" << 0 << true << -1 << -1 << plain << true;
    QTest::newRow("a colour in CP852")
        << QByteArray("\x1B[31m\x9F\xFD") << "čř" << 0 << true << 5 << 7 << CodePage::Cp852 << true;
    // A lone LF does not break a line and is passed over while matching. A CR LF does break one,
    // so "bc" is not found across it, yet a match after it, at 4..6, is still found.
    QTest::newRow("across an LF that breaks no line")
        << QByteArray("ab\ncd") << "bc" << 0 << true << 1 << 4 << plain << false;
    QTest::newRow("back across an LF that breaks no line")
        << QByteArray("ab\ncd") << "BC" << 4 << false << 1 << 4 << plain << false;
    QTest::newRow("UTF-8 across an LF that breaks no line")
        << QByteArray("\xC5\x99\n\xC5\x99") << "řŘ" << 0 << true << 0 << 5 << utf8 << false;
    QTest::newRow("after a CR LF")
        << QByteArray("ok\r\nOK") << "ok" << 1 << true << 4 << 6 << plain << false;
    QTest::newRow("not across a line break")
        << QByteArray("ab\r\ncd") << "bc" << 0 << true << -1 << -1 << plain << false;
    QTest::newRow("ISO-8859-2 without colours")
        << QByteArray("\xE8\xF8") << "ČŘ" << 0 << true << 0 << 2 << CodePage::Iso8859_2 << false;
}

void TextSearchTest::shouldFindIgnoringCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, sought);
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, found);
    QFETCH(int, foundTo);
    QFETCH(CodePage, codePage);
    QFETCH(bool, colours);

    // The pipeline runs in order. ReceivedText holds the bytes, and ShownText reads them with the
    // row's code page and colour setting. grow() then builds the shown units, which this test
    // ignores, and only then does TextSearch work on the shown text.
    ReceivedText received;
    received.append(text);
    ShownText shown(received);
    shown.setReading({codePage, colours});
    shown.grow([](const ShownUnit &) {});
    TextSearch search(shown);
    const auto match = searchedFor(search, sought, from, forward);
    QCOMPARE(match.first, found);
    QCOMPARE(match.second, foundTo);
}

// Tens of megabytes where every byte could start a match: the search goes
// on in slices between turns of the event loop, and finds the match at the
// far end, past blocks of storage.
void TextSearchTest::shouldSearchALargeTextInSlices()
{
    ReceivedText received;
    // 40 MiB of 'x' and then "Y". Every 'x' could start a match, but "xxxy" is only matched by the
    // last three x's with the Y, starting at (40 << 20) - 3.
    received.append(QByteArray(40 << 20, 'x') + "Y");
    ShownText shown(received);
    TextSearch search(shown);
    int turns = 0;
    // The zero-interval timer counts turns of the event loop. qWaitFor checks its condition before
    // turning the loop, so if start() finished the whole search at once, turns would stay 0.
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turns; });
    counter.start(0);
    QCOMPARE(searchedFor(search, "xxxy", 0, true).first, (40 << 20) - 3);
    QVERIFY2(turns > 0, "the event loop had no turn while searching");
}

QTEST_GUILESS_MAIN(TextSearchTest)
#include "tst_textsearch.moc"
