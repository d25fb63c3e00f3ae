// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "LogRecord.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "terminal/Terminal.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A window saving into a directory of its own, with the clock at a fixed
// time and every message box recorded instead of shown.
class SavingWindow {
public:
    // The members are built in the order they are declared: the temporary directory, then the
    // working directory moved into it, the message recorder, the fake line and the window on that
    // line. They are destroyed in reverse, so the window goes before the line it uses, and the old
    // working directory comes back before the directory is removed.
    SavingWindow()
        : window(line)
    {
        // The lambda reads the time member each time it is called, so a test can change that
        // member between saves and each record gets the value set at that point (09:05:07, then
        // 23:59:00 in shouldAppendRecordsInOrder).
        window.timeOfDay = [this] { return time; };
    }

    // Clearing the document first makes the receive box hold exactly the given bytes, with nothing
    // left from an earlier fill.
    void fill(const QString &send, const QByteArray &received)
    {
        control<QPlainTextEdit>(window, "Text4")->setPlainText(send);
        auto *document = control<ReceivedDocument>(window, "received");
        document->clear();
        document->append(received);
    }
    QString sendBox() const { return control<QPlainTextEdit>(window, "Text4")->toPlainText(); }
    QString receiveBox() const { return control<ReceiveView>(window, "Text5")->text(); }
    void save() { saveRecord(window); }
    // A missing or unreadable file gives "(none)" rather than an empty array, so a save that wrote
    // nothing cannot pass as an empty record.
    QByteArray logFile() const
    {
        QFile file(directory.filePath("DATA.TXT"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    QTemporaryDir directory;
    // The save writes DATA.TXT against the current directory. The read-only row relies on this
    // when it moves the current directory to /sys and checks that /sys/DATA.TXT did not appear.
    ScopedWorkingDirectory workingDirectory{directory.path()};
    RecordedMessages messageBoxes;
    QStringList &messages = messageBoxes.texts;
    FakeSerialLine line;
    Terminal window;
    // The default time matches emptyRecordAt140359.
    QTime time{14, 3, 59};
};

// The byte count is 22 for the time line, 14 for the first heading, 2 for its empty section, 14
// for the second heading and 2 for its empty section, which gives 54. The final CR LF is the empty
// line between records, which gives 56.
const QByteArray emptyRecordAt140359 = "\xC8"
                                       "AS Z\xC1PISU :14:03:59\r\n"
                                       "Z\xC1PIS TEXT :\r\n"
                                       "\r\n"
                                       "\xC8TEN\xCD TEXT :\r\n"
                                       "\r\n"
                                       "\r\n";

} // namespace

class SaveLogTest : public QObject {
    Q_OBJECT

private slots:
    void shouldWriteTheRecordByteForByte();
    void shouldAppendRecordsInOrder();
    void shouldWriteTheReceivedBytesAsTheyCame_data();
    void shouldWriteTheReceivedBytesAsTheyCame();
    void shouldSaveTheBoxesAsTheyWereAtTheClick();
    void shouldFinishTheSaveBeforeTheWindowGoes_data();
    void shouldFinishTheSaveBeforeTheWindowGoes();
    void shouldLeaveNoPartRecordWhenTheWindowGoesMidSave();
    void shouldKeepTheFileAndBoxesWhenSavingFails_data();
    void shouldKeepTheFileAndBoxesWhenSavingFails();
    void shouldRemoveOnlyAFileItCreated_data();
    void shouldRemoveOnlyAFileItCreated();
};

void SaveLogTest::shouldWriteTheRecordByteForByte()
{
    SavingWindow saving;
    saving.save();
    // 54 bytes of record, then the empty line that sets records apart.
    QCOMPARE(emptyRecordAt140359.size(), 56);
    QCOMPARE(saving.logFile(), emptyRecordAt140359);
    QCOMPARE(saving.messages, QStringList());
}

// Both records go into the same file, and the second comes after the first. An LF in the send text
// becomes CR LF, and a CR in the received bytes becomes CR LF. Each section also ends with CR LF,
// so "OK\r\xA0\xE8" is logged as "OK\r\n\xA0\xE8\r\n".
void SaveLogTest::shouldAppendRecordsInOrder()
{
    SavingWindow saving;
    saving.time = QTime(9, 5, 7);
    saving.fill("AT\nATZ", "OK\r\xA0\xE8");
    saving.save();
    saving.time = QTime(23, 59, 0);
    saving.fill("", "");
    saving.save();

    QCOMPARE(saving.logFile(),
        QByteArray("\xC8"
                   "AS Z\xC1PISU :09:05:07\r\n"
                   "Z\xC1PIS TEXT :\r\nAT\r\nATZ\r\n"
                   "\xC8TEN\xCD TEXT :\r\nOK\r\n\xA0\xE8\r\n\r\n"
                   "\xC8"
                   "AS Z\xC1PISU :23:59:00\r\n"
                   "Z\xC1PIS TEXT :\r\n\r\n"
                   "\xC8TEN\xCD TEXT :\r\n\r\n\r\n"));
    // A successful save empties the send box.
    QCOMPARE(saving.sendBox(), QString());
}

// The receive section holds the received bytes themselves, each CR as CR
// LF, however they fall across the box's storage and the save's blocks.
void SaveLogTest::shouldWriteTheReceivedBytesAsTheyCame_data()
{
    QTest::addColumn<QByteArray>("received");

    // Every row has its LFs removed, so CR is the only line break in the input.
    const auto withoutLineFeeds = [](QByteArray bytes) { return bytes.replace('\n', ""); };
    QTest::newRow("every byte value") << withoutLineFeeds(everyByteValue());
    // There are 200,000 CRs, and each one must become two bytes in the section.
    QTest::newRow("only line breaks") << QByteArray(200'000, '\r');
    // The CR is byte number 65,536, the last byte of the first 65,536 bytes. Its LF must still
    // follow it across the block edge.
    QTest::newRow("a CR as a block's last byte") << QByteArray(65'535, 'a') + "\rb\r";
    // 3 << 20 is 3,145,728 bytes with no line break at all.
    QTest::newRow("a line of 3 MiB") << QByteArray(3 << 20, 'x');
    QTest::newRow("3 MiB of random bytes") << withoutLineFeeds(randomBytes(3 << 20));
}

void SaveLogTest::shouldWriteTheReceivedBytesAsTheyCame()
{
    QFETCH(QByteArray, received);

    SavingWindow saving;
    saving.fill("AT", received);
    saving.save();
    const QByteArray record = saving.logFile();
    QVERIFY(record.startsWith(
        "\xC8"
        "AS Z\xC1PISU :14:03:59\r\nZ\xC1PIS TEXT :\r\nAT\r\n\xC8TEN\xCD TEXT :\r\n"));
    // The record ends with the section's closing CR LF followed by the separating empty line.
    QVERIFY(record.endsWith("\r\n\r\n"));
    const QByteArray section = receiveSection(record);
    // The sizes are compared first, so a failure reports two numbers instead of printing megabytes
    // of data. For the same reason the contents are then checked with QVERIFY.
    QCOMPARE(section.size(), asLogged(received).size());
    QVERIFY(section == asLogged(received));
    QCOMPARE(saving.messages, QStringList());
}

void SaveLogTest::shouldKeepTheFileAndBoxesWhenSavingFails_data()
{
    // reason is a piece of text that the single message box must contain for that fault.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");

    QTest::newRow("directory named DATA.TXT") << "directory"
                                              << "je to složka";
    QTest::newRow("disk full") << "/dev/full"
                               << "disk je plný";
    QTest::newRow("file size limit mid-record") << "size limit"
                                                << "soubor je příliš velký";
    QTest::newRow("file size limit deep in the received text") << "size limit far"
                                                               << "soubor je příliš velký";
    QTest::newRow("read-only directory") << "read-only"
                                         << "přístup odepřen";
    QTest::newRow("link through a missing folder") << "missing folder"
                                                   << "soubor nebo složka neexistuje";
}

void SaveLogTest::shouldKeepTheFileAndBoxesWhenSavingFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    SavingWindow saving;
    saving.save(); // one good record that a failed save must leave alone
    const QByteArray before = saving.logFile();
    const QString logPath = saving.directory.filePath("DATA.TXT");
    // The limit object exists in every row, but only the size-limit rows set it.
    FileSizeLimit sizeLimit;
    if (fault == "directory") {
        QFile::remove(logPath);
        // A directory with the log's name cannot be opened as a file to append to.
        QVERIFY(QDir(saving.directory.path()).mkdir("DATA.TXT"));
    } else if (fault == "/dev/full") {
        QFile::remove(logPath);
        // Every write through this link fails for lack of space.
        QVERIFY(QFile::link("/dev/full", logPath));
    } else if (fault == "size limit") {
        // The first record takes 56 bytes, so the file may grow to 76. The new head alone needs 59
        // bytes (22 + 14 + 9 for "keep me" with CR LF, + 14), so the write fails inside the head.
        sizeLimit.set(before.size() + 20); // the write stops halfway
    } else if (fault == "size limit far") {
        // Here the limit falls inside the 300,000 received bytes, not in the head.
        sizeLimit.set(before.size() + 200'000); // in the fourth block of the received text
    } else if (fault == "read-only") {
        QFile::remove(logPath);
        // Root writes anywhere it may; sysfs takes no new files even from root.
        if (::geteuid() == 0)
            QDir::setCurrent("/sys");
        else
            QFile::setPermissions(saving.directory.path(), QFile::ReadOwner | QFile::ExeOwner);
    } else if (fault == "missing folder") {
        QFile::remove(logPath);
        // The link points into a folder that does not exist, so opening DATA.TXT through it fails.
        QVERIFY(QFile::link(saving.directory.filePath("gone/DATA.TXT"), logPath));
    }

    // Only the far size-limit row needs enough received text to reach its limit. The other rows
    // use a short text.
    const QByteArray received = fault == "size limit far" ? QByteArray(300'000, 'r') : "and me";
    saving.fill("keep me", received);
    saving.save();
    // The limit and the permissions are restored before any check, so the log can be read and the
    // temporary directory removed. Restoring the permissions does no harm in rows that never
    // changed them.
    sizeLimit.restore();
    QFile::setPermissions(
        saving.directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(saving.messages.size(), 1);
    QVERIFY2(saving.messages.first().contains("DATA.TXT"), qPrintable(saving.messages.first()));
    QVERIFY2(saving.messages.first().contains(reason), qPrintable(saving.messages.first()));
    // After a failed save, both boxes keep their text, where a successful save would have emptied
    // the send box.
    QCOMPARE(saving.sendBox(), QStringLiteral("keep me"));
    QCOMPARE(saving.receiveBox(), QString::fromLatin1(received));
    // Only the size-limit rows still have the first record in place. The rows that removed
    // DATA.TXT have no earlier record to compare with.
    if (fault.startsWith("size limit"))
        QCOMPARE(saving.logFile(), before);
    if (fault == "read-only")
        QVERIFY(!QFile::exists("/sys/DATA.TXT"));
}

// A save that creates DATA.TXT and then fails leaves no file behind; one
// through a link to a file not there yet creates and removes the target,
// and the link stays.
void SaveLogTest::shouldRemoveOnlyAFileItCreated_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("DATA.TXT itself") << false;
    QTest::newRow("a link to a file not there yet") << true;
}

void SaveLogTest::shouldRemoveOnlyAFileItCreated()
{
    QFETCH(bool, throughLink);

    SavingWindow saving;
    const QString target = saving.directory.filePath("elsewhere.txt");
    if (throughLink)
        QVERIFY(QFile::link(target, saving.directory.filePath("DATA.TXT")));
    FileSizeLimit sizeLimit;
    // 20 bytes is less than the 54-byte record, so this save creates the file and then fails
    // partway.
    sizeLimit.set(20);
    saving.save();
    sizeLimit.restore();
    QCOMPARE(saving.messages.size(), 1);
    QVERIFY(!QFile::exists(target));
    // The link itself is left alone. Only the file the save created is removed.
    QCOMPARE(QFileInfo(saving.directory.filePath("DATA.TXT")).isSymLink(), throughLink);
    QVERIFY(throughLink || !QFileInfo::exists(saving.directory.filePath("DATA.TXT")));

    // The limit is now restored. The message count stays at 1, so this save raised no message box.
    saving.save(); // and a save that succeeds creates the target
    QCOMPARE(saving.messages.size(), 1);
    QFile created(throughLink ? target : saving.directory.filePath("DATA.TXT"));
    QVERIFY(created.open(QIODevice::ReadOnly));
    QCOMPARE(created.readAll(), emptyRecordAt140359);
}

// The save goes on while the window answers: the busy cursor shows it, the
// record holds both boxes as they were at the click, and a clear and a second
// save asked for meanwhile wait for it, in order.
void SaveLogTest::shouldSaveTheBoxesAsTheyWereAtTheClick()
{
    SavingWindow saving;
    // 20 << 20 is 20,971,520 bytes, which is enough that the save is still running when the
    // following lines execute.
    const QByteArray received = randomBytes(20 << 20, 5).replace('\n', "");
    saving.fill("first", received);
    control<QPushButton>(saving.window, "Command10")->click();
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // The click returns before the record is written, so the file is still shorter than the
    // received data.
    QVERIFY(saving.logFile().size() < received.size()); // not written yet

    // Five bytes are appended and the send text is changed after the click. The first record must
    // contain neither.
    control<ReceivedDocument>(saving.window, "received")->append("later");
    control<QPlainTextEdit>(saving.window, "Text4")->setPlainText("second");
    control<QPushButton>(saving.window, "Command7")->click(); // waits for the save
    // The receive view still holds the received bytes plus "later", so the clear has not yet run
    // and is waiting for the save.
    QCOMPARE(control<ReceiveView>(saving.window, "Text5")->received().size(), received.size() + 5);
    control<QPushButton>(saving.window, "Command10")->click();
    // The busy cursor goes away only after the first save, the clear and the second save have all
    // finished.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);

    const QByteArray log = saving.logFile();
    const QByteArray firstHead
        = "\xC8"
          "AS Z\xC1PISU :14:03:59\r\nZ\xC1PIS TEXT :\r\nfirst\r\n\xC8TEN\xCD TEXT :\r\n";
    // The second record has the new send text and an empty receive section. This shows the clear
    // ran between the two saves and removed "later".
    const QByteArray second
        = "\xC8"
          "AS Z\xC1PISU :14:03:59\r\nZ\xC1PIS TEXT :\r\nsecond\r\n\xC8TEN\xCD TEXT :\r\n\r\n\r\n";
    QVERIFY(log.startsWith(firstHead));
    QVERIFY(log.endsWith(second));
    // The 4 bytes are the received section's closing CR LF and the empty line after the first
    // record.
    QCOMPARE(log.size(), firstHead.size() + asLogged(received).size() + 4 + second.size());
    QVERIFY(log.mid(firstHead.size(), asLogged(received).size()) == asLogged(received));
    QCOMPARE(saving.receiveBox(), QString());
    QCOMPARE(saving.messages, QStringList());
}

// Closing the window or quitting during a save waits for the record.
void SaveLogTest::shouldFinishTheSaveBeforeTheWindowGoes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << "close";
    QTest::newRow("UKONČENÍ PROGRAMU") << "Command3";
}

void SaveLogTest::shouldFinishTheSaveBeforeTheWindowGoes()
{
    QFETCH(QString, how);

    SavingWindow saving;
    // The window is shown so that isVisible tells whether the close actually happened.
    saving.window.show();
    const QByteArray received(30 << 20, 'r');
    saving.fill("", received);
    control<QPushButton>(saving.window, "Command10")->click();
    // While a save is running, close() is refused and the window stays open.
    if (how == "close")
        QVERIFY(!saving.window.close());
    else
        control<QPushButton>(saving.window, qPrintable(how))->click();
    QVERIFY(saving.window.isVisible());
    // The fake line records the calls made to it. It must not have been closed yet.
    QVERIFY(!saving.line.calls.contains("CLOSECOM"));

    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);
    // After the save ends, the line is closed. In the close-box row the window is then hidden.
    QTRY_VERIFY(saving.line.calls.contains("CLOSECOM"));
    if (how == "close")
        QVERIFY(!saving.window.isVisible());
    // The whole received section was written before the window went away.
    QCOMPARE(receiveSection(saving.logFile()).size(), asLogged(received).size());
}

// A window destroyed under a save leaves no part of its record.
void SaveLogTest::shouldLeaveNoPartRecordWhenTheWindowGoesMidSave()
{
    // The parts are built by hand rather than through SavingWindow, so the window can be destroyed
    // by itself in the middle of a save.
    QTemporaryDir directory;
    ScopedWorkingDirectory workingDirectory{directory.path()};
    RecordedMessages messages;
    FakeSerialLine line;
    auto window = std::make_unique<Terminal>(line);
    control<ReceivedDocument>(*window, "received")->append(QByteArray(40 << 20, 'r'));
    control<QPushButton>(*window, "Command10")->click();
    // During these 5 ms the busy cursor shows that the save is still under way.
    QTest::qWait(5); // a few pieces are written
    QVERIFY(QApplication::overrideCursor());
    // Destroying the window in the middle of the save must restore the cursor and remove the
    // partly written DATA.TXT.
    window.reset();
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!QFile::exists(directory.filePath("DATA.TXT")));
}

QTEST_MAIN(SaveLogTest)
#include "tst_savelog.moc"
