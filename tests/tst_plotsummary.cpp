// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "plot/PlotColumns.h"
#include "plot/PlotReadings.h"
#include "receive/ReceivedDocument.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace PlotColumns {
// Two drawn extremes are equal when both ends match, and NaN, the mark of a column that covers no
// reading, counts as equal to NaN because NaN never compares equal to itself; defining it in
// PlotColumns lets argument-dependent lookup find it when whole drawings are compared.
bool operator==(const Extremes &one, const Extremes &other)
{
    const auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    return same(one.low, other.low) && same(one.high, other.high);
}
} // namespace PlotColumns

namespace {

// Speech as a device might stream a microphone: sox's text samples, a
// time and a value a line, after two comment lines.
QByteArray spokenSamples()
{
    QTemporaryDir folder;
    const QString wave = folder.filePath(QStringLiteral("speech.wav"));
    QProcess speak;
    speak.start(QStringLiteral("espeak-ng"),
        {QStringLiteral("-w"), wave, QStringLiteral("Teplota dvacet tři celých pět stupňů")});
    // On failure, or after 30 s, the result is empty, and initTestCase turns that into a failure.
    if (!speak.waitForFinished(30000) || speak.exitCode() != 0)
        return {};
    QProcess convert;
    convert.start(QStringLiteral("sox"),
        {wave, QStringLiteral("-t"), QStringLiteral("dat"), QStringLiteral("-")});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0)
        return {};
    return convert.readAllStandardOutput();
}

// The samples read from the same text apart from the program's reading.
std::vector<double> valuesOf(const QByteArray &samples)
{
    // Takes the second field of each line that has exactly two fields once simplified() collapses
    // blanks, skipping sox's ';' comment lines, so the expected values come from the text by a
    // route apart from the program's.
    std::vector<double> values;
    for (const QByteArray &line : samples.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && !line.startsWith(';'))
            values.push_back(fields[1].toDouble());
    }
    return values;
}

// Each piece arrives at 1000 plus its byte offset, so times grow with position; a piece size that
// does not divide the lines cuts lines across appends.
void appendInPieces(ReceivedDocument &document, const QByteArray &bytes, qsizetype piece)
{
    for (qsizetype from = 0; from < bytes.size(); from += piece)
        document.append(bytes.mid(from, piece), 1000 + from);
}

// Whether a column shows the least and greatest of these values, or
// nothing when there are none.
bool sameExtremes(const PlotColumns::Extremes &shown, const std::vector<double> &covered)
{
    if (covered.empty())
        return std::isnan(shown.low) && std::isnan(shown.high);
    const auto [low, high] = std::minmax_element(covered.begin(), covered.end());
    // Compared as float, the precision the summary keeps its extremes in, so a sample is matched
    // by its rounded value.
    if (shown.low == float(*low) && shown.high == float(*high))
        return true;
    qWarning("%g..%g drawn as %g..%g", *low, *high, double(shown.low), double(shown.high));
    return false;
}

// Row i is "i,sin(i/100)" ending in CRLF, so channel 0 counts 0, 1, 2 upwards and channel 1 is a
// sine; e.g. i = 0 gives "0,0".
QByteArray sequenceLines(qsizetype from, qsizetype to)
{
    QByteArray lines;
    for (qsizetype i = from; i < to; ++i)
        lines += QByteArray::number(i) + ',' + QByteArray::number(std::sin(i / 100.0), 'g', 6)
            + "\r\n";
    return lines;
}

} // namespace

class tst_PlotSummary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shouldDrawEachColumnsExtremesOfSpeech_data();
    void shouldDrawEachColumnsExtremesOfSpeech();
    void shouldDrawEveryColumnOfAContinuousSignal_data();
    void shouldDrawEveryColumnOfAContinuousSignal();
    void shouldCountEveryReadingOfAFlood();
    void shouldFindRowsByTime();
    void shouldBuildWhatWasThereApart();
    void shouldClearWithTheDocument();
    void shouldReadWhatArrivedBetweenPolls();

private:
    QByteArray samples;
};

void tst_PlotSummary::initTestCase()
{
    samples = spokenSamples();
    // Every test that uses the speech fails here when either tool is missing or fails.
    QVERIFY2(!samples.isEmpty(), "espeak-ng and sox make the speech");
}

// from and to pick the rows the columns span, and byBlocks tells whether every inner column bound
// is expected on a multiple of ReadingSummary::rowsPerBlock; of these rows, only the 20 columns
// over all the speech are expected to be.
void tst_PlotSummary::shouldDrawEachColumnsExtremesOfSpeech_data()
{
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("to"); // -1: all
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("byBlocks");

    QTest::newRow("all of it") << qsizetype(0) << qsizetype(-1) << 500 << false;
    QTest::newRow("all of it, narrow") << qsizetype(0) << qsizetype(-1) << 70 << false;
    QTest::newRow("all of it, narrower") << qsizetype(0) << qsizetype(-1) << 20 << true;
    QTest::newRow("a part over blocks") << qsizetype(10001) << qsizetype(30017) << 300 << false;
    QTest::newRow("a short part") << qsizetype(12345) << qsizetype(16000) << 400 << false;
    QTest::newRow("fewer rows than columns")
        << qsizetype(20000) << qsizetype(20100) << 400 << false;
}

// The least and greatest sample of each column against the samples as sox
// wrote them, over the rows the column covers; over many rows a column,
// the columns start at blocks.
void tst_PlotSummary::shouldDrawEachColumnsExtremesOfSpeech()
{
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    QFETCH(int, columns);
    QFETCH(bool, byBlocks);

    const std::vector<double> values = valuesOf(samples);
    QVERIFY(values.size() > 30000);
    ReceivedDocument document;
    PlotReadings readings(document);
    appendInPieces(document, samples, 4093);
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
    // Every sample line has to become a row, with none lost where a piece cut a line.
    QCOMPARE(summary.rows(), qsizetype(values.size()));
    QCOMPARE(summary.otherLines(), 2); // sox's comments
    if (to < 0)
        to = summary.rows();

    const std::vector<qsizetype> bounds = PlotColumns::boundsByNumber(from, to, columns);
    // The last bound is to itself, so only the bounds before it are checked for lying on block
    // starts.
    const bool startAtBlocks = std::all_of(bounds.begin(), bounds.end() - 1,
        [](qsizetype bound) { return bound % ReadingSummary::rowsPerBlock == 0; });
    QCOMPARE(startAtBlocks, byBlocks);
    PlotColumns::SharedBlocks shared;
    const auto drawn = PlotColumns::extremes(summary, document.text(), bounds, shared);
    // The channel named "2" is the one held against valuesOf's second field.
    const int sample = int(summary.names().indexOf(QStringLiteral("2")));
    for (int column = 0; column < columns; ++column) {
        const auto [first, past] = std::pair{bounds[size_t(column)], bounds[size_t(column) + 1]};
        const std::vector<double> covered(values.begin() + first, values.begin() + past);
        QVERIFY2(sameExtremes(drawn[size_t(sample)][size_t(column)], covered),
            qPrintable(QStringLiteral("column %1").arg(column)));
    }
}

// rowsPerColumn sets how many rows each of the 100 columns covers, and rowsPerMillisecond how many
// arrive in each millisecond; e.g. 40 and 2 give 4000 rows over 2000 ms, which is 20 ms a column.
void tst_PlotSummary::shouldDrawEveryColumnOfAContinuousSignal_data()
{
    QTest::addColumn<qsizetype>("rowsPerColumn");
    QTest::addColumn<qsizetype>("rowsPerMillisecond");

    QTest::newRow("1") << qsizetype(1) << qsizetype(1);
    QTest::newRow("5") << qsizetype(5) << qsizetype(1);
    QTest::newRow("16") << qsizetype(16) << qsizetype(1);
    QTest::newRow("17") << qsizetype(17) << qsizetype(1);
    QTest::newRow("24") << qsizetype(24) << qsizetype(1);
    QTest::newRow("40") << qsizetype(40) << qsizetype(2);
    QTest::newRow("63") << qsizetype(63) << qsizetype(3);
    QTest::newRow("64") << qsizetype(64) << qsizetype(4);
    QTest::newRow("100") << qsizetype(100) << qsizetype(5);
    QTest::newRow("500") << qsizetype(500) << qsizetype(25);
    QTest::newRow("1024") << qsizetype(1024) << qsizetype(64);
    QTest::newRow("1040, over blocks") << qsizetype(1040) << qsizetype(65);
    QTest::newRow("4096, over blocks") << qsizetype(4096) << qsizetype(256);
}

// A sine at a steady rate on the time axis: every column between the first
// and the last reading shows the readings that arrived in its time (over
// many rows a column, those of the blocks that start in it), however many
// rows a column covers.
void tst_PlotSummary::shouldDrawEveryColumnOfAContinuousSignal()
{
    QFETCH(qsizetype, rowsPerColumn);
    QFETCH(qsizetype, rowsPerMillisecond);

    constexpr int columns = 100;
    constexpr qint64 start = 50000;
    const qsizetype rows = rowsPerColumn * columns;
    std::vector<double> values;
    ReceivedDocument document;
    PlotReadings readings(document);
    // There is one append per millisecond, holding rowsPerMillisecond rows and stamped start plus
    // that millisecond.
    for (qsizetype row = 0; row < rows; row += rowsPerMillisecond) {
        QByteArray piece;
        for (qsizetype i = row; i < row + rowsPerMillisecond; ++i) {
            // The expected value is read back from the printed four-decimal text, so it is exactly
            // what the summary parses.
            const QByteArray line = QByteArray::number(std::sin(M_PI * double(i) / 1000), 'f', 4);
            values.push_back(line.toDouble());
            piece += line + "\r\n";
        }
        document.append(piece, start + row / rowsPerMillisecond);
    }
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
    QCOMPARE(summary.rows(), rows);

    const qint64 span = rows / rowsPerMillisecond;
    const std::vector<qsizetype> bounds
        = PlotColumns::boundsByTime(summary, start, start + span, columns);
    PlotColumns::SharedBlocks shared;
    const auto drawn = PlotColumns::extremes(summary, document.text(), bounds, shared);
    // drawn again from the blocks kept the first time
    QVERIFY(PlotColumns::extremes(summary, document.text(), bounds, shared) == drawn);
    // Above exactRowsPerColumn rows a column, columns are drawn from whole blocks rather than from
    // single rows.
    const bool byBlocks = rowsPerColumn > PlotColumns::exactRowsPerColumn;
    // Maps a time to the first row the column starting there covers: elapsed ms times
    // rowsPerMillisecond, rounded up to the next block start and capped at rows when drawing by
    // blocks, since a block belongs to the column it starts in.
    const auto firstRowAt = [&](qint64 time) {
        const qsizetype row = qsizetype(time - start) * rowsPerMillisecond;
        if (!byBlocks)
            return row;
        return std::min(rows,
            (row + ReadingSummary::rowsPerBlock - 1) / ReadingSummary::rowsPerBlock
                * ReadingSummary::rowsPerBlock);
    };
    for (int column = 0; column < columns; ++column) {
        // Column edges are cut from the span by integer division; with a 2000 ms span, column 3
        // covers start+60 to start+80.
        const qint64 from = start + span * column / columns;
        const qint64 to = start + span * (column + 1) / columns;
        const std::vector<double> covered(
            values.begin() + firstRowAt(from), values.begin() + firstRowAt(to));
        const PlotColumns::Extremes shown = drawn[0][size_t(column)];
        QVERIFY2(!std::isnan(shown.low), qPrintable(QStringLiteral("column %1 empty").arg(column)));
        QVERIFY2(sameExtremes(shown, covered), qPrintable(QStringLiteral("column %1").arg(column)));
    }
}

// A sequence channel ends at its last value with its full count, however
// the flood is cut into arrivals.
void tst_PlotSummary::shouldCountEveryReadingOfAFlood()
{
    constexpr qsizetype lines = 400000;
    ReceivedDocument document;
    PlotReadings readings(document);
    const QByteArray flood = sequenceLines(0, lines);
    // Pieces of 65529 bytes split lines at changing places across the 400000 lines.
    appendInPieces(document, flood, 65536 - 7);
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
    QCOMPARE(summary.rows(), lines);
    const ReadingSummary::Channel &sequence = summary.channel(0);
    QCOMPARE(sequence.count, lines);
    QCOMPARE(sequence.last, double(lines - 1));
    QCOMPARE(sequence.least, 0.0);
    QCOMPARE(sequence.greatest, double(lines - 1));
    float low = 0, high = 0;
    // extremes returns whether any reading lay in the blocks asked for, here all of them.
    QVERIFY(summary.extremes(0, 0, summary.blocks(), low, high));
    QCOMPARE(high, float(lines - 1));
    QCOMPARE(summary.otherLines(), 0);
}

// There is one append a second, at second * 1000 ms, of ten rows each, so second s holds rows 10s
// to 10s+9.
void tst_PlotSummary::shouldFindRowsByTime()
{
    ReceivedDocument document;
    PlotReadings readings(document);
    for (int second = 0; second < 100; ++second)
        document.append(sequenceLines(second * 10, second * 10 + 10), second * 1000);
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
    // rowAtTime gives the first row that arrived at or after the time: row 0 before the first
    // arrival, row 10 at 1 ms, and the row count 1000 after the last arrival; rowTime(425) is
    // second 42's time.
    QCOMPARE(summary.rowAtTime(-5), 0);
    QCOMPARE(summary.rowAtTime(0), 0);
    QCOMPARE(summary.rowAtTime(1), 10);
    QCOMPARE(summary.rowAtTime(42000), 420);
    QCOMPARE(summary.rowAtTime(99001), 1000);
    QCOMPARE(summary.rowTime(425), 42000);
}

// A document that already holds much is summed up on another thread while
// more arrives; the result is what reading it as it came gives.
void tst_PlotSummary::shouldBuildWhatWasThereApart()
{
    ReceivedDocument document;
    const QByteArray before = sequenceLines(0, 600000);
    // More than builtApartFrom bytes are already there when PlotReadings is made, so it builds its
    // summary on another thread and reports progress below 100 until done.
    QVERIFY(before.size() > PlotReadings::builtApartFrom);
    appendInPieces(document, before, 65536);
    PlotReadings readings(document);
    QVERIFY(readings.progress() < 100);
    // This append lands while the build runs and still has to end up in the summary.
    document.append(sequenceLines(600000, 600100), 99);
    QTRY_COMPARE_WITH_TIMEOUT(readings.progress(), 100, 60000);
    document.append(sequenceLines(600100, 600200), 100);
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
    QCOMPARE(summary.rows(), 600200);
    QCOMPARE(summary.channel(0).count, 600200);
    QCOMPARE(summary.channel(0).last, 600199.0);
    // A summary fed all the bytes in one take is the reference, compared on every 97th block of
    // the sine channel.
    ReadingSummary asItCame;
    const QByteArray all = before + sequenceLines(600000, 600200);
    asItCame.take(all.constData(), all.size(), 0, 0);
    for (qsizetype block = 0; block < summary.blocks(); block += 97) {
        float low = 0, high = 0, expectedLow = 0, expectedHigh = 0;
        summary.extremes(1, block, block + 1, low, high);
        asItCame.extremes(1, block, block + 1, expectedLow, expectedHigh);
        QCOMPARE(low, expectedLow);
        QCOMPARE(high, expectedHigh);
    }
}

// Bytes that wait to be read go with a clear: what comes after it is read
// alone.
void tst_PlotSummary::shouldClearWithTheDocument()
{
    ReceivedDocument document;
    PlotReadings readings(document);
    QSignalSpy cleared(&readings, &PlotReadings::cleared);
    document.append("a=1\nx\n", 1);
    readings.readArrived();
    // "a=1\nx\n" holds one reading row; after the clear, rows, other lines and channels are all
    // back to zero and cleared has fired once.
    QCOMPARE(readings.summary().rows(), 1);
    document.clear();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(readings.summary().rows(), 0);
    QCOMPARE(readings.summary().otherLines(), 0);
    QCOMPARE(readings.summary().channelCount(), 0);
    // "c=3" is still waiting when the document is cleared, so only b is ever read.
    document.append("c=3\n", 2); // not read yet
    document.clear();
    document.append("b=2\n", 3);
    readings.readArrived();
    QCOMPARE(readings.summary().names(), QStringList{QStringLiteral("b")});
    QCOMPARE(readings.summary().rows(), 1);
}

// What the poll hands over waits for the event loop, and is read with each
// piece's own arrival time.
void tst_PlotSummary::shouldReadWhatArrivedBetweenPolls()
{
    ReceivedDocument document;
    PlotReadings readings(document);
    QSignalSpy changed(&readings, &PlotReadings::changed);
    // Nothing is read until the event loop runs; wait() runs it until changed fires, and rows 0 to
    // 2 take 5000 while row 3 takes 7000, each its own append's time.
    document.append("1\n2\n", 5000);
    document.append("3\n", 5000);
    document.append("4\n", 7000);
    QCOMPARE(readings.summary().rows(), 0);
    QVERIFY(changed.wait(5000));
    QCOMPARE(readings.summary().rows(), 4);
    QCOMPARE(readings.summary().rowTime(2), 5000);
    QCOMPARE(readings.summary().rowTime(3), 7000);
}

QTEST_GUILESS_MAIN(tst_PlotSummary)
#include "tst_plotsummary.moc"
