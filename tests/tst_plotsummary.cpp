// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "receive/PlotColumns.h"
#include "receive/PlotReadings.h"
#include "receive/ReceivedDocument.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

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
    std::vector<double> values;
    for (const QByteArray &line : samples.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && !line.startsWith(';'))
            values.push_back(fields[1].toDouble());
    }
    return values;
}

void appendInPieces(ReceivedDocument &document, const QByteArray &bytes, qsizetype piece)
{
    for (qsizetype from = 0; from < bytes.size(); from += piece)
        document.append(bytes.mid(from, piece), 1000 + from);
}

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
    QVERIFY2(!samples.isEmpty(), "espeak-ng and sox make the speech");
}

void tst_PlotSummary::shouldDrawEachColumnsExtremesOfSpeech_data()
{
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("to"); // -1: all
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("fromRows");

    QTest::newRow("all of it") << qsizetype(0) << qsizetype(-1) << 500 << false;
    QTest::newRow("all of it, narrow") << qsizetype(0) << qsizetype(-1) << 37 << false;
    QTest::newRow("a part over blocks") << qsizetype(10001) << qsizetype(30017) << 300 << false;
    QTest::newRow("a short part from rows") << qsizetype(12345) << qsizetype(16000) << 400 << true;
    QTest::newRow("fewer rows than columns") << qsizetype(20000) << qsizetype(20100) << 400 << true;
}

// The least and greatest sample of each column against the samples as sox
// wrote them, over the rows the column covers.
void tst_PlotSummary::shouldDrawEachColumnsExtremesOfSpeech()
{
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    QFETCH(int, columns);
    QFETCH(bool, fromRows);

    const std::vector<double> values = valuesOf(samples);
    QVERIFY(values.size() > 30000);
    ReceivedDocument document;
    PlotReadings readings(document);
    appendInPieces(document, samples, 4093);
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
    QCOMPARE(summary.rows(), qsizetype(values.size()));
    QCOMPARE(summary.otherLines(), 2); // sox's comments
    if (to < 0)
        to = summary.rows();

    const std::vector<qsizetype> bounds = PlotColumns::boundsByNumber(from, to, columns);
    QCOMPARE(PlotColumns::fromRows(bounds), fromRows);
    const auto drawn = PlotColumns::extremes(summary, document.text(), bounds);
    const int sample = int(summary.names().indexOf(QStringLiteral("2")));
    for (int column = 0; column < columns; ++column) {
        auto [first, past] = std::pair{bounds[size_t(column)], bounds[size_t(column) + 1]};
        if (!fromRows) {
            const auto [firstBlock, pastBlock] = PlotColumns::blocksOf(first, past);
            first = firstBlock * ReadingSummary::rowsPerBlock;
            past = std::min(summary.rows(), pastBlock * ReadingSummary::rowsPerBlock);
        }
        float low = NAN, high = NAN;
        for (qsizetype row = first; row < past; ++row) {
            const float value = float(values[size_t(row)]);
            low = row == first ? value : std::min(low, value);
            high = row == first ? value : std::max(high, value);
        }
        const PlotColumns::Extremes shown = drawn[size_t(sample)][size_t(column)];
        if (std::isnan(low)) {
            QVERIFY2(std::isnan(shown.low), qPrintable(QString::number(column)));
            continue;
        }
        QVERIFY2(shown.low == low && shown.high == high,
            qPrintable(QStringLiteral("column %1: %2..%3 drawn as %4..%5")
                           .arg(column)
                           .arg(low)
                           .arg(high)
                           .arg(shown.low)
                           .arg(shown.high)));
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
    QVERIFY(summary.extremes(0, 0, summary.blocks(), low, high));
    QCOMPARE(high, float(lines - 1));
    QCOMPARE(summary.otherLines(), 0);
}

void tst_PlotSummary::shouldFindRowsByTime()
{
    ReceivedDocument document;
    PlotReadings readings(document);
    for (int second = 0; second < 100; ++second)
        document.append(sequenceLines(second * 10, second * 10 + 10), second * 1000);
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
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
    QVERIFY(before.size() > PlotReadings::builtApartFrom);
    appendInPieces(document, before, 65536);
    PlotReadings readings(document);
    QVERIFY(readings.progress() < 100);
    document.append(sequenceLines(600000, 600100), 99);
    QTRY_COMPARE_WITH_TIMEOUT(readings.progress(), 100, 60000);
    document.append(sequenceLines(600100, 600200), 100);
    readings.readArrived();
    const ReadingSummary &summary = readings.summary();
    QCOMPARE(summary.rows(), 600200);
    QCOMPARE(summary.channel(0).count, 600200);
    QCOMPARE(summary.channel(0).last, 600199.0);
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
    QCOMPARE(readings.summary().rows(), 1);
    document.clear();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(readings.summary().rows(), 0);
    QCOMPARE(readings.summary().otherLines(), 0);
    QCOMPARE(readings.summary().channelCount(), 0);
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
