// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"
#include "LogRecord.h"
#include "receive/ReceivedText.h"
#include "receive/RecordWriter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// A log file in a folder of the test's own, which may hold earlier records.
class LogFolder {
public:
    QString path() const { return folder.filePath("DATA.TXT"); }
    void put(const QByteArray &bytes) const
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray contents() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    QTemporaryDir folder;
};

// Writes one record and waits for it; the failure message, empty when the
// record is on disk.
std::optional<QString> writeRecord(
    const QString &path, const QByteArray &head, const ReceivedText &received)
{
    std::optional<QString> failure;
    RecordWriter writer(
        path, head, received, received.size(), [&](const QString &message) { failure = message; });
    if (!QTest::qWaitFor([&] { return failure.has_value(); }, 30000))
        return QStringLiteral("(never finished)");
    return failure;
}

} // namespace

class RecordWriterTest : public QObject {
    Q_OBJECT

private slots:
    void shouldStartWithTheTimeAndTheSendBox();
    void shouldAppendTheReceivedBytesWithCrLf_data();
    void shouldAppendTheReceivedBytesWithCrLf();
    void shouldTakeBackAPartRecord_data();
    void shouldTakeBackAPartRecord();
    void shouldLeaveNothingWhenDestroyedBeforeItIsDone();
    void shouldWaitForAnotherProgramsRecord();
    void shouldNeverInterleaveTwoRecords();
    void shouldGiveUpWaitingWhenDestroyed();
};

// The headings stay Windows-1250 whatever the send box's text is encoded in.
void RecordWriterTest::shouldStartWithTheTimeAndTheSendBox()
{
    QCOMPARE(RecordWriter::head(QTime(9, 5, 7), QByteArray("AT\r\n\xC4\x8D")),
        QByteArray("\xC8"
                   "AS Z\xC1PISU :09:05:07\r\n"
                   "Z\xC1PIS TEXT :\r\n"
                   "AT\r\n\xC4\x8D\r\n"
                   "\xC8TEN\xCD TEXT :\r\n"));
}

void RecordWriterTest::shouldAppendTheReceivedBytesWithCrLf_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("every byte value but LF") << everyByteValue().replace('\n', "");
    QTest::newRow("a CR as the last byte of a slice") << QByteArray(256 * 1024 - 1, 'a') + "\rb";
    QTest::newRow("8 MiB over several blocks") << randomBytes(8 << 20).replace('\n', "");
}

// After what the file held, the head, the received bytes with each CR as
// CR LF, and an empty line.
void RecordWriterTest::shouldAppendTheReceivedBytesWithCrLf()
{
    QFETCH(QByteArray, received);

    LogFolder log;
    log.put("an earlier record\r\n\r\n");
    ReceivedText text;
    text.append(received);
    QCOMPARE(writeRecord(log.path(), "head\r\n", text), QString());
    QVERIFY(
        log.contents() == "an earlier record\r\n\r\nhead\r\n" + asLogged(received) + "\r\n\r\n");
}

// A record that cannot be written whole is taken back, the earlier records
// stay, and the message names the file and the reason.
void RecordWriterTest::shouldTakeBackAPartRecord_data()
{
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("in the head") << qint64(30) << "příliš velký";
    QTest::newRow("deep in the received bytes") << qint64(3 << 20) << "příliš velký";
    QTest::newRow("a folder in the file's place") << qint64(-1) << "složka";
}

void RecordWriterTest::shouldTakeBackAPartRecord()
{
    QFETCH(qint64, sizeLimit);
    QFETCH(QString, reason);

    LogFolder log;
    const QByteArray earlier = "an earlier record\r\n\r\n";
    if (sizeLimit < 0)
        QVERIFY(QDir().mkdir(log.path()));
    else
        log.put(earlier);
    ReceivedText text;
    text.append(randomBytes(8 << 20).replace('\n', ""));
    FileSizeLimit limit;
    if (sizeLimit > 0)
        limit.set(sizeLimit);
    const std::optional<QString> failure = writeRecord(log.path(), "head\r\n", text);
    limit.restore();
    QVERIFY(failure.has_value());
    QVERIFY2(failure->contains(log.path()) && failure->contains(reason), qPrintable(*failure));
    if (sizeLimit > 0)
        QVERIFY(log.contents() == earlier);
}

void RecordWriterTest::shouldLeaveNothingWhenDestroyedBeforeItIsDone()
{
    LogFolder log;
    log.put("an earlier record\r\n\r\n");
    ReceivedText text;
    text.append(QByteArray(32 << 20, 'x'));
    bool finished = false;
    {
        RecordWriter writer(
            log.path(), "head\r\n", text, text.size(), [&](const QString &) { finished = true; });
        QTest::qWait(5);
    }
    QVERIFY(!finished);
    QVERIFY(log.contents() == "an earlier record\r\n\r\n");
}

// While another program writes a record into the file, the writer waits
// for it, and the event loop goes on meanwhile; its record follows whole.
void RecordWriterTest::shouldWaitForAnotherProgramsRecord()
{
    LogFolder log;
    ReceivedText text;
    text.append("AT\rOK\r");
    auto other = std::make_unique<OtherWriter>(log.path());
    other->write("another ");
    std::optional<QString> failure;
    RecordWriter writer(log.path(), "head\r\n", text, text.size(),
        [&](const QString &message) { failure = message; });
    QTest::qWait(300);
    QVERIFY(!failure.has_value());
    other->write("record\r\n\r\n");
    other.reset();
    QTRY_VERIFY(failure.has_value());
    QCOMPARE(*failure, QString());
    QCOMPARE(log.contents(), QByteArray("another record\r\n\r\nhead\r\nAT\r\nOK\r\n\r\n\r\n"));
}

// Two saves into one file at once: each record whole, one after the other.
void RecordWriterTest::shouldNeverInterleaveTwoRecords()
{
    LogFolder log;
    ReceivedText first, second;
    first.append(QByteArray(8 << 20, 'a'));
    second.append(QByteArray(8 << 20, 'b'));
    int finished = 0;
    const auto done = [&](const QString &message) {
        QCOMPARE(message, QString());
        ++finished;
    };
    RecordWriter one(log.path(), "first\r\n", first, first.size(), done);
    RecordWriter other(log.path(), "second\r\n", second, second.size(), done);
    QTRY_COMPARE_WITH_TIMEOUT(finished, 2, 30000);
    const QByteArray a = "first\r\n" + QByteArray(8 << 20, 'a') + "\r\n\r\n";
    const QByteArray b = "second\r\n" + QByteArray(8 << 20, 'b') + "\r\n\r\n";
    const QByteArray written = log.contents();
    QVERIFY2(written == a + b || written == b + a, "the records are interleaved");
}

void RecordWriterTest::shouldGiveUpWaitingWhenDestroyed()
{
    LogFolder log;
    OtherWriter other(log.path());
    ReceivedText text;
    text.append("AT\r");
    QElapsedTimer destroying;
    {
        RecordWriter writer(log.path(), "head\r\n", text, text.size(), [](const QString &) {});
        QTest::qWait(50);
        destroying.start();
    }
    QVERIFY(destroying.elapsed() < 1000);
    other.finish();
    QCOMPARE(log.contents(), QByteArray());
}

QTEST_GUILESS_MAIN(RecordWriterTest)
#include "tst_recordwriter.moc"
