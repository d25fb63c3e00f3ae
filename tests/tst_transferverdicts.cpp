// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The words a transfer is said in: counts grouped with a no-break space,
// a decimal comma, and the Czech plural of files.
#include "transfer/TransferVerdicts.h"

#include <QTest>

// Registering the type is what lets QTest::addColumn and QFETCH carry a whole Transfer::Status
// through a data table.
Q_DECLARE_METATYPE(Transfer::Status)

namespace {

const QString nbsp = QStringLiteral("\u00a0");

// Every row's transfer is named ZMODEM, and the verdict defaults to Running, so a row without one
// reads as a transfer still going. A fileSize of -1 stands for a size not known.
Transfer::Status status(const QString &file, qint64 fileDone, qint64 fileSize, int files,
    qint64 bytesDone, Transfer::Verdict verdict = Transfer::Verdict::Running,
    const QString &reason = QString())
{
    return Transfer::Status{
        QStringLiteral("ZMODEM"), file, fileDone, fileSize, files, bytesDone, verdict, reason};
}

} // namespace

class TransferVerdictsTest : public QObject {
    Q_OBJECT

private slots:
    void shouldSayHowTheTransferGoesAndEnds_data();
    void shouldSayHowTheTransferGoesAndEnds();
    void shouldNoteEachFilesStartAndEnd_data();
    void shouldNoteEachFilesStartAndEnd();
};

void TransferVerdictsTest::shouldSayHowTheTransferGoesAndEnds_data()
{
    // For a row still running, said is the progress line; for a finished row, said is the closing
    // line. In both, elapsedMs is the time the transfer has taken.
    QTest::addColumn<Transfer::Status>("status");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("said");

    using V = Transfer::Verdict;
    // 135 168 of 300 000 bytes is 45.06 %, said as 45 %. The rate 135 168 B in 13.123 s is about
    // 10 300 B/s, said as 10,3 kB/s, so a kB here is 1 000 bytes. Groups of three digits are split
    // by a no-break space.
    QTest::newRow("going") << status("data.bin", 135'168, 300'000, 1, 135'168) << qint64(13'123)
                           << " : ZMODEM – data.bin – 45 % (135" + nbsp + "168 z 300" + nbsp
            + "000 B, 10,3 kB/s)";
    // With the size unknown there is no percentage and no "z" total. 2 048 B in one second gives
    // 2,0 kB/s.
    QTest::newRow("size unknown") << status("log.txt", 2'048, -1, 1, 2'048) << qint64(1'000)
                                  << " : ZMODEM – log.txt – 2" + nbsp + "048 B, 2,0 kB/s";
    QTest::newRow("waiting for the device")
        << status("", 0, -1, 0, 0) << qint64(0) << " : ZMODEM – čeká na zařízení";
    // One file finished is named by its file name. Several files are named by their count instead,
    // and the Czech plural follows that count: 3 soubory, 5 souborů, 0 souborů.
    QTest::newRow("one file done") << status("data.bin", 300'000, 300'000, 1, 300'000,
        V::Done) << qint64(2'140) << " : ZMODEM HOTOVO – data.bin – 300" + nbsp + "000 B za 2,1 s";
    QTest::newRow("three files done")
        << status("c.bin", 10, 10, 3, 1'234'567, V::Done) << qint64(60'000)
        << " : ZMODEM HOTOVO – 3 soubory – 1" + nbsp + "234" + nbsp + "567 B za 60,0 s";
    // 50 ms comes out as 0,1 s, so the time is rounded to one decimal with the half going up.
    QTest::newRow("five files done") << status("e.bin", 1, 1, 5, 5, V::Done) << qint64(50)
                                     << " : ZMODEM HOTOVO – 5 souborů – 5 B za 0,1 s";
    QTest::newRow("none sent") << status("", 0, -1, 0, 0, V::Done) << qint64(400)
                               << " : ZMODEM HOTOVO – 0 souborů – 0 B za 0,4 s";
    QTest::newRow("cancelled") << status("data.bin", 4'096, 300'000, 1, 4'096, V::Cancelled)
                               << qint64(900)
                               << " : ZMODEM ZRUŠENO – data.bin – přeneseno 4" + nbsp + "096 z 300"
            + nbsp + "000 B";
    // A reason is put between the file name and the count of bytes sent.
    QTest::newRow("cancelled by the device")
        << status("data.bin", 0, 300'000, 1, 0, V::Cancelled, "zařízení přenos zrušilo")
        << qint64(900)
        << " : ZMODEM ZRUŠENO – data.bin – zařízení přenos zrušilo – přeneseno 0 z 300" + nbsp
            + "000 B";
    QTest::newRow("cancelled before a file") << status("", 0, -1, 0, 0, V::Cancelled) << qint64(900)
                                             << " : ZMODEM ZRUŠENO – přeneseno 0 B";
    // A failure gives its reason but no count of bytes, unlike the per-file failure note below.
    QTest::newRow("failed") << status("data.bin", 0, 300'000, 1, 0, V::Failed, "port odpojen")
                            << qint64(900) << " : ZMODEM SELHAL – data.bin – port odpojen";
}

void TransferVerdictsTest::shouldSayHowTheTransferGoesAndEnds()
{
    QFETCH(Transfer::Status, status);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, said);

    // The row's verdict decides which of the two functions is checked.
    if (status.verdict == Transfer::Verdict::Running)
        QCOMPARE(TransferVerdicts::progress(status, elapsedMs), said);
    else
        QCOMPARE(TransferVerdicts::ended(status, elapsedMs), said);
}

void TransferVerdictsTest::shouldNoteEachFilesStartAndEnd_data()
{
    // kind and verdict are carried as int and cast back in the test slot, so the enums need no
    // metatype of their own.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("note");

    using E = Transfer::Event::Kind;
    using V = Transfer::Verdict;
    // Only the start note carries the full path the file is written to.
    QTest::newRow("start") << int(E::FileStarted) << int(V::Running) << qint64(0) << QString()
                           << "ZMODEM ZAČÁTEK – data.bin – 300" + nbsp + "000 B – /tmp/data.bin";
    QTest::newRow("done") << int(E::FileEnded) << int(V::Done) << qint64(300'000) << QString()
                          << "ZMODEM HOTOVO – data.bin – 300" + nbsp + "000 B za 2,5 s";
    QTest::newRow("cancelled") << int(E::FileEnded) << int(V::Cancelled) << qint64(65'536)
                               << QString()
                               << "ZMODEM ZRUŠENO – data.bin – přeneseno 65" + nbsp + "536 z 300"
            + nbsp + "000 B za 2,5 s";
    QTest::newRow("failed") << int(E::FileEnded) << int(V::Failed) << qint64(0) << "port odpojen"
                            << "ZMODEM SELHAL – data.bin – port odpojen – přeneseno 0 z 300" + nbsp
            + "000 B za 2,5 s";
}

void TransferVerdictsTest::shouldNoteEachFilesStartAndEnd()
{
    QFETCH(int, kind);
    QFETCH(int, verdict);
    QFETCH(qint64, done);
    QFETCH(QString, reason);
    QFETCH(QString, note);

    // The event's time is 12 500 and fileNote is handed 10 000. Every end note says "za 2,5 s",
    // which is the difference between the two.
    const Transfer::Event event{Transfer::Event::Kind(kind), "data.bin", "/tmp/data.bin", 300'000,
        done, Transfer::Verdict(verdict), reason, 12'500};
    QCOMPARE(TransferVerdicts::fileNote("ZMODEM", event, 10'000), note);
}

QTEST_GUILESS_MAIN(TransferVerdictsTest)
#include "tst_transferverdicts.moc"
