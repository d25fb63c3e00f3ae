// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "plot/ReadingSummary.h"
#include "receive/ReceivedText.h"

#include <QLocale>
#include <QTest>

namespace {

// The rows a summary reads back from the bytes, each as "name=value …".
QStringList rowsOf(const ReadingSummary &summary, const ReceivedText &text)
{
    QStringList rows;
    // Reads back every counted row, from the first to summary.rows(), out of the stored text. Each
    // value names its channel by an index into names(), so a row is written as "name=value" pairs
    // in the order they come, and an empty field adds no pair.
    summary.readRows(
        text, 0, summary.rows(), [&](qsizetype, qint64, const std::vector<ChannelValue> &values) {
            QStringList row;
            for (const ChannelValue &value : values)
                row << summary.names()[value.channel] + u'='
                        + QString::number(value.value, 'g', QLocale::FloatingPointShortest);
            rows << row.join(u' ');
        });
    return rows;
}

// The numbers 1 to count joined by the separator: numbered(3, ";") is "1;2;3".
QString numbered(int count, const char *separator)
{
    QStringList values;
    for (int i = 1; i <= count; ++i)
        values << QString::number(i);
    return values.join(QLatin1String(separator));
}

// The row expected for a line of count numbers with no names: each channel is named by its 1-based
// place, so numberedRow(2) is "1=1 2=2".
QString numberedRow(int count)
{
    QStringList values;
    for (int i = 1; i <= count; ++i)
        values << QStringLiteral("%1=%1").arg(i);
    return values.join(u' ');
}

} // namespace

class tst_Readings : public QObject {
    Q_OBJECT

private slots:
    void shouldReadLinesAsReadings_data();
    void shouldReadLinesAsReadings();
    void shouldKeepEachChannelsLastMinimumAndMaximum();
    void shouldReadNumbersAsWritten_data();
    void shouldReadNumbersAsWritten();
    void shouldWriteNumbersShortestWithADecimalComma_data();
    void shouldWriteNumbersShortestWithADecimalComma();
};

void tst_Readings::shouldReadLinesAsReadings_data()
{
    // Each row gives the bytes that arrive, the readings they hold, and how many non-blank lines
    // were not readings.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("otherLines");

    QTest::newRow("CR LF lines") << QByteArray("23.5\r\n24.1\r\n")
                                 << QStringList{"1=23.5", "1=24.1"} << 0;
    QTest::newRow("LF only lines")
        << QByteArray("23.5\n24.1\n") << QStringList{"1=23.5", "1=24.1"} << 0;
    QTest::newRow("CR only lines") << QByteArray("1\r2\r") << QStringList{"1=1", "1=2"} << 0;
    QTest::newRow("the last line waits for its end")
        << QByteArray("1\n2") << QStringList{"1=1"} << 0;
    QTest::newRow("pairs between commas") << QByteArray("Temperature: 23.64, Humidity: 43.89\r\n")
                                          << QStringList{"Temperature=23.64 Humidity=43.89"} << 0;
    QTest::newRow("name=value between spaces")
        << QByteArray("t=1 h=-2\n") << QStringList{"t=1 h=-2"} << 0;
    QTest::newRow("name:value without spaces")
        << QByteArray("a:1,b:2\n") << QStringList{"a=1 b=2"} << 0;
    QTest::newRow("ten variables")
        << (numbered(10, ",") + u'\n').toUtf8() << QStringList{numberedRow(10)} << 0;
    QTest::newRow("seventy channels")
        << (numbered(70, " ") + u'\n').toUtf8() << QStringList{numberedRow(70)} << 0;
    // Three hundred fields are more channels than a summary keeps: the line gives no row and is
    // counted as another line.
    QTest::newRow("more channels than kept is counted")
        << (numbered(300, ";") + u'\n').toUtf8() << QStringList() << 1;
    QTest::newRow("decimal comma between semicolons")
        << QByteArray("23,5;1013,2\n") << QStringList{"1=23.5 2=1013.2"} << 0;
    QTest::newRow("decimal comma between tabs")
        << QByteArray("23,5\t-1,25e3\n") << QStringList{"1=23.5 2=-1250"} << 0;
    // Without a semicolon or tab on the line, a comma separates fields, so "23,5" is the two
    // readings 23 and 5.
    QTest::newRow("a comma alone separates")
        << QByteArray("23,5\n") << QStringList{"1=23 2=5"} << 0;
    QTest::newRow("exponents and signs")
        << QByteArray("+1e3 -2.5E-2 .5 7.\n") << QStringList{"1=1000 2=-0.025 3=0.5 4=7"} << 0;
    QTest::newRow("names with spaces between spaces")
        << QByteArray("Outside temp: 12.5 Inside temp: 20\n")
        << QStringList{"Outside temp=12.5 Inside temp=20"} << 0;
    QTest::newRow("names with spaces and decimal commas")
        << QByteArray("Outside temp=12,5; Inside temp = -3,25\n")
        << QStringList{"Outside temp=12.5 Inside temp=-3.25"} << 0;
    QTest::newRow("numbers and pairs on one line")
        << QByteArray("1;x=2\n") << QStringList{"1=1 x=2"} << 0;
    QTest::newRow("a channel twice keeps the last")
        << QByteArray("a=1 a=2\n") << QStringList{"a=2"} << 0;
    QTest::newRow("empty fields keep their places")
        << QByteArray("1,,3,\n") << QStringList{"1=1 3=3"} << 0;
    QTest::newRow("a line of words names by position")
        << QByteArray("teplota,vlhkost\n19,40\n") << QStringList{"teplota=19 vlhkost=40"} << 0;
    // A line of words names the channels again. In "3 4 5" the third field has no name left and is
    // named by its place, 3.
    QTest::newRow("names again after a restart")
        << QByteArray("teplota vlhkost\n19 40\nteplota tlak\n20 1000\n3 4 5\n")
        << QStringList{"teplota=19 vlhkost=40", "teplota=20 tlak=1000", "teplota=3 tlak=4 3=5"}
        << 0;
    QTest::newRow("coloured lines") << QByteArray("\x1b[32m23.5\x1b[0m\r\n\x1b]0;title\x07"
                                                  "24\r\n\x1b(B25\n")
                                    << QStringList{"1=23.5", "1=24", "1=25"} << 0;
    // The literal is split because a hex escape takes every hex digit after it: "\x001" would be
    // one character. The size of 5 keeps the leading NUL and the terminating one after the LF.
    // That NUL begins a last line that never ends and so reads as nothing.
    QTest::newRow("control bytes left out") << QByteArray("\x00"
                                                          "1\x08\n",
        5) << QStringList{"1=1"} << 0;
    QTest::newRow("junk is counted")
        << QByteArray("E (1234) wifi: connect failed\n1\n") << QStringList{"1=1"} << 1;
    // "23.5C" and "T=1e" each have a field that is no number, so both lines are counted and
    // neither gives a row.
    QTest::newRow("units are no numbers") << QByteArray("23.5C\nT=1e\n") << QStringList() << 2;
    QTest::newRow("words and numbers mixed") << QByteArray("ok 1\n") << QStringList() << 1;
    QTest::newRow("a word without a letter names nothing")
        << QByteArray("----\n1\n") << QStringList{"1=1"} << 1;
    QTest::newRow("blank lines are nothing") << QByteArray("\r\n\r\n\n  \n") << QStringList() << 0;
    // The first line is 6000 bytes long and counts as one other line, yet the short line after it
    // is still read.
    QTest::newRow("an overlong line is counted")
        << (QByteArray("1,").repeated(3000) + "\n2\n") << QStringList{"1=2"} << 1;
}

// Whether the bytes come at once or one at a time, they read the same, and
// the rows read back from the bytes are the rows counted as they came.
void tst_Readings::shouldReadLinesAsReadings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rows);
    QFETCH(int, otherLines);

    // The bytes are fed twice, whole in one piece and then one byte at a time. The results must
    // not depend on where a piece ends.
    for (const qsizetype piece : {bytes.size(), qsizetype(1)}) {
        ReceivedText text;
        ReadingSummary summary;
        for (qsizetype from = 0; from < bytes.size(); from += piece) {
            // Each piece is stamped 1000 plus its offset, so rows fed byte by byte get different
            // times.
            text.append(bytes.mid(from, piece), 1000 + from);
            // The last piece may be shorter than the rest. The offset lets the summary find each
            // row's bytes in the text later.
            summary.take(
                bytes.constData() + from, std::min(piece, bytes.size() - from), from, 1000 + from);
        }
        QCOMPARE(rowsOf(summary, text), rows);
        QCOMPARE(summary.rows(), rows.size());
        QCOMPARE(summary.otherLines(), otherLines);
    }
}

void tst_Readings::shouldKeepEachChannelsLastMinimumAndMaximum()
{
    const QByteArray bytes = "teplota\n23.5\n-4.25\n19\nx=1\n";
    ReadingSummary summary;
    // All the bytes are fed at once, stamped 5000, so every row, including the last, has that
    // time.
    summary.take(bytes.constData(), bytes.size(), 0, 5000);
    QCOMPARE(summary.names(), (QStringList{"teplota", "x"}));
    const ReadingSummary::Channel &teplota = summary.channel(0);
    // "teplota" names channel 0 and the three numbers after it are its readings. "x=1" adds
    // channel 1 and a fourth row without touching teplota's count, last, least or greatest.
    QCOMPARE(teplota.count, 3);
    QCOMPARE(teplota.last, 19.0);
    QCOMPARE(teplota.least, -4.25);
    QCOMPARE(teplota.greatest, 23.5);
    QCOMPARE(summary.channel(1).count, 1);
    QCOMPARE(summary.rows(), 4);
    QCOMPARE(summary.rowTime(3), 5000);
}

void tst_Readings::shouldReadNumbersAsWritten_data()
{
    QTest::addColumn<QByteArray>("field");
    // The flag lets a comma stand for the decimal point. Without it "1,5" is not a number.
    QTest::addColumn<bool>("decimalComma");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");

    QTest::newRow("integer") << QByteArray("42") << false << true << 42.0;
    QTest::newRow("plus sign") << QByteArray("+42") << false << true << 42.0;
    QTest::newRow("exponent with sign") << QByteArray("-1.5e-3") << false << true << -0.0015;
    QTest::newRow("comma where allowed") << QByteArray("1,5") << true << true << 1.5;
    QTest::newRow("comma where not") << QByteArray("1,5") << false << false << 0.0;
    QTest::newRow("two points") << QByteArray("1.2.3") << false << false << 0.0;
    QTest::newRow("no digits") << QByteArray("-.e") << false << false << 0.0;
    // A field that spells infinity or nan is refused, though a library parser might accept it. So
    // is hex and a sign that is not in front.
    QTest::newRow("infinity is no number") << QByteArray("inf") << false << false << 0.0;
    QTest::newRow("nor below zero") << QByteArray("-inf") << false << false << 0.0;
    QTest::newRow("nor is nan") << QByteArray("-nan") << false << false << 0.0;
    QTest::newRow("point first") << QByteArray("-.5") << false << true << -0.5;
    QTest::newRow("spaces around") << QByteArray(" 7.25\t") << false << true << 7.25;
    QTest::newRow("hex is no number") << QByteArray("0x10") << false << false << 0.0;
    QTest::newRow("sign inside") << QByteArray("1-2") << false << false << 0.0;
}

void tst_Readings::shouldReadNumbersAsWritten()
{
    QFETCH(QByteArray, field);
    QFETCH(bool, decimalComma);
    QFETCH(bool, number);
    QFETCH(double, value);

    double read = 0;
    QCOMPARE(ReadingLines::readNumber(field, decimalComma, read), number);
    // The value read is checked only when the field was accepted, since a refused field leaves no
    // defined result.
    if (number)
        QCOMPARE(read, value);
}

void tst_Readings::shouldWriteNumbersShortestWithADecimalComma_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("written");

    // The written form uses the shortest digits that read back to the same double, a decimal
    // comma, no digit grouping, and a two-digit exponent, as in "1,5e-09".
    QTest::newRow("integer") << 19.0 << QStringLiteral("19");
    QTest::newRow("negative fraction") << -4.25 << QStringLiteral("-4,25");
    QTest::newRow("no grouping") << 1013.2 << QStringLiteral("1013,2");
    QTest::newRow("shortest of a tenth") << 0.1 << QStringLiteral("0,1");
    // The sum 0.1 + 0.2 is the double just above 0.3, so telling it apart takes 17 significant
    // digits.
    QTest::newRow("sum that is not a tenth") << 0.1 + 0.2 << QStringLiteral("0,30000000000000004");
    QTest::newRow("large") << 123456789.0 << QStringLiteral("123456789");
    QTest::newRow("tiny") << 1.5e-9 << QStringLiteral("1,5e-09");
}

void tst_Readings::shouldWriteNumbersShortestWithADecimalComma()
{
    QFETCH(double, value);
    QFETCH(QString, written);

    // Each written form must read back, with the decimal comma allowed, as the exact same double.
    // Only ASCII characters occur, so toLatin1 loses nothing.
    QCOMPARE(writtenNumber(value), written);
    double readBack = 0;
    QVERIFY(ReadingLines::readNumber(written.toLatin1(), true, readBack));
    QCOMPARE(readBack, value);
}

QTEST_GUILESS_MAIN(tst_Readings)
#include "tst_readings.moc"
