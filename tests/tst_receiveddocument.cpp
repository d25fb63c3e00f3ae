// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "receive/ReceivedDocument.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>

Q_DECLARE_METATYPE(Reading)

namespace {

// A line that hands over these values, each arriving at its own time, as a
// serial line's reads do.
struct Values {
    std::deque<qint16> values;
    std::deque<qint64> times;
    qint64 lastArrival = 0;
    qint16 next()
    {
        if (values.empty())
            return -1;
        const qint16 value = values.front();
        values.pop_front();
        lastArrival = times.front();
        times.pop_front();
        return value;
    }
};

// A layout that keeps every unit it is handed, as a view's widths would.
struct KeptUnits : ReceivedDocument::Layout {
    void startLayout(bool fromStart) override
    {
        if (fromStart)
            units.clear();
        ++starts;
    }
    void layRun(const unsigned char *, qsizetype from, qsizetype count) override
    {
        for (qsizetype at = from; at < from + count; ++at)
            units.push_back({at, at + 1});
    }
    void layUnit(const ShownUnit &unit) override { units.push_back({unit.from, unit.to}); }
    std::vector<ReceivedText::Range> units;
    int starts = 0;
};

} // namespace

class ReceivedDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void shouldTakeWhatTheLineHandsOver_data();
    void shouldTakeWhatTheLineHandsOver();
    void shouldLeaveTheRestInTheLineWhenTheTimeIsUp();
    void shouldHandTheLayoutEachUnitOnce_data();
    void shouldHandTheLayoutEachUnitOnce();
    void shouldTellWhatChanged();
};

// Bytes go in as they came; below -1 is nothing; a value above 255 stops
// the taking with why, after what came before it. Each line keeps when its
// first byte arrived, however the values were grouped.
void ReceivedDocumentTest::shouldTakeWhatTheLineHandsOver_data()
{
    QTest::addColumn<QList<qint16>>("values");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<QList<qint64>>("lineArrivals");
    QTest::addColumn<QString>("error");

    QTest::newRow("lines, each at its first byte's time")
        << QList<qint16>{'O', 'K', 13, 10, 'A', 13} << QList<qint64>{1, 1, 1, 1, 5, 5}
        << QByteArray("OK\r\nA\r") << QList<qint64>{1, 5, -1} << QString();
    QTest::newRow("a line in two arrivals keeps the first")
        << QList<qint16>{'A', 'B', 13} << QList<qint64>{1, 2, 3} << QByteArray("AB\r")
        << QList<qint64>{1, -1} << QString();
    QTest::newRow("nothing below -1") << QList<qint16>{'A', -2, 'B'} << QList<qint64>{1, 1, 1}
                                      << QByteArray("AB") << QList<qint64>{1} << QString();
    QTest::newRow("a value above 255 stops after what came before")
        << QList<qint16>{'A', 13, 'B', 300, 'C'} << QList<qint64>{1, 1, 2, 2, 2}
        << QByteArray("A\rB") << QList<qint64>{1, 2}
        << QStringLiteral("přijatá hodnota 300 není bajt, nelze ji zobrazit jako znak");
}

void ReceivedDocumentTest::shouldTakeWhatTheLineHandsOver()
{
    QFETCH(QList<qint16>, values);
    QFETCH(QList<qint64>, times);
    QFETCH(QByteArray, kept);
    QFETCH(QList<qint64>, lineArrivals);
    QFETCH(QString, error);

    Values line{{values.begin(), values.end()}, {times.begin(), times.end()}};
    ReceivedDocument document;
    const QString said = document.receive([&] { return line.next(); },
        [&] { return line.lastArrival; }, QDeadlineTimer(QDeadlineTimer::Forever));
    QCOMPARE(said, error);
    QCOMPARE(document.text().bytes(0, document.size()), kept);
    QCOMPARE(document.text().lineCount(), lineArrivals.size());
    for (qsizetype line = 0; line < lineArrivals.size(); ++line)
        QCOMPARE(document.text().lineArrival(line), lineArrivals[line]);
}

// With the time up, what was read goes in and the rest stays in the line
// for the next poll.
void ReceivedDocumentTest::shouldLeaveTheRestInTheLineWhenTheTimeIsUp()
{
    Values line;
    line.values.assign(100'000, 'x');
    line.times.assign(100'000, 7);
    ReceivedDocument document;
    const QString said = document.receive(
        [&] { return line.next(); }, [&] { return line.lastArrival; }, QDeadlineTimer(0));
    QVERIFY(said.isEmpty());
    QVERIFY(document.size() > 0 && document.size() < 100'000);
    QCOMPARE(document.size() + qsizetype(line.values.size()), 100'000);
}

// However the bytes came and however they are read, the layout has every
// unit once, in order and without gaps, but for what is held at the end.
void ReceivedDocumentTest::shouldHandTheLayoutEachUnitOnce_data()
{
    QTest::addColumn<Reading>("reading");
    QTest::newRow("one byte a character") << Reading{};
    QTest::newRow("UTF-8") << Reading{CodePage::Utf8, false};
    QTest::newRow("UTF-8 with colours") << Reading{CodePage::Utf8, true};
}

void ReceivedDocumentTest::shouldHandTheLayoutEachUnitOnce()
{
    QFETCH(Reading, reading);
    const QByteArray bytes = "p\xC5\x99\x1B[1mi\r\npojeno\n\xF0\x9F\x98\x80!\r";
    ReceivedDocument document;
    KeptUnits layout;
    document.setLayout(&layout);
    for (int round = 0; round < 2; ++round) {
        for (const char byte : bytes)
            document.append(QByteArray(1, byte));
        const auto unitsCover = [&] {
            qsizetype next = 0;
            for (const auto &[from, to] : layout.units) {
                if (from != next)
                    return false;
                next = to;
            }
            return next == document.size();
        };
        QVERIFY(unitsCover());
        document.setReading(reading);
        QVERIFY(unitsCover());
        document.clear();
        QVERIFY(layout.units.empty());
    }
    document.setLayout(nullptr);
    document.append("more");
    QVERIFY(layout.units.empty());
    QCOMPARE(document.shown().length(), 4);
}

void ReceivedDocumentTest::shouldTellWhatChanged()
{
    ReceivedDocument document;
    QSignalSpy appended(&document, &ReceivedDocument::appended);
    QSignalSpy cleared(&document, &ReceivedDocument::cleared);
    QSignalSpy readAgain(&document, &ReceivedDocument::readingChanged);
    document.append("AT\r", 10);
    document.append("", 11); // nothing arrived
    document.append("\xC5\x99", 12);
    QCOMPARE(appended.size(), 2);
    QCOMPARE(appended.at(1), (QVariantList{qsizetype(3), qint64(12)}));
    document.setReading({CodePage::Utf8, false});
    QCOMPARE(readAgain.size(), 1);
    QCOMPARE(readAgain.at(0).at(0).value<qsizetype>(), 5); // two characters became one
    QCOMPARE(document.shown().length(), 4);
    document.clear();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(document.size(), 0);
}

QTEST_GUILESS_MAIN(ReceivedDocumentTest)
#include "tst_receiveddocument.moc"
