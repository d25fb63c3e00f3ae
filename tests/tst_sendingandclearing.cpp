// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "terminal/Terminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The window's send box, found through control under the name "Text4".
QPlainTextEdit *sendBox(Terminal &window)
{
    return control<QPlainTextEdit>(window, "Text4");
}

// The window's receive box, found through control under the name "Text5".
ReceiveView *receiveBox(Terminal &window)
{
    return control<ReceiveView>(window, "Text5");
}

// Clicks the window's QPushButton with the given name.
void click(Terminal &window, const char *button)
{
    control<QPushButton>(window, button)->click();
}

} // namespace

class SendingAndClearingTest : public QObject {
    Q_OBJECT

private slots:
    void shouldSendTheWholeSendBox_data();
    void shouldSendTheWholeSendBox();
    void shouldClearOnlyItsBoxes_data();
    void shouldClearOnlyItsBoxes();
    void shouldSendAndSaveFromTheKeyboard();
    void shouldExplainEachControlInCzech_data();
    void shouldExplainEachControlInCzech();
};

void SendingAndClearingTest::shouldSendTheWholeSendBox_data()
{
    QTest::addColumn<QStringList>("typed"); // "\n" stands for the Enter key
    QTest::addColumn<QByteArray>("bytes");

    // The Enter between the two lines goes out as CR LF.
    QTest::newRow("two lines") << QStringList{"AT", "\n", "ATZ"} << QByteArray("AT\r\nATZ");
    QTest::newRow("trailing Enter") << QStringList{"AT", "\n"} << QByteArray("AT\r\n");
    QTest::newRow("Czech letter") << QStringList{"č"} << QByteArray("\xE8");
    // The literal is split because a hex escape runs on over every hex digit that follows; "\xA0b"
    // would read b as part of the escape.
    QTest::newRow("no-break space stays itself") << QStringList{"a\u00A0b"}
                                                 << QByteArray("a\xA0"
                                                               "b");
    // The emoji is one character over two UTF-16 units, yet it gives a single "?", just as 中 does:
    // three bytes in all.
    QTest::newRow("character the page lacks") << QStringList{"a😀中"} << QByteArray("a??");
    // An empty box still calls SENDSTRING, with no bytes, as the expected calls below show.
    QTest::newRow("empty box") << QStringList{} << QByteArray("");
}

void SendingAndClearingTest::shouldSendTheWholeSendBox()
{
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, bytes);

    FakeSerialLine line;
    Terminal window(line);
    for (const QString &keys : typed) {
        if (keys == "\n")
            QTest::keyClick(sendBox(window), Qt::Key_Return);
        else
            sendBox(window)->insertPlainText(keys);
    }
    const QString before = sendBox(window)->toPlainText();

    // Sending twice shows that a send leaves the box as it was and that each send carries the same
    // bytes.
    click(window, "Command4");
    click(window, "Command4");
    QCOMPARE(line.calls, (QStringList{"SENDSTRING", "SENDSTRING"}));
    QCOMPARE(line.sent, (QList<QByteArray>{bytes, bytes}));
    QCOMPARE(sendBox(window)->toPlainText(), before);
    // Sent bytes do not appear in the receive box.
    QCOMPARE(receiveBox(window)->text(), QString());
}

void SendingAndClearingTest::shouldClearOnlyItsBoxes_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("sendLeft");
    QTest::addColumn<QString>("receiveLeft");

    QTest::newRow("clear send box") << "Command6"
                                    << ""
                                    << "received";
    QTest::newRow("clear receive box") << "Command7"
                                       << "to send"
                                       << "";
    QTest::newRow("clear both") << "Command2"
                                << ""
                                << "";
}

void SendingAndClearingTest::shouldClearOnlyItsBoxes()
{
    QFETCH(QString, button);
    QFETCH(QString, sendLeft);
    QFETCH(QString, receiveLeft);

    FakeSerialLine line;
    Terminal window(line);
    sendBox(window)->setPlainText("to send");
    control<ReceivedDocument>(window, "received")->append("received");
    // The mode string, two checkboxes and Command8 set up the window; the status check below then
    // expects "Text2" to read the mode string followed by " : OTEVŘEN".
    control<QLineEdit>(window, "Text1")->setText("/dev/pts/9");
    control<QCheckBox>(window, "Check1")->setChecked(true);
    control<QCheckBox>(window, "Check4")->setChecked(true);
    click(window, "Command8");
    control<QCheckBox>(window, "Check2")->setChecked(true);
    // The setup's calls are cleared, so the check below sees only what the clear button asks of
    // the line: nothing.
    line.calls.clear();

    click(window, qPrintable(button));
    QCOMPARE(sendBox(window)->toPlainText(), sendLeft);
    QCOMPARE(receiveBox(window)->text(), receiveLeft);
    QCOMPARE(line.calls, QStringList());
    QCOMPARE(control<QLineEdit>(window, "Text1")->text(), QStringLiteral("/dev/pts/9"));
    QCOMPARE(control<QLineEdit>(window, "Text2")->text(), QStringLiteral("/dev/pts/9 : OTEVŘEN"));
    // Clearing leaves both checkboxes as they were set.
    QVERIFY(control<QCheckBox>(window, "Check2")->isChecked());
    QVERIFY(control<QCheckBox>(window, "Check4")->isChecked());
}

// Ctrl+Enter in the send box sends it without adding a line; Ctrl+S saves.
void SendingAndClearingTest::shouldSendAndSaveFromTheKeyboard()
{
    QTemporaryDir directory;
    // The temporary folder is the working directory, so DATA.TXT is written into it.
    ScopedWorkingDirectory workingDirectory{directory.path()};
    FakeSerialLine line;
    Terminal window(line);
    window.show();
    // The window is shown and active before any keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *sendBox = control<QPlainTextEdit>(window, "Text4");
    sendBox->setFocus();
    QTest::keyClicks(sendBox, "ATZ");
    QTest::keyClick(sendBox, Qt::Key_Return);
    QTest::keyClicks(sendBox, "ATI");
    // Ctrl+Return sends "ATZ\r\nATI" and adds no line to the box.
    QTest::keyClick(sendBox, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(line.sent, QList<QByteArray>{"ATZ\r\nATI"});
    QCOMPARE(sendBox->toPlainText(), QStringLiteral("ATZ\nATI"));
    // Ctrl with the keypad's Enter sends as well, making a second send.
    QTest::keyClick(sendBox, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(line.sent.size(), 2);

    QTest::keyClick(sendBox, Qt::Key_S, Qt::ControlModifier);
    // Waits until no override cursor remains before reading the file.
    QTRY_VERIFY(!QApplication::overrideCursor());
    QFile log(directory.filePath("DATA.TXT"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The file holds the box's lines with CR LF endings, after a heading.
    QVERIFY(log.readAll().contains("Z\xC1PIS TEXT :\r\nATZ\r\nATI\r\n"));
}

void SendingAndClearingTest::shouldExplainEachControlInCzech_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::newRow("mode string") << "Text1"
                                 << "COM1:9600,N,8,1";
    QTest::newRow("send box") << "Text4"
                              << "Ctrl+Enter";
    QTest::newRow("receive box") << "Text5"
                                 << "Přijatý text";
    QTest::newRow("send") << "Command4"
                          << "Ctrl+Enter";
    QTest::newRow("save") << "Command10"
                          << "DATA.TXT (Ctrl+S)";
    // These buttons have an empty "says", which every tooltip contains, so their rows check only
    // the tooltip's length.
    for (const char *button :
        {"Command9", "Command8", "Command7", "Command6", "Command3", "Command2", "Command1"})
        QTest::newRow(button) << button << "";
    QTest::newRow("DTR") << "Check1"
                         << "DTR";
    QTest::newRow("RTS") << "Check2"
                         << "RTS";
    QTest::newRow("CTS") << "Check3"
                         << "CTS";
    QTest::newRow("DSR") << "Check4"
                         << "DSR";
    QTest::newRow("DCD") << "Check5"
                         << "DCD";
    QTest::newRow("RI") << "Check6"
                        << "RI";
}

void SendingAndClearingTest::shouldExplainEachControlInCzech()
{
    QFETCH(QString, name);
    QFETCH(QString, says);
    FakeSerialLine line;
    Terminal window(line);
    const QString tooltip = control<QWidget>(window, qPrintable(name))->toolTip();
    // A tooltip passes if it is longer than 10 characters and contains the row's text.
    QVERIFY2(tooltip.size() > 10 && tooltip.contains(says), qPrintable(tooltip));
}

// The window's widgets need a full QApplication.
QTEST_MAIN(SendingAndClearingTest)
#include "tst_sendingandclearing.moc"
