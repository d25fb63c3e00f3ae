#include "FakeSerialLine.h"
#include "terminal/MessageBox.h"
#include "terminal/ReceiveView.h"
#include "terminal/Terminal.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A window saving into a directory of its own, with the clock at a fixed
// time and every message box recorded instead of shown.
class SavingWindow {
public:
    SavingWindow()
        : window(line)
    {
        QDir::setCurrent(directory.path());
        window.timeOfDay = [this] { return time; };
        replaceMessageBox(
            [this](QWidget *, const QString &, const QString &text) { messages << text; });
    }
    ~SavingWindow() { QDir::setCurrent(QDir::rootPath()); }

    void fill(const QString &send, const QByteArray &received)
    {
        window.findChild<QPlainTextEdit *>("Text4")->setPlainText(send);
        auto *receiveBox = window.findChild<ReceiveView *>("Text5");
        receiveBox->clear();
        receiveBox->append(received);
    }
    QString sendBox() const { return window.findChild<QPlainTextEdit *>("Text4")->toPlainText(); }
    QString receiveBox() const { return window.findChild<ReceiveView *>("Text5")->text(); }
    void save() { window.findChild<QPushButton *>("Command10")->click(); }
    QByteArray logFile() const
    {
        QFile file(directory.filePath("DATA.TXT"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    QTemporaryDir directory;
    FakeSerialLine line;
    Terminal window;
    QTime time{14, 3, 59};
    QStringList messages;
};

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
    void shouldKeepTheFileAndBoxesWhenSavingFails_data();
    void shouldKeepTheFileAndBoxesWhenSavingFails();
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
    QCOMPARE(saving.sendBox(), QString());
}

void SaveLogTest::shouldKeepTheFileAndBoxesWhenSavingFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");

    QTest::newRow("directory named DATA.TXT") << "directory"
                                              << "je to složka";
    QTest::newRow("disk full") << "/dev/full"
                               << "disk je plný";
    QTest::newRow("file size limit mid-record") << "size limit"
                                                << "File too large";
    QTest::newRow("read-only directory") << "read-only"
                                         << "přístup odepřen";
}

void SaveLogTest::shouldKeepTheFileAndBoxesWhenSavingFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);

    SavingWindow saving;
    saving.save(); // one good record that a failed save must leave alone
    const QByteArray before = saving.logFile();
    const QString logPath = saving.directory.filePath("DATA.TXT");
    rlimit sizeLimit{};
    ::getrlimit(RLIMIT_FSIZE, &sizeLimit);
    if (fault == "directory") {
        QFile::remove(logPath);
        QVERIFY(QDir(saving.directory.path()).mkdir("DATA.TXT"));
    } else if (fault == "/dev/full") {
        QFile::remove(logPath);
        QVERIFY(QFile::link("/dev/full", logPath));
    } else if (fault == "size limit") {
        // Room for part of the next record only: the write stops halfway.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit tight = sizeLimit;
        tight.rlim_cur = before.size() + 20;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    } else if (fault == "read-only") {
        // Root writes anywhere it may; sysfs takes no new files even from root.
        if (::geteuid() == 0)
            QDir::setCurrent("/sys");
        else
            QFile::setPermissions(saving.directory.path(), QFile::ReadOwner | QFile::ExeOwner);
    }

    saving.fill("keep me", "and me");
    saving.save();
    ::setrlimit(RLIMIT_FSIZE, &sizeLimit);
    QFile::setPermissions(
        saving.directory.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(saving.messages.size(), 1);
    QVERIFY2(saving.messages.first().contains("DATA.TXT"), qPrintable(saving.messages.first()));
    QVERIFY2(saving.messages.first().contains(reason), qPrintable(saving.messages.first()));
    QCOMPARE(saving.sendBox(), QStringLiteral("keep me"));
    QCOMPARE(saving.receiveBox(), QStringLiteral("and me"));
    if (fault == "size limit")
        QCOMPARE(saving.logFile(), before);
    if (fault == "read-only")
        QVERIFY(!QFile::exists("/sys/DATA.TXT"));
}

QTEST_MAIN(SaveLogTest)
#include "tst_savelog.moc"
