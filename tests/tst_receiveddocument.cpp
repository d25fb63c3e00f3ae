// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "receive/ReceivedDocument.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>

// Registering Reading as a metatype lets QTest::addColumn<Reading> and QFETCH carry it through the
// data table of shouldHandTheLayoutEachUnitOnce.
Q_DECLARE_METATYPE(Reading)

namespace {

// Pieces as a queued line hands them out, each with the time it arrived.
struct Pieces {
    QByteArrayList bytes;
    QList<qint64> times;
    // Hands out the front piece, or as much of it as fits in room, and reports how many bytes were
    // copied, the piece's arrival time and the last byte copied. An empty queue returns a
    // value-initialised Taken.
    SerialLine::Taken take(char *into, qsizetype room)
    {
        if (bytes.isEmpty())
            return {};
        // A piece larger than room is split across calls, and each part keeps the piece's time.
        // For example, a 5-byte piece with room 3 gives 3 bytes, then 2, both at the same time.
        const qsizetype size = std::min(room, bytes.front().size());
        std::memcpy(into, bytes.front().constData(), size_t(size));
        bytes.front().remove(0, size);
        // The last byte goes through uchar so that 0xFF reports 255, not -1.
        const SerialLine::Taken taken{size, times.front(), qint16(uchar(into[size - 1]))};
        // The time is dropped only when its piece is used up, which keeps bytes and times paired
        // by index.
        if (bytes.front().isEmpty()) {
            bytes.removeFirst();
            times.removeFirst();
        }
        return taken;
    }
};

// A layout that keeps every unit it is handed, as a view's widths would.
struct KeptUnits : ReceivedDocument::Layout {
    // Only a layout from the start forgets the kept units, so a relayout from a later point adds
    // to the units already held. starts counts every call.
    void startLayout(bool fromStart) override
    {
        if (fromStart)
            units.clear();
        ++starts;
    }
    // Records one unit per byte from from to from + count.
    void layRun(const unsigned char *, qsizetype from, qsizetype count) override
    {
        for (qsizetype at = from; at < from + count; ++at)
            units.push_back({at, at + 1});
    }
    void layUnit(const ShownUnit &unit) override { units.push_back({unit.from, unit.to}); }
    // The ranges in the order they were handed over; unitsCover checks that they chain.
    std::vector<ReceivedText::Range> units;
    int starts = 0;
};

} // namespace

class ReceivedDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void shouldTakeWhatTheLineHandsOver_data();
    void shouldTakeWhatTheLineHandsOver();
    void shouldTimeLinesByThePieceTheyBeginIn_data();
    void shouldTimeLinesByThePieceTheyBeginIn();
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

    FakeSerialLine line;
    line.received = values;
    line.arrivals = times;
    ReceivedDocument document;
    // receive writes the last value it took into last.
    qint16 last = 0;
    // The lambda adapts FakeSerialLine to the reader that receive calls. With no deadline, only
    // the line running dry or an error ends the taking.
    const QString said = document.receive(
        [&](char *into, qsizetype room) { return line.takeReceived(into, room); },
        QDeadlineTimer(QDeadlineTimer::Forever), last);
    QCOMPARE(said, error);
    QCOMPARE(document.text().bytes(0, document.size()), kept);
    QCOMPARE(document.text().lineCount(), lineArrivals.size());
    for (qsizetype line = 0; line < lineArrivals.size(); ++line)
        QCOMPARE(document.text().lineArrival(line), lineArrivals[line]);
}

// A piece that arrived later than the line in progress goes on that line;
// the lines that begin in it have its time.
void ReceivedDocumentTest::shouldTimeLinesByThePieceTheyBeginIn_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<qint64>>("lineArrivals");

    QTest::newRow("a line in each piece")
        << QByteArrayList{"OK\r\n", "A\r"} << QList<qint64>{1, 5} << QList<qint64>{1, 5, -1};
    // "BC" begins in the first piece, so it has time 1, while "D" and "E" begin in the second.
    // That gives 1, 1, 2, 2.
    QTest::newRow("a later piece ends a line and begins the next")
        << QByteArrayList{"A\rB", "C\rD\rE"} << QList<qint64>{1, 2} << QList<qint64>{1, 1, 2, 2};
    QTest::newRow("a piece of one arrival, many lines")
        << QByteArrayList{"a\rb\nc\r\nd"} << QList<qint64>{3} << QList<qint64>{3, 3, 3};
    // "CD" only continues the line begun at 1. The line after the last CR is empty, so its time is
    // -1.
    QTest::newRow("a later piece that begins no line")
        << QByteArrayList{"AB", "CD", "\r"} << QList<qint64>{1, 2, 3} << QList<qint64>{1, -1};
    QTest::newRow("a line ends where a piece ends")
        << QByteArrayList{"A\r", "B"} << QList<qint64>{1, 4} << QList<qint64>{1, 4};
    QTest::newRow("the same time goes on in one block")
        << QByteArrayList{"A\rB", "C\rD"} << QList<qint64>{1, 1} << QList<qint64>{1, 1, 1};
}

void ReceivedDocumentTest::shouldTimeLinesByThePieceTheyBeginIn()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QList<qint64>, times);
    QFETCH(QList<qint64>, lineArrivals);

    Pieces line{pieces, times};
    ReceivedDocument document;
    qint16 last = 0;
    QVERIFY(document
                .receive([&](char *into, qsizetype room) { return line.take(into, room); },
                    QDeadlineTimer(QDeadlineTimer::Forever), last)
                .isEmpty());
    // Once the pieces run out, receive leaves -1 in last.
    QCOMPARE(last, qint16(-1));
    QCOMPARE(document.text().bytes(0, document.size()), pieces.join());
    QCOMPARE(document.text().lineCount(), lineArrivals.size());
    for (qsizetype at = 0; at < lineArrivals.size(); ++at)
        QCOMPARE(document.text().lineArrival(at), lineArrivals[at]);
}

// With the time up, what was read goes in and the rest stays in the line
// for the next poll.
void ReceivedDocumentTest::shouldLeaveTheRestInTheLineWhenTheTimeIsUp()
{
    // 1000 pieces of 100 bytes gives 100,000 bytes in all, each at time 7.
    Pieces line;
    for (int piece = 0; piece < 1000; ++piece) {
        line.bytes << QByteArray(100, 'x');
        line.times << 7;
    }
    ReceivedDocument document;
    qint16 last = 0;
    const QString said = document.receive(
        [&](char *into, qsizetype room) { return line.take(into, room); }, QDeadlineTimer(0), last);
    QVERIFY(said.isEmpty());
    QVERIFY(document.size() > 0 && document.size() < 100'000);
    // take removes what it copies, so what the document holds plus what is left must add up to
    // 100,000 exactly, with nothing lost or taken twice.
    QCOMPARE(document.size() + line.bytes.join().size(), 100'000);
    // last holds the final byte read, since the taking stopped on time rather than on an empty
    // line.
    QCOMPARE(last, qint16('x'));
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
    // The bytes mix a two-byte and a four-byte UTF-8 sequence, an escape sequence, CR LF, a lone
    // LF and a trailing CR.
    const QByteArray bytes = "p\xC5\x99\x1B[1mi\r\npojeno\n\xF0\x9F\x98\x80!\r";
    ReceivedDocument document;
    KeptUnits layout;
    document.setLayout(&layout);
    // A second round checks that a layout kept across clear() is filled again from nothing.
    for (int round = 0; round < 2; ++round) {
        // Appending one byte at a time splits every multi-byte sequence across appends.
        for (const char byte : bytes)
            document.append(QByteArray(1, byte));
        // The units must chain from 0, each starting where the last ended, and reach
        // document.size(). For example, {0,1},{1,3} covers a 3-byte document.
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
        // Changing the reading redoes the layout, and the chain must still cover everything.
        document.setReading(reading);
        QVERIFY(unitsCover());
        document.clear();
        QVERIFY(layout.units.empty());
    }
    // After the layout is detached, appends no longer reach it, yet shown() still reads the 4
    // bytes of "more".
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
    // An empty append emits no appended, so only two signals come.
    document.append("", 11); // nothing arrived
    document.append("\xC5\x99", 12);
    QCOMPARE(appended.size(), 2);
    // The second signal gives 3, the offset where "\xC5\x99" begins after "AT\r", and its time 12.
    QCOMPARE(appended.at(1), (QVariantList{qsizetype(3), qint64(12)}));
    document.setReading({CodePage::Utf8, false});
    QCOMPARE(readAgain.size(), 1);
    // 5 is the number of characters shown before: A, T, CR and each of the two bytes. Under UTF-8
    // the pair is read as one character, so 4 are shown.
    QCOMPARE(readAgain.at(0).at(0).value<qsizetype>(), 5); // two characters became one
    QCOMPARE(document.shown().length(), 4);
    document.clear();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(document.size(), 0);
}

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(ReceivedDocumentTest)
#include "tst_receiveddocument.moc"
