// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"
#include "receive/Recorder.h"
#include "text/Windows1250.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

namespace {

// An entry as the file must hold it, at that time of the test's own.
QByteArray entry(qint64 at, char kind, const QByteArray &text)
{
    return QDateTime::fromMSecsSinceEpoch(at)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
               .toLatin1()
        + ' ' + kind + ' ' + text + "\r\n";
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// The file's permission bits; -1 when it is not there.
int modeOf(const QString &path)
{
    struct stat status { };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                     : -1;
}

// The usual mask, which lets everyone read what a program creates, while
// it lives.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : previous(::umask(mask))
    {
    }
    ~ScopedUmask() { ::umask(previous); }

private:
    mode_t previous;
};

} // namespace

class RecorderTest : public QObject {
    Q_OBJECT

private slots:
    void shouldRecordEachEventAsALine_data();
    void shouldRecordEachEventAsALine();
    void shouldWriteALineWithoutItsBreakWithinASecond();
    void shouldStopAndSayWhyWhenTheFileCannotGrow();
    void shouldStopWhenItsFolderIsRemoved();
    void shouldCreateAFileOnlyItsOwnerReads_data();
    void shouldCreateAFileOnlyItsOwnerReads();

private:
    QTemporaryDir folder;
};

// Received bytes as the box keeps them, sends and status changes, each a
// line of its own after what the file held, in the order they came: what
// arrived of a line goes before whatever came after it.
void RecorderTest::shouldRecordEachEventAsALine_data()
{
    const qint64 t = QDateTime(QDate(2026, 12, 13), QTime(5, 17, 46, 123)).toMSecsSinceEpoch();
    QTest::addColumn<QString>("events"); // r: received, s: sent, t: status
    QTest::addColumn<QByteArrayList>("texts");
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("received lines, one in two pieces")
        << "rrr" << QByteArrayList{"AT", "Z\rOK\r", "\r"}
        << entry(t, '<', "ATZ") + entry(t + 1, '<', "OK") + entry(t + 2, '<', "");
    QTest::newRow("control bytes as they came")
        << "r" << QByteArrayList{QByteArray("\x1B[0m\x00\t\x7F\r", 8)}
        << entry(t, '<', QByteArray("\x1B[0m\x00\t\x7F", 7));
    QTest::newRow("a send's lines")
        << "s" << QByteArrayList{"AT\r\nATZ"} << entry(t, '>', "AT") + entry(t, '>', "ATZ");
    QTest::newRow("an empty send") << "s" << QByteArrayList{""} << entry(t, '>', "");
    QTest::newRow("a status change in Windows-1250") << "t"
                                                     << QByteArrayList{"COM1:9600,N,8,1 : OTEV\xD8"
                                                                       "EN"}
                                                     << entry(t, '*',
                                                            "COM1:9600,N,8,1 : OTEV\xD8"
                                                            "EN");
    QTest::newRow("all three in order") << "tsr"
                                        << QByteArrayList{"COM1 : ZAV\xD8"
                                                          "EN",
                                               "ATI", "modem\r"}
                                        << entry(t, '*',
                                               "COM1 : ZAV\xD8"
                                               "EN")
            + entry(t + 1, '>', "ATI") + entry(t + 2, '<', "modem");
    QTest::newRow("a send while a line waits for its break")
        << "rsr" << QByteArrayList{"login: ", "root\r", "Password\r"}
        << entry(t, '<', "login: ") + entry(t + 1, '>', "root\r") + entry(t + 2, '+', "Password");
    QTest::newRow("a status change while a line waits for its break")
        << "rtr" << QByteArrayList{"AT", "COM1 : BREAK", "\r"}
        << entry(t, '<', "AT") + entry(t + 1, '*', "COM1 : BREAK");
}

void RecorderTest::shouldRecordEachEventAsALine()
{
    QFETCH(QString, events);
    QFETCH(QByteArrayList, texts);
    QFETCH(QByteArray, file);

    const qint64 t = QDateTime(QDate(2026, 12, 13), QTime(5, 17, 46, 123)).toMSecsSinceEpoch();
    const QString path = folder.filePath(QString::fromLatin1(QTest::currentDataTag()));
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
    }
    {
        Recorder recorder(path);
        QCOMPARE(recorder.openFailure(), QString());
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (events[i] == u'r')
                recorder.received(texts[i], t + i);
            else if (events[i] == u's')
                recorder.sent(texts[i], t + i);
            else
                recorder.statusChanged(Windows1250::decode(texts[i]), t + i);
        }
    }
    QCOMPARE(contents(path), "earlier\r\n" + file);
}

// What arrived of a line is in the file within a second, even while its
// line break waits; the rest follows marked "+", with its own time.
void RecorderTest::shouldWriteALineWithoutItsBreakWithinASecond()
{
    const QString path = folder.filePath("partial");
    Recorder recorder(path);
    const qint64 first = QDateTime::currentMSecsSinceEpoch();
    recorder.received("Booting", first);
    QTest::qWait(300);
    QCOMPARE(contents(path), QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(contents(path), entry(first, '<', "Booting"), 1000);
    const qint64 later = first + 1500;
    recorder.received(" done\rnext", later);
    QTRY_COMPARE_WITH_TIMEOUT(contents(path),
        entry(first, '<', "Booting") + entry(later, '+', " done") + entry(later, '<', "next"),
        2000);
}

// A full disk (a file-size limit here) stops the recording: it says why and
// how many bytes the file holds, and takes nothing more.
void RecorderTest::shouldStopAndSayWhyWhenTheFileCannotGrow()
{
    const QString path = folder.filePath("full");
    Recorder recorder(path);
    QSignalSpy failed(&recorder, &Recorder::failed);
    FileSizeLimit limit;
    limit.set(100);
    recorder.received(QByteArray(60, 'a') + '\r', 0);
    recorder.received(QByteArray(60, 'b') + '\r', 0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
    limit.restore();
    QVERIFY2(failed[0][0].toString().contains("příliš velký"), qPrintable(failed[0][0].toString()));
    QCOMPARE(failed[0][1].toLongLong(), 100);
    QCOMPARE(contents(path).size(), 100);
    recorder.received("more\r", 0);
    QTest::qWait(200);
    QCOMPARE(contents(path).size(), 100);
}

// A removed folder takes the file with it: the recording stops and says so
// rather than write on into a file no one can see.
void RecorderTest::shouldStopWhenItsFolderIsRemoved()
{
    QTemporaryDir removed;
    const QString path = removed.filePath("log.txt");
    Recorder recorder(path);
    QSignalSpy failed(&recorder, &Recorder::failed);
    recorder.received("first\r", 0);
    QVERIFY(QDir(removed.path()).removeRecursively());
    recorder.received("second\r", 0);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
    QVERIFY2(failed[0][0].toString().contains("neexistuje"), qPrintable(failed[0][0].toString()));
}

void RecorderTest::shouldCreateAFileOnlyItsOwnerReads_data()
{
    QTest::addColumn<QString>("before"); // "none", "file 644" or "link to nothing"
    QTest::addColumn<int>("mode");

    QTest::newRow("a new file") << "none" << 0600;
    QTest::newRow("a file that exists keeps its mode") << "file 644" << 0644;
    QTest::newRow("a link to nothing yet") << "link to nothing" << 0600;
}

// A recording may hold what a script typed to a login prompt: the file it
// creates is its owner's alone, as the history of sent texts is.
void RecorderTest::shouldCreateAFileOnlyItsOwnerReads()
{
    QFETCH(QString, before);
    QFETCH(int, mode);

    const ScopedUmask usualMask(022);
    QTemporaryDir directory;
    const QString path = directory.filePath("zaznam.txt");
    const QString target = directory.filePath("cil.txt");
    if (before == u"file 644") {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        QVERIFY(existing.setPermissions(
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (before == u"link to nothing") {
        QVERIFY(QFile::link(target, path));
    }
    {
        Recorder recorder(path);
        QCOMPARE(recorder.openFailure(), QString());
        recorder.note(QStringLiteral("skript, řádek 1"), 0);
    }
    QVERIFY(contents(path).contains("skript"));
    QCOMPARE(modeOf(before == u"link to nothing" ? target : path), mode);
}

QTEST_GUILESS_MAIN(RecorderTest)
#include "tst_recorder.moc"
