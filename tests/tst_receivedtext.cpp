// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"
#include "receive/ReceivedText.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A cache folder of the test's own, so what the text leaves in it shows.
class CacheFolder {
public:
    CacheFolder()
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder.path()));
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    }
    ~CacheFolder() { qunsetenv("XDG_CACHE_HOME"); }
    QStringList files() const
    {
        QStringList found;
        for (QDirIterator it(
                 folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
             it.hasNext();)
            found << it.next();
        return found;
    }

private:
    QTemporaryDir folder;
};

void appendInPieces(ReceivedText &text, const QByteArray &bytes, qsizetype piece)
{
    for (qsizetype from = 0; from < bytes.size(); from += piece)
        text.append(bytes.mid(from, piece));
}

// Where each line starts, found the plain way.
QList<qsizetype> lineStarts(const QByteArray &bytes)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\r')
            starts << i + 1;
    return starts;
}

// Where the text's line index differs from the lines starting at starts,
// found the plain way; empty where it does not.
QString lineIndexMismatch(const ReceivedText &text, const QList<qsizetype> &starts)
{
    if (text.lineCount() != starts.size())
        return QStringLiteral("%1 lines, not %2").arg(text.lineCount()).arg(starts.size());
    for (qsizetype line = 0; line < starts.size(); ++line) {
        const qsizetype end = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
        if (text.lineStart(line) != starts[line] || text.lineEnd(line) != end
            || text.lineOf(starts[line]) != line
            || (starts[line] > 0 && text.lineOf(starts[line] - 1) != line - 1))
            return QStringLiteral("line %1: %2..%3, not %4..%5")
                .arg(line)
                .arg(text.lineStart(line))
                .arg(text.lineEnd(line))
                .arg(starts[line])
                .arg(end);
    }
    return QString();
}

// The pieces of from..to, each as "BYTES@TIME", with "|" after one that
// ends its line.
QStringList timedPieces(
    const ReceivedText &text, qsizetype from, qsizetype to, ReceivedText::LineFeeds feeds)
{
    QStringList pieces;
    text.forEachTimedLinePiece(from, to, feeds, [&](const ReceivedText::LinePiece &piece) {
        pieces << QStringLiteral("%1@%2%3")
                      .arg(QString::fromLatin1(piece.data, piece.size))
                      .arg(piece.arrivedAt)
                      .arg(piece.ends ? QStringLiteral("|") : QString());
    });
    return pieces;
}

} // namespace

class ReceivedTextTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepEveryByteInMemoryAndOnTheOverflowFile();
    void shouldLeaveNoFileForOthersToSee();
    void shouldEmptyTheOverflowFileWhenCleared();
    void shouldKeepReceivingInMemoryWhenTheFileCannotGrow();
    void shouldFindEveryLineThroughTheSparseIndex_data();
    void shouldFindEveryLineThroughTheSparseIndex();
    void shouldKeepWhenEachLineArrived_data();
    void shouldKeepWhenEachLineArrived();
    void shouldKeepArrivalsOfMillionsOfLinesOnTheOverflowFile();
    void shouldBreakAtLineFeedsFromWhereTheRuleWasSwitched_data();
    void shouldBreakAtLineFeedsFromWhereTheRuleWasSwitched();
    void shouldHandLinePiecesWithTheirArrivalTimes_data();
    void shouldHandLinePiecesWithTheirArrivalTimes();
};

void ReceivedTextTest::shouldKeepEveryByteInMemoryAndOnTheOverflowFile()
{
    CacheFolder cache;
    ReceivedText text;
    const QByteArray received = randomBytes(45 << 20);
    appendInPieces(text, received, 100'003);
    QCOMPARE(text.size(), received.size());
    QVERIFY(text.bytesOnFile() >= 12 * ReceivedText::blockSize);
    QVERIFY(text.takeOverflowFailure().isEmpty());

    // Ranges from the file, across a block's edge, across the edge between
    // file and memory, and from memory; a byte at a time too.
    const qsizetype block = ReceivedText::blockSize;
    const qsizetype inMemory = text.bytesOnFile();
    for (const auto &[from, to] : std::initializer_list<std::pair<qsizetype, qsizetype>>{{0, 10},
             {block - 5, block + 5}, {3 * block + 7, 6 * block}, {inMemory - 100, inMemory + 100},
             {received.size() - 1000, received.size()}, {0, received.size()}})
        QVERIFY2(text.bytes(from, to) == received.mid(from, to - from),
            qPrintable(QStringLiteral("%1..%2").arg(from).arg(to)));
    for (const qsizetype offset : {qsizetype(0), 5 * block + 3, inMemory - 1, received.size() - 1})
        QCOMPARE(char(text.at(offset)), received[offset]);
    const QList<qsizetype> starts = lineStarts(received);
    QCOMPARE(text.lineCount(), starts.size());
    for (const qsizetype line : {qsizetype(0), qsizetype(1), starts.size() / 2, starts.size() - 1})
        QCOMPARE(text.lineStart(line), starts[line]);
}

void ReceivedTextTest::shouldLeaveNoFileForOthersToSee()
{
    CacheFolder cache;
    ReceivedText text;
    text.append(QByteArray(40 << 20, 'x'));
    QVERIFY(text.bytesOnFile() > 0);
    QCOMPARE(cache.files(), QStringList());
}

void ReceivedTextTest::shouldEmptyTheOverflowFileWhenCleared()
{
    CacheFolder cache;
    ReceivedText text;
    text.append(QByteArray(40 << 20, 'x'));
    QVERIFY(text.bytesOnFile() > 0);
    text.clear();
    QCOMPARE(text.bytesOnFile(), 0);
    QCOMPARE(text.size(), 0);
    QCOMPARE(text.lineCount(), 1);

    const QByteArray again = randomBytes(40 << 20, 99);
    appendInPieces(text, again, 1 << 20);
    QVERIFY(text.bytesOnFile() > 0);
    QVERIFY(text.bytes(0, again.size()) == again);
}

// A full disk, played by a file size limit: the bytes stay in memory, none
// is lost, and the reason is given once.
void ReceivedTextTest::shouldKeepReceivingInMemoryWhenTheFileCannotGrow()
{
    CacheFolder cache;
    FileSizeLimit sizeLimit;
    sizeLimit.set(512 * 1024);
    ReceivedText text;
    const QByteArray received = randomBytes(45 << 20, 3);
    appendInPieces(text, received, 65536);
    sizeLimit.restore();

    QCOMPARE(text.bytesOnFile(), 0);
    QVERIFY(text.bytes(0, received.size()) == received);
    const QString reason = text.takeOverflowFailure();
    QVERIFY2(reason.contains("příliš velký"), qPrintable(reason));
    text.append(QByteArray(2 << 20, 'y'));
    QCOMPARE(text.takeOverflowFailure(), QString());
}

// Lines of every length: short ones between index marks, ones longer than
// the distance between marks, and empty ones.
void ReceivedTextTest::shouldFindEveryLineThroughTheSparseIndex_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::newRow("80 columns") << QList<int>(1000, 80);
    QTest::newRow("empty lines") << QList<int>(300, 0);
    QTest::newRow("long and short")
        << QList<int>{5, 70'000, 3, 0, 200'000, 65'535, 65'536, 65'537, 1, 1, 2 << 20, 7};
    QList<int> mixed;
    for (int i = 0; i < 400; ++i)
        mixed << (i % 37 == 0 ? 90'000 : i % 5);
    QTest::newRow("mixed, across blocks") << mixed;
}

void ReceivedTextTest::shouldFindEveryLineThroughTheSparseIndex()
{
    QFETCH(QList<int>, lengths);

    QByteArray received;
    for (const int length : lengths)
        received += QByteArray(length, 'a') + '\r';
    received += "last";
    ReceivedText text;
    appendInPieces(text, received, 4093);

    const QList<qsizetype> starts = lineStarts(received);
    const QString lineIndex = lineIndexMismatch(text, starts);
    QVERIFY2(lineIndex.isEmpty(), qPrintable(lineIndex));
    QCOMPARE(text.lineOf(received.size()), starts.size() - 1);
}

// A line's time is when its first byte arrived: a line that came in two
// pieces has the first's, a line whose line break ended a piece has the
// next piece's, and the last line has none until a byte of it comes.
void ReceivedTextTest::shouldKeepWhenEachLineArrived_data()
{
    QTest::addColumn<QByteArrayList>("pieces"); // arriving at 1000, 2000, ...
    QTest::addColumn<QList<qint64>>("arrivals"); // of each line, -1 for none yet

    QTest::newRow("one line in two pieces")
        << QByteArrayList{"AT", "Z\r"} << QList<qint64>{1000, -1};
    QTest::newRow("a line break ends a piece")
        << QByteArrayList{"OK\r", "NEXT"} << QList<qint64>{1000, 2000};
    QTest::newRow("lines within one piece")
        << QByteArrayList{"a\rb\r\rc", "d\re"} << QList<qint64>{1000, 1000, 1000, 1000, 2000};
    QTest::newRow("an empty line is its line break's")
        << QByteArrayList{"a\r", "\r", "b"} << QList<qint64>{1000, 2000, 3000};
    QTest::newRow("the LF of a CR LF is no line's first byte")
        << QByteArrayList{"a\r\n", "b\r", "\n", "\r\n"} << QList<qint64>{1000, 2000, 4000, -1};
    QTest::newRow("a lone LF shows nothing")
        << QByteArrayList{"a\r", "\n\n", "b"} << QList<qint64>{1000, 3000};
}

void ReceivedTextTest::shouldKeepWhenEachLineArrived()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QList<qint64>, arrivals);

    ReceivedText text;
    for (qsizetype i = 0; i < pieces.size(); ++i)
        text.append(pieces[i], 1000 * (i + 1));
    QCOMPARE(text.lineCount(), arrivals.size());
    for (qsizetype line = 0; line < arrivals.size(); ++line)
        QCOMPARE(text.lineArrival(line), arrivals[line]);
    text.clear();
    QCOMPARE(text.lineArrival(0), -1);
    text.append("x", 5);
    QCOMPARE(text.lineArrival(0), 5);
}

// Two million lines' times (16 MiB) outgrow the blocks kept in memory: the
// older ones come back from the overflow file, each as it was.
void ReceivedTextTest::shouldKeepArrivalsOfMillionsOfLinesOnTheOverflowFile()
{
    CacheFolder cache;
    ReceivedText text;
    constexpr qint64 lines = 2'000'000;
    QByteArray piece;
    for (qint64 line = 0; line < 1000; ++line)
        piece += "ab\r";
    for (qint64 first = 0; first < lines; first += 1000)
        text.append(piece, first / 1000);
    QCOMPARE(text.lineCount(), lines + 1);
    // Piece k brings lines 1000k to 1000k + 999; the last line is empty.
    for (const qint64 line : {qint64(0), qint64(999), qint64(1000), qint64(777'777), lines - 1})
        QCOMPARE(text.lineArrival(line), line / 1000);
    QCOMPARE(text.lineArrival(lines), -1);
}

QTEST_GUILESS_MAIN(ReceivedTextTest)
#include "tst_receivedtext.moc"

// Lines of every ending, across blocks and index marks: CR breaks, the LF
// of a CR LF is part of its line break, and a lone LF breaks only between
// the places the rule was switched on and off, so lines that arrived before
// keep what they had.
void ReceivedTextTest::shouldBreakAtLineFeedsFromWhereTheRuleWasSwitched_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<QList<qsizetype>>("switches"); // the sizes at which it toggles, off first
    QTest::newRow("never switched on") << QList<int>(300, 20) << QList<qsizetype>{};
    QTest::newRow("on from the start") << QList<int>(300, 20) << QList<qsizetype>{0};
    QTest::newRow("on, off and on again")
        << QList<int>(3000, 30) << QList<qsizetype>{1000, 40'000, 70'001};
    QList<int> mixed;
    for (int i = 0; i < 400; ++i)
        mixed << (i % 37 == 0 ? 90'000 : i % 5);
    QTest::newRow("long lines across blocks")
        << mixed << QList<qsizetype>{100, 500'000, 500'000, 900'000};
}

void ReceivedTextTest::shouldBreakAtLineFeedsFromWhereTheRuleWasSwitched()
{
    QFETCH(QList<int>, lengths);
    QFETCH(QList<qsizetype>, switches);

    const QByteArrayList endings{"\r", "\n", "\r\n", "\n\n", "\n\r"};
    QByteArray received;
    for (int i = 0; i < lengths.size(); ++i)
        received += QByteArray(lengths[i], 'a' + i % 26) + endings[i % endings.size()];
    received += "last";
    // Where each line starts and what it reads, found the plain way.
    const auto breaksAt = [&](qsizetype offset) {
        if (received[offset] == '\r')
            return true;
        if (received[offset] != '\n' || (offset > 0 && received[offset - 1] == '\r'))
            return false;
        return (std::upper_bound(switches.begin(), switches.end(), offset) - switches.begin()) % 2
            == 1;
    };
    QList<qsizetype> starts{0};
    QByteArray read;
    for (qsizetype i = 0; i < received.size(); ++i) {
        if (breaksAt(i))
            starts << i + 1;
        if (breaksAt(i))
            read += '|';
        else if (received[i] != '\n')
            read += received[i];
    }

    ReceivedText text;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= switches.size(); ++i) {
        const qsizetype to = i < switches.size() ? switches[i] : received.size();
        appendInPieces(text, received.mid(from, to - from), 4093);
        text.setLineFeedBreaks(i % 2 == 0);
        from = to;
    }
    const QString lineIndex = lineIndexMismatch(text, starts);
    QVERIFY2(lineIndex.isEmpty(), qPrintable(lineIndex));
    QCOMPARE(text.bytes(0, text.size()), received);
    QCOMPARE(text.textBytes(0, text.size(), "|"), read);
    // As a save reads it: a slice at a time, each line break as CR LF, and
    // here each slice ending with a CR, so that every CR LF is cut in two.
    QByteArray saved;
    for (qsizetype from = 0, to; from < text.size(); from = to) {
        to = received.indexOf('\r', from) + 1;
        to = to > 0 ? to : text.size();
        saved += text.textBytes(from, to, "\r\n");
    }
    QCOMPARE(saved, QByteArray(read).replace('|', "\r\n"));
}

// The text hands a range line by line, each piece with when its first
// byte arrived: lines whose bytes came in several pieces, a CR LF cut
// between two, lone LFs as the text was told or all breaking (as the plot
// reads them, with the time of the bytes after each), a range that starts
// within a line or at a CR LF's LF, and one that holds nothing.
void ReceivedTextTest::shouldHandLinePiecesWithTheirArrivalTimes_data()
{
    using Feeds = ReceivedText::LineFeeds;
    QTest::addColumn<QByteArrayList>("appended"); // arriving at 1000, 2000, ...
    QTest::addColumn<bool>("lineFeedsBreak"); // as the text was told
    QTest::addColumn<Feeds>("feeds");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("to"); // -1: the end
    QTest::addColumn<QStringList>("pieces");

    QTest::newRow("a line in two appends")
        << QByteArrayList{"1\r\n", "2", "3\r\n4"} << false << Feeds::AsTold << qsizetype(0)
        << qsizetype(-1) << QStringList{"1@1000|", "23@2000|", "4@3000"};
    QTest::newRow("a CR LF across two appends")
        << QByteArrayList{"1\r", "\n2\r\n"} << false << Feeds::AsTold << qsizetype(0)
        << qsizetype(-1) << QStringList{"1@1000|", "2@2000|"};
    QTest::newRow("empty lines") << QByteArrayList{"\r\r\n", "\r"} << false << Feeds::AsTold
                                 << qsizetype(0) << qsizetype(-1)
                                 << QStringList{"@1000|", "@1000|", "@2000|"};
    QTest::newRow("lone LFs as told: off")
        << QByteArrayList{"1\n", "2\r"} << false << Feeds::AsTold << qsizetype(0) << qsizetype(-1)
        << QStringList{"1\n2@1000|"};
    QTest::newRow("lone LFs as told: on")
        << QByteArrayList{"1\n", "2\n"} << true << Feeds::AsTold << qsizetype(0) << qsizetype(-1)
        << QStringList{"1@1000|", "2@2000|"};
    QTest::newRow("every LF breaks, told off")
        << QByteArrayList{"1\n", "2\n3\n", "4\r\n"} << false << Feeds::AllBreak << qsizetype(0)
        << qsizetype(-1) << QStringList{"1@1000|", "2@2000|", "3@2000|", "4@3000|"};
    QTest::newRow("an LF that breaks no line arrives with what follows")
        << QByteArrayList{"1\r", "\n\n", "2\r"} << false << Feeds::AsTold << qsizetype(0)
        << qsizetype(-1) << QStringList{"1@1000|", "\n2@3000|"};
    QTest::newRow("a range starting within a line")
        << QByteArrayList{"12", "34\r\n5"} << false << Feeds::AsTold << qsizetype(3)
        << qsizetype(-1) << QStringList{"4@2000|", "5@2000"};
    QTest::newRow("a range starting at a CR LF's LF")
        << QByteArrayList{"1\r\n2\r\n"} << false << Feeds::AllBreak << qsizetype(2) << qsizetype(-1)
        << QStringList{"2@1000|"};
    QTest::newRow("a range ending within a line")
        << QByteArrayList{"12\r\n"} << false << Feeds::AsTold << qsizetype(0) << qsizetype(1)
        << QStringList{"1@1000"};
    QTest::newRow("an empty range") << QByteArrayList{"1\r\n"} << false << Feeds::AsTold
                                    << qsizetype(1) << qsizetype(1) << QStringList{};
}

void ReceivedTextTest::shouldHandLinePiecesWithTheirArrivalTimes()
{
    QFETCH(QByteArrayList, appended);
    QFETCH(bool, lineFeedsBreak);
    QFETCH(ReceivedText::LineFeeds, feeds);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, to);
    QFETCH(QStringList, pieces);

    ReceivedText text;
    text.setLineFeedBreaks(lineFeedsBreak);
    for (qsizetype i = 0; i < appended.size(); ++i)
        text.append(appended[i], 1000 * (i + 1));
    QCOMPARE(timedPieces(text, from, to < 0 ? text.size() : to, feeds), pieces);
}
