#include "LogRecord.h"
#include "PtyPair.h"
#include "serial/SerialPortLine.h"
#include "terminal/MessageBox.h"
#include "terminal/ReceiveView.h"
#include "terminal/Terminal.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TerminalOverPtyTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepEveryReceivedByteAndSendTheSendBox();
    void shouldSendMegabytesInOrder();
    void shouldCloseAndSayWhenTheDeviceGoesAway();
};

// The operator opens a pty from the mode string, the device sends every byte
// value, the operator sends text back and saves.
void TerminalOverPtyTest::shouldKeepEveryReceivedByteAndSendTheSendBox()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir directory;
    QDir::setCurrent(directory.path());
    QStringList messages;
    replaceMessageBox([&](QWidget *, const QString &, const QString &text) { messages << text; });

    SerialPortLine line;
    Terminal window(line);
    window.show();
    auto *modeString = window.findChild<QLineEdit *>("Text1");
    modeString->setText(pty.portPath() + ":115200,N,8,1");
    window.findChild<QPushButton *>("Command8")->click();
    QCOMPARE(window.findChild<QLineEdit *>("Text2")->text(), modeString->text() + " : OTEVŘEN");

    QByteArray fromDevice;
    for (int byte = 0; byte < 256; ++byte)
        fromDevice.append(char(byte));
    for (int i = 0; i < 4096; ++i)
        fromDevice.append(char(QRandomGenerator::global()->bounded(256)));
    fromDevice.append("\r\nend");
    pty.writeAsDevice(fromDevice);
    auto *receiveBox = window.findChild<ReceiveView *>("Text5");
    QTRY_VERIFY_WITH_TIMEOUT(receiveBox->text().endsWith("\r\nend"), 5000);

    auto *sendBox = window.findChild<QPlainTextEdit *>("Text4");
    sendBox->setPlainText("ATZ\nčau 😀");
    window.findChild<QPushButton *>("Command4")->click();
    QCOMPARE(pty.readAsDevice(10),
        QByteArray("ATZ\r\n\xE8"
                   "au ?"));

    window.findChild<QPushButton *>("Command10")->click();
    QCOMPARE(messages, QStringList());
    QFile log(directory.filePath("DATA.TXT"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray section = receiveSection(log.readAll());
    const QByteArray expected = asLogged(fromDevice);
    QCOMPARE(section.size(), expected.size());
    QVERIFY(section == expected);

    window.close();
    QDir::setCurrent(QDir::rootPath());
}

// Megabytes pasted into the send box go out whole while the window keeps
// polling.
void TerminalOverPtyTest::shouldSendMegabytesInOrder()
{
    PtyPair pty;
    SerialPortLine line;
    Terminal window(line);
    window.findChild<QLineEdit *>("Text1")->setText(pty.portPath() + ":921600");
    window.findChild<QPushButton *>("Command8")->click();

    QByteArrayList lines;
    for (int i = 0; i < 52'000; ++i) // 80 columns with the line break
        lines << QByteArray::number(i).rightJustified(78, '.');
    window.findChild<QPlainTextEdit *>("Text4")->setPlainText(
        QString::fromLatin1(lines.join('\n')));
    const QByteArray megabytes = lines.join("\r\n");
    QVERIFY(megabytes.size() > 4'000'000);

    window.findChild<QPushButton *>("Command4")->click();
    const QByteArray arrived = pty.readAsDevice(megabytes.size(), 60000);
    QCOMPARE(arrived.size(), megabytes.size());
    QVERIFY(arrived == megabytes);
}

// An adapter pulled out while open: the port is closed once, the window
// says so, nothing spins, and a device that comes back opens as usual.
void TerminalOverPtyTest::shouldCloseAndSayWhenTheDeviceGoesAway()
{
    auto pty = std::make_unique<PtyPair>();
    SerialPortLine line;
    Terminal window(line);
    auto *modeString = window.findChild<QLineEdit *>("Text1");
    auto *status = window.findChild<QLineEdit *>("Text2");
    auto *dtr = window.findChild<QCheckBox *>("Check1");
    modeString->setText(pty->portPath() + ":9600");
    window.findChild<QPushButton *>("Command8")->click();
    dtr->click();

    pty->hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(
        status->text(), modeString->text() + " : ZAVŘEN – port odpojen", 3000);
    QVERIFY(!dtr->isChecked());

    const double before = processorSeconds();
    QTest::qWait(1000);
    const double busy = processorSeconds() - before;
    QVERIFY2(busy < 0.3, qPrintable(QString("%1 s of processor time in 1 s idle").arg(busy)));
    QCOMPARE(line.READBYTE(), qint16(-1));
    QCOMPARE(line.CTS(), qint16(0));

    pty = std::make_unique<PtyPair>();
    modeString->setText(pty->portPath() + ":9600");
    window.findChild<QPushButton *>("Command8")->click();
    QCOMPARE(status->text(), modeString->text() + " : OTEVŘEN");
    pty->writeAsDevice("back\r");
    QTRY_COMPARE_WITH_TIMEOUT(
        window.findChild<ReceiveView *>("Text5")->text(), QStringLiteral("back\r\n"), 3000);
}

QTEST_MAIN(TerminalOverPtyTest)
#include "tst_terminaloverpty.moc"
