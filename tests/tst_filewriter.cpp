// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The recording and the saves on the one file writer: into one file, a
// record stays whole among the entries; into two, one file's trouble costs
// the other nothing.
#include "CoreFixtures.h"
#include "receive/ReceivedText.h"
#include "receive/RecordWriter.h"
#include "receive/Recorder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace {

const qint64 at = QDateTime(QDate(2026, 12, 13), QTime(5, 17, 46, 123)).toMSecsSinceEpoch();

// A received line's entry as the recording must hold it.
QByteArray entry(const QByteArray &line)
{
    return QDateTime::fromMSecsSinceEpoch(at)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
               .toLatin1()
        + " < " + line + "\r\n";
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// For what the writer's thread does alone: the window's events wait
// meanwhile, so a save is fed nothing more.
bool becomesTrueWithoutEvents(const std::function<bool()> &condition)
{
    const QDeadlineTimer deadline(5000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// A save of the received text "AT\rOK\r" and how it ended.
struct SmallSave {
    explicit SmallSave(const QString &path)
    {
        text.append("AT\rOK\r");
        writer = std::make_unique<RecordWriter>(path, "head\r\n", text, text.size(),
            [this](const QString &message) { failure = message; });
    }
    static QByteArray record() { return "head\r\nAT\r\nOK\r\n\r\n\r\n"; }

    ReceivedText text;
    std::optional<QString> failure; // empty when the record is on disk
    std::unique_ptr<RecordWriter> writer;
};

} // namespace

class FileWriterTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepARecordWholeAmongARecordingsEntries();
    void shouldStopARecordingWithoutWaitingForASaveIntoItsFile();
    void shouldGoOnWithOneFileWhileAnotherProgramHoldsTheOther_data();
    void shouldGoOnWithOneFileWhileAnotherProgramHoldsTheOther();
    void shouldGoOnWithOneFileWhenTheOtherFails_data();
    void shouldGoOnWithOneFileWhenTheOtherFails();
};

// Lines arrive all through a large save into the recording's own file: the
// record stays whole, and every entry is there, in order, before or after it.
void FileWriterTest::shouldKeepARecordWholeAmongARecordingsEntries()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("DATA.TXT");
    const QByteArray received(8 << 20, 'r');
    ReceivedText text;
    text.append(received);
    QByteArray entries;
    int handedDuringSave = 0;
    std::optional<QString> failure;
    {
        Recorder recorder(path);
        const auto arrive = [&](const QByteArray &line) {
            recorder.received(line + '\r', at);
            entries += entry(line);
        };
        arrive("before");
        QTRY_COMPARE(contents(path), entries);
        RecordWriter save(path, "head\r\n", text, text.size(),
            [&](const QString &message) { failure = message; });
        while (!failure) {
            arrive("during " + QByteArray::number(++handedDuringSave));
            QTest::qWait(1);
        }
        arrive("after");
    }
    QCOMPARE(*failure, QString());
    QVERIFY2(handedDuringSave > 1, "the save was over before lines came");
    const QByteArray record = "head\r\n" + received + "\r\n\r\n";
    const QByteArray written = contents(path);
    const qsizetype recordAt = written.indexOf("head\r\n");
    QVERIFY(recordAt >= entry("before").size());
    QVERIFY2(written.mid(recordAt, record.size()) == record, "entries inside the record");
    QCOMPARE(written.left(recordAt) + written.mid(recordAt + record.size()), entries);
}

// A recording stopped while a save into its file is under way leaves its
// last entries to the writer rather than wait on the window's thread for
// the save, which needs that thread to go on; they follow the record.
void FileWriterTest::shouldStopARecordingWithoutWaitingForASaveIntoItsFile()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("DATA.TXT");
    auto recorder = std::make_unique<Recorder>(path);
    recorder->received("before\r", at);
    QTRY_COMPARE(contents(path), entry("before"));
    const QByteArray received(8 << 20, 'r');
    ReceivedText text;
    text.append(received);
    std::optional<QString> failure;
    RecordWriter save(
        path, "head\r\n", text, text.size(), [&](const QString &message) { failure = message; });
    QVERIFY(becomesTrueWithoutEvents([&] { return contents(path).endsWith("head\r\n"); }));

    recorder->received("last\r", at);
    recorder.reset();
    QTRY_VERIFY_WITH_TIMEOUT(failure.has_value(), 30000);
    QCOMPARE(*failure, QString());
    QTRY_VERIFY(contents(path).endsWith(entry("last")));
    QVERIFY(contents(path) == entry("before") + "head\r\n" + received + "\r\n\r\n" + entry("last"));
}

void FileWriterTest::shouldGoOnWithOneFileWhileAnotherProgramHoldsTheOther_data()
{
    QTest::addColumn<bool>("saveHeld");
    QTest::newRow("the save's file held") << true;
    QTest::newRow("the recording's file held") << false;
}

// While another program holds one file's lock, the other file is written
// and the held one is not; once let go, the held one's work follows whole.
void FileWriterTest::shouldGoOnWithOneFileWhileAnotherProgramHoldsTheOther()
{
    QFETCH(bool, saveHeld);

    QTemporaryDir folder;
    const QString savePath = folder.filePath("DATA.TXT");
    const QString recordingPath = folder.filePath("zaznam.txt");
    auto other = std::make_unique<OtherWriter>(saveHeld ? savePath : recordingPath);
    SmallSave save(savePath);
    Recorder recorder(recordingPath);
    recorder.received("OK\r", at);
    if (saveHeld) {
        QTRY_COMPARE(contents(recordingPath), entry("OK"));
        QVERIFY(!save.failure.has_value());
        QCOMPARE(contents(savePath), QByteArray());
    } else {
        QTRY_VERIFY(save.failure.has_value());
        QCOMPARE(contents(savePath), SmallSave::record());
        QCOMPARE(contents(recordingPath), QByteArray());
    }

    other.reset();
    QTRY_VERIFY(save.failure.has_value());
    QCOMPARE(*save.failure, QString());
    QCOMPARE(contents(savePath), SmallSave::record());
    QTRY_COMPARE(contents(recordingPath), entry("OK"));
}

void FileWriterTest::shouldGoOnWithOneFileWhenTheOtherFails_data()
{
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("the save's disk full") << true;
    QTest::newRow("the recording's disk full") << false;
}

// A file that fails ends its own work alone: the other file gets all that
// was handed over for it, before the failure and after.
void FileWriterTest::shouldGoOnWithOneFileWhenTheOtherFails()
{
    QFETCH(bool, saveFails);

    QTemporaryDir folder;
    const QString savePath = folder.filePath("DATA.TXT");
    const QString recordingPath = folder.filePath("zaznam.txt");
    QVERIFY(QFile::link("/dev/full", saveFails ? savePath : recordingPath));
    Recorder recorder(recordingPath);
    QSignalSpy recordingFailed(&recorder, &Recorder::failed);
    recorder.received("before\r", at);
    SmallSave save(savePath);
    QTRY_VERIFY(save.failure.has_value());
    recorder.received("after\r", at);
    if (saveFails) {
        QVERIFY2(save.failure->contains(QStringLiteral("disk je plný")), qPrintable(*save.failure));
        QTRY_COMPARE(contents(recordingPath), entry("before") + entry("after"));
        QCOMPARE(recordingFailed.size(), 0);
    } else {
        QCOMPARE(*save.failure, QString());
        QCOMPARE(contents(savePath), SmallSave::record());
        QTRY_COMPARE(recordingFailed.size(), 1);
        QVERIFY2(recordingFailed[0][0].toString().contains(QStringLiteral("disk je plný")),
            qPrintable(recordingFailed[0][0].toString()));
    }
}

QTEST_GUILESS_MAIN(FileWriterTest)
#include "tst_filewriter.moc"
