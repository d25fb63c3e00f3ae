// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "receive/ReceivedText.h"
#include "receive/TextSearch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Where a search found its match, or -1, once it is over.
qsizetype searchedFor(TextSearch &search, const QString &sought, qsizetype from, bool forward)
{
    QSignalSpy found(&search, &TextSearch::found);
    QSignalSpy notFound(&search, &TextSearch::notFound);
    search.start(sought, from, forward);
    if (!QTest::qWaitFor([&] { return !search.searching(); }, 30000))
        return -2;
    if (found.size() + notFound.size() != 1)
        return -3;
    return found.isEmpty() ? -1 : found[0][0].value<qsizetype>();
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

    const QByteArray ok = "AT OK\rok\rOk";
    QTest::newRow("forward") << ok << "ok" << 0 << true << 3;
    QTest::newRow("forward from a match") << ok << "ok" << 3 << true << 3;
    QTest::newRow("forward past a match") << ok << "ok" << 4 << true << 6;
    QTest::newRow("round the end") << ok << "ok" << 10 << true << 3;
    QTest::newRow("back") << ok << "OK" << 8 << false << 6;
    QTest::newRow("back round the start") << ok << "OK" << 2 << false << 9;
    QTest::newRow("Czech capitals")
        << QByteArray("P\xD8\xCDJEM: \xC8TEN\xCD") << "čtení" << 0 << true << 8;
    QTest::newRow("Czech small letters")
        << QByteArray("\xC8TEN\xCD TEXT") << "ČTENÍ" << 0 << true << 0;
    QTest::newRow("not there") << ok << "ERROR" << 0 << true << -1;
    QTest::newRow("longer than the text") << QByteArray("ok") << "okay" << 0 << true << -1;
    QTest::newRow("a control byte") << QByteArray("a\x1B[0mb") << "\x1B[0" << 0 << true << 1;
}

void TextSearchTest::shouldFindIgnoringCase()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, sought);
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, found);

    ReceivedText received;
    received.append(text);
    TextSearch search(received);
    QCOMPARE(searchedFor(search, sought, from, forward), found);
}

// Tens of megabytes where every byte could start a match: the search goes
// on in slices between turns of the event loop, and finds the match at the
// far end, past blocks of storage.
void TextSearchTest::shouldSearchALargeTextInSlices()
{
    ReceivedText received;
    received.append(QByteArray(40 << 20, 'x') + "Y");
    TextSearch search(received);
    int turns = 0;
    QTimer counter;
    QObject::connect(&counter, &QTimer::timeout, [&] { ++turns; });
    counter.start(0);
    QCOMPARE(searchedFor(search, "xxxy", 0, true), (40 << 20) - 3);
    QVERIFY2(turns > 0, "the event loop had no turn while searching");
}

QTEST_GUILESS_MAIN(TextSearchTest)
#include "tst_textsearch.moc"
