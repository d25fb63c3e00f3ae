// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "transfer/Crc.h"
#include "transfer/ReceiveFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each slot checks ReceiveFolder or Crc directly, with no window, so the naming and checksum rules
// can be changed and rechecked on their own.
class ReceiveFolderTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepOnlyASafeLastPart_data();
    void shouldKeepOnlyASafeLastPart();
    void shouldNumberANameThatIsTaken_data();
    void shouldNumberANameThatIsTaken();
    void shouldCheckAsThePublishedCheckValues();
};

// Every row reduces an offered name to its last part after forward slashes, backslashes or a
// one-letter drive prefix; a name that leaves nothing, or only "." or "..", falls back to
// "soubor".
void ReceiveFolderTest::shouldKeepOnlyASafeLastPart_data()
{
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << "firmware.bin"
                           << "firmware.bin";
    QTest::newRow("Czech with spaces") << "měření teploty 1.txt"
                                       << "měření teploty 1.txt";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "passwd";
    QTest::newRow("climbs out") << "../../.bashrc"
                                << ".bashrc";
    QTest::newRow("backslashes") << "..\\..\\boot.ini"
                                 << "boot.ini";
    QTest::newRow("drive") << "C:autoexec.bat"
                           << "autoexec.bat";
    QTest::newRow("drive and path") << "C:\\dos\\a.com"
                                    << "a.com";
    // Unlike the one-letter drive rows above, a colon after a longer name is not cut at but
    // replaced, so "log:2026.txt" keeps both halves joined by '_'.
    QTest::newRow("colon inside") << "log:2026.txt"
                                  << "log_2026.txt";
    // Traced byte by byte: 'a' stays, 0x01 and ESC each become '_', the printable "[2J" stays, 'b'
    // stays and DEL becomes '_', giving "a__[2Jb_"; the escape sequence is disarmed rather than
    // removed.
    QTest::newRow("control characters") << QString::fromUtf8("a\x01\x1b[2Jb\x7f") << "a__[2Jb_";
    QTest::newRow("empty") << ""
                           << "soubor";
    QTest::newRow("ends in a separator") << "dir/"
                                         << "soubor";
    QTest::newRow("dot") << "."
                         << "soubor";
    QTest::newRow("dot dot") << "a/.."
                             << "soubor";
}

void ReceiveFolderTest::shouldKeepOnlyASafeLastPart()
{
    QFETCH(QString, offered);
    QFETCH(QString, kept);
    QCOMPARE(ReceiveFolder::safeName(offered), kept);
}

void ReceiveFolderTest::shouldNumberANameThatIsTaken_data()
{
    // An entry in existing that ends in '/' is made as a folder, any other as an empty file,
    // before the fresh name is asked for.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fresh");
    QTest::newRow("free") << QStringList() << "a.bin"
                          << "a.bin";
    QTest::newRow("taken") << QStringList{"a.bin"} << "a.bin"
                           << "a (1).bin";
    // The number climbs past every taken name: with "a.bin" and "a (1).bin" present, the next free
    // one is "a (2).bin".
    QTest::newRow("taken twice") << QStringList{"a.bin", "a (1).bin"} << "a.bin"
                                 << "a (2).bin";
    QTest::newRow("no extension") << QStringList{"log"} << "log"
                                  << "log (1)";
    // When the only dot is the first character, the number goes after the whole name, so
    // ".profile" is not split into an empty stem and an extension.
    QTest::newRow("hidden") << QStringList{".profile"} << ".profile"
                            << ".profile (1)";
    // A folder of the same name counts as taken just as a file does.
    QTest::newRow("a folder of that name") << QStringList{"dump/"} << "dump"
                                           << "dump (1)";
}

void ReceiveFolderTest::shouldNumberANameThatIsTaken()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, fresh);
    // Each row gets its own empty folder, removed when it goes out of scope, so files made by one
    // row never make a name taken for another.
    QTemporaryDir folder;
    for (const QString &entry : existing) {
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir(folder.path()).mkdir(entry.chopped(1)));
        } else {
            QFile file(folder.filePath(entry));
            // Opening for writing creates the empty file; it is closed when file leaves the loop
            // body.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // freshPath answers with the full path in the folder, so the expected name is joined to the
    // same folder path.
    QCOMPARE(ReceiveFolder(folder.path()).freshPath(name), folder.filePath(fresh));
}

// The check values every description of the two CRCs gives for "123456789".
void ReceiveFolderTest::shouldCheckAsThePublishedCheckValues()
{
    QCOMPARE(Crc::crc16("123456789"), quint16(0x31C3));
    QCOMPARE(Crc::crc32("123456789"), quint32(0xCBF43926));
    // The second argument carries on from an earlier result, so "1234" then "56789" must give the
    // same value as the whole string at once; this lets a checksum be built over pieces.
    QCOMPARE(Crc::crc32("56789", Crc::crc32("1234")), quint32(0xCBF43926));
    QCOMPARE(Crc::crc16("56789", Crc::crc16("1234")), quint16(0x31C3));
}

QTEST_GUILESS_MAIN(ReceiveFolderTest)
#include "tst_receivefolder.moc"
