// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Fixtures.h"
#include "LogRecord.h"
#include "PtyPair.h"
#include "receive/ReceiveView.h"
#include "serial/SerialPortLine.h"
#include "terminal/Terminal.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TerminalOverPtyTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepEveryReceivedByteAndSendTheSendBox();
    void shouldSendMegabytesInOrder();
    void shouldCloseAndSayWhenTheDeviceGoesAway();
    void shouldSendEverythingBeforeClosing_data();
    void shouldSendEverythingBeforeClosing();
    void shouldSayHowMuchWasNotSentWhenTheDeviceStalls();
    void shouldReconnectOnlyToTheSameDevice_data();
    void shouldReconnectOnlyToTheSameDevice();
    void shouldNotReconnectWhenClosedOrTurnedOff_data();
    void shouldNotReconnectWhenClosedOrTurnedOff();
};

namespace {

void act(Terminal &window, const QString &action)
{
    if (action == "close window")
        window.close();
    else
        control<QPushButton>(window, qPrintable(action))->click();
}

} // namespace

// The operator opens a pty from the mode string, the device sends every byte
// value, the operator sends text back and saves.
void TerminalOverPtyTest::shouldKeepEveryReceivedByteAndSendTheSendBox()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    QTemporaryDir directory;
    ScopedWorkingDirectory workingDirectory(directory.path());
    RecordedMessages messages;

    SerialPortLine line;
    Terminal window(line);
    window.show();
    openOnPty(window, pty, "115200,N,8,1");
    QCOMPARE(control<QLineEdit>(window, "Text2")->text(),
        control<QLineEdit>(window, "Text1")->text() + " : OTEVŘEN");

    const QByteArray fromDevice = everyByteValue() + randomBytes(4096) + "\r\nend";
    pty.writeAsDevice(fromDevice);
    auto *receiveBox = control<ReceiveView>(window, "Text5");
    QTRY_VERIFY_WITH_TIMEOUT(receiveBox->text().endsWith("\r\nend"), 5000);

    auto *sendBox = control<QPlainTextEdit>(window, "Text4");
    sendBox->setPlainText("ATZ\nčau 😀");
    control<QPushButton>(window, "Command4")->click();
    QCOMPARE(pty.readAsDevice(10),
        QByteArray("ATZ\r\n\xE8"
                   "au ?"));

    saveRecord(window);
    QCOMPARE(messages.texts, QStringList());
    QFile log(directory.filePath("DATA.TXT"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray section = receiveSection(log.readAll());
    const QByteArray expected = asLogged(fromDevice);
    QCOMPARE(section.size(), expected.size());
    QVERIFY(section == expected);

    window.close();
}

// Megabytes pasted into the send box go out whole while the window keeps
// polling.
void TerminalOverPtyTest::shouldSendMegabytesInOrder()
{
    PtyPair pty;
    SerialPortLine line;
    Terminal window(line);
    openOnPty(window, pty, "921600");

    QByteArrayList lines;
    for (int i = 0; i < 52'000; ++i) // 80 columns with the line break
        lines << QByteArray::number(i).rightJustified(78, '.');
    control<QPlainTextEdit>(window, "Text4")->setPlainText(QString::fromLatin1(lines.join('\n')));
    const QByteArray megabytes = lines.join("\r\n");
    QVERIFY(megabytes.size() > 4'000'000);

    control<QPushButton>(window, "Command4")->click();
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
    auto *modeString = control<QLineEdit>(window, "Text1");
    auto *status = control<QLineEdit>(window, "Text2");
    auto *dtr = control<QCheckBox>(window, "Check1");
    openOnPty(window, *pty);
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
    openOnPty(window, *pty);
    QCOMPARE(status->text(), modeString->text() + " : OTEVŘEN");
    pty->writeAsDevice("back\r");
    QTRY_COMPARE_WITH_TIMEOUT(
        control<ReceiveView>(window, "Text5")->text(), QStringLiteral("back\r\n"), 3000);
}

// The device stops reading while a large send box goes out; each command
// that closes the port waits until the device has read it all.
void TerminalOverPtyTest::shouldSendEverythingBeforeClosing_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("ZAVŘÍT COM") << "Command9";
    QTest::newRow("NOVÉ PARAMETRY COM") << "Command1";
    QTest::newRow("OTEVŘÍT COM on the open port") << "Command8";
    QTest::newRow("UKONČENÍ PROGRAMU") << "Command3";
    QTest::newRow("the close box") << "close window";
}

void TerminalOverPtyTest::shouldSendEverythingBeforeClosing()
{
    QFETCH(QString, action);

    PtyPair pty;
    SerialPortLine line;
    Terminal window(line);
    window.show();
    openOnPty(window, pty, "115200");
    // Letters in a random order, which cross the code page unchanged.
    QByteArray text = randomBytes(200'000);
    for (char &byte : text)
        byte = char('a' + static_cast<unsigned char>(byte) % 26);
    control<QPlainTextEdit>(window, "Text4")->setPlainText(QString::fromLatin1(text));
    control<QPushButton>(window, "Command4")->click();
    QTest::qWait(50);

    act(window, action);
    auto *status = control<QLineEdit>(window, "Text2");
    QVERIFY2(status->text().contains(" : ODESÍLÁ SE – zbývá "), qPrintable(status->text()));
    QVERIFY(window.isVisible());

    const QByteArray arrived = pty.readAsDevice(text.size(), 20000);
    QCOMPARE(arrived.size(), text.size());
    QVERIFY(arrived == text);
    QTRY_VERIFY_WITH_TIMEOUT(
        !status->text().contains("ODESÍLÁ SE") || action == "Command3" || action == "close window",
        2000);
    if (action == "close window")
        QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 2000);
    if (action == "Command8")
        QVERIFY(status->text().endsWith(" : OTEVŘEN"));
    if (action == "Command9" || action == "Command1")
        QVERIFY(status->text().endsWith(" : ZAVŘEN"));
}

// A device that takes nothing for 5 s: the port closes and the status line
// says how many bytes did not go out; the device can read exactly the rest.
void TerminalOverPtyTest::shouldSayHowMuchWasNotSentWhenTheDeviceStalls()
{
    PtyPair pty;
    SerialPortLine line;
    Terminal window(line);
    openOnPty(window, pty, "115200");
    const QByteArray text = QByteArray(300'000, 'x');
    control<QPlainTextEdit>(window, "Text4")->setPlainText(QString::fromLatin1(text));
    control<QPushButton>(window, "Command4")->click();
    control<QPushButton>(window, "Command9")->click();

    auto *status = control<QLineEdit>(window, "Text2");
    QTRY_VERIFY_WITH_TIMEOUT(status->text().contains("ZAVŘEN"), 8000);
    const QRegularExpressionMatch notSent
        = QRegularExpression(" : ZAVŘEN – neodesláno ([0-9\u00A0]+) B$").match(status->text());
    QVERIFY2(notSent.hasMatch(), qPrintable(status->text()));
    const qint64 count = notSent.captured(1).remove(QChar(0xA0)).toLongLong();
    const QByteArray arrived = pty.readAsDevice(text.size(), 1000);
    QCOMPARE(arrived.size() + count, text.size());
}

namespace {

// A device known by a link, as by a stable name under /dev/serial/by-id: it
// goes away (the link with it) and comes back as another pty.
class LinkedDevice {
public:
    LinkedDevice() { plugIn(); }
    void plugIn()
    {
        pty = std::make_unique<PtyPair>();
        QVERIFY(QFile::link(pty->portPath(), path));
    }
    void pullOut()
    {
        pty->hangUp();
        QFile::remove(path);
    }
    QTemporaryDir folder;
    const QString path = folder.filePath("usb-adapter");
    std::unique_ptr<PtyPair> pty;

    // The port list, as it would show the device while it is there: the
    // link as its stable name and the pty it leads to, both with the
    // identity the test gives.
    QString identity;
    QList<PortInfo> listed() const
    {
        if (!QFileInfo::exists(path))
            return {};
        const QString device = pty->portPath();
        return {{path, {}, {}, device, identity}, {device, {}, {}, device, identity}};
    }
};

QAction *reconnectChoice(Terminal &window)
{
    const QList<QAction *> actions = control<QLineEdit>(window, "Text2")->actions();
    for (QAction *action : actions)
        if (action->text() == QStringLiteral("Znovu připojit po odpojení"))
            return action;
    return nullptr;
}

} // namespace

// A device that goes away is opened again only when the same device (by
// its identity in the port list) comes back: under its stable name, or at
// the new path it came back at. Another device, or a pseudo-terminal that
// has no identity, at the old path is left alone.
void TerminalOverPtyTest::shouldReconnectOnlyToTheSameDevice_data()
{
    QTest::addColumn<QString>("openedBy"); // the link or the pty's own path
    QTest::addColumn<QString>("identityAtOpen");
    QTest::addColumn<QString>("identityWhenBack");
    QTest::addColumn<QString>("reopenedBy"); // empty: left alone

    QTest::newRow("by its stable name") << "link"
                                        << "usb 0403:6001 A50285BI"
                                        << "usb 0403:6001 A50285BI"
                                        << "link";
    QTest::newRow("the same device at a new path") << "pty"
                                                   << "usb 0403:6001 A50285BI"
                                                   << "usb 0403:6001 A50285BI"
                                                   << "new pty";
    QTest::newRow("another device at the old path") << "link"
                                                    << "usb 0403:6001 A50285BI"
                                                    << "usb 0403:6001 FT9XQ2"
                                                    << "";
    QTest::newRow("a pseudo-terminal at the old path") << "link"
                                                       << ""
                                                       << ""
                                                       << "";
}

void TerminalOverPtyTest::shouldReconnectOnlyToTheSameDevice()
{
    QFETCH(QString, openedBy);
    QFETCH(QString, identityAtOpen);
    QFETCH(QString, identityWhenBack);
    QFETCH(QString, reopenedBy);

    LinkedDevice device;
    device.identity = identityAtOpen;
    SerialPortLine line;
    Terminal window(line);
    window.listPorts = [&] { return device.listed(); };
    auto *status = control<QLineEdit>(window, "Text2");
    auto *modeString = control<QLineEdit>(window, "Text1");
    const QString mode = (openedBy == "link" ? device.path : device.pty->portPath()) + ":115200";
    modeString->setText(mode);
    control<QPushButton>(window, "Command8")->click();
    QCOMPARE(status->text(), mode + " : OTEVŘEN");
    control<QCheckBox>(window, "Check1")->click();
    control<QCheckBox>(window, "Check2")->click();

    device.pullOut();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), mode + " : ZAVŘEN – port odpojen", 3000);
    device.identity = identityWhenBack;
    device.plugIn();
    if (reopenedBy.isEmpty()) {
        QTest::qWait(2500);
        QCOMPARE(status->text(), mode + " : ZAVŘEN – port odpojen");
        QCOMPARE(modeString->text(), mode);
        return;
    }
    const QString reopened
        = (reopenedBy == "link" ? device.path : device.pty->portPath()) + ":115200";
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), reopened + " : OTEVŘEN – znovu připojen", 3000);
    QCOMPARE(modeString->text(), reopened);
    QVERIFY(control<QCheckBox>(window, "Check1")->isChecked());
    QVERIFY(control<QCheckBox>(window, "Check2")->isChecked());
    device.pty->writeAsDevice("zp\xECt\r\n"); // in Windows-1250
    QTRY_COMPARE_WITH_TIMEOUT(
        control<ReceiveView>(window, "Text5")->text(), QStringLiteral("zpět\r\n"), 3000);
}

void TerminalOverPtyTest::shouldNotReconnectWhenClosedOrTurnedOff_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("ZAVŘÍT COM") << "Command9";
    QTest::newRow("NOVÉ PARAMETRY COM") << "Command1";
    QTest::newRow("turned off in the menu") << "menu";
}

void TerminalOverPtyTest::shouldNotReconnectWhenClosedOrTurnedOff()
{
    QFETCH(QString, how);

    LinkedDevice device;
    device.identity = QStringLiteral("usb 0403:6001 A50285BI");
    {
        SerialPortLine line;
        Terminal window(line);
        window.listPorts = [&] { return device.listed(); };
        QVERIFY(reconnectChoice(window) && reconnectChoice(window)->isChecked());
        auto *status = control<QLineEdit>(window, "Text2");
        const QString mode = device.path + ":9600";
        control<QLineEdit>(window, "Text1")->setText(mode);
        control<QPushButton>(window, "Command8")->click();
        device.pullOut();
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), mode + " : ZAVŘEN – port odpojen", 3000);
        if (how == "menu")
            reconnectChoice(window)->setChecked(false);
        else
            control<QPushButton>(window, qPrintable(how))->click();
        const QString before = status->text();
        device.plugIn();
        QTest::qWait(2500);
        QCOMPARE(status->text(), before);
    }
    // The choice is remembered for the next run, and put back.
    SerialPortLine line;
    Terminal window(line);
    QCOMPARE(reconnectChoice(window)->isChecked(), how != "menu");
    reconnectChoice(window)->setChecked(true);
}

QTEST_MAIN(TerminalOverPtyTest)
#include "tst_terminaloverpty.moc"
