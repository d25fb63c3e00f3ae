// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "terminal/Terminal.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Carries out one operator action on the window.
void act(Terminal &window, const QString &action)
{
    const auto click = [&](const char *button) { control<QPushButton>(window, button)->click(); };
    const auto mark = [&](const char *box, bool marked) {
        control<QCheckBox>(window, qPrintable(box))->setChecked(marked);
    };
    // Command8 opens, Command9 closes, Command1 takes new parameters and Command3 quits. The DTR
    // and RTS boxes are Check1 and Check2, and the mode string is typed into Text1.
    if (action == "open")
        click("Command8");
    else if (action == "close")
        click("Command9");
    else if (action == "new parameters")
        click("Command1");
    else if (action == "quit")
        click("Command3");
    else if (action == "close window")
        window.close();
    else if (action == "click DTR")
        control<QCheckBox>(window, "Check1")->click();
    else if (action == "mark DTR" || action == "unmark DTR")
        mark("Check1", action.startsWith("mark"));
    else if (action == "mark RTS")
        mark("Check2", true);
    else if (action.startsWith("type "))
        control<QLineEdit>(window, "Text1")->setText(action.mid(5));
    else
        QFAIL(qPrintable("unknown action " + action));
}

// These are the calls the terminal makes while polling the line. Tests that let the timer run
// remove them, so only port commands are compared.
const QStringList pollCalls{"READBYTE", "CTS", "DSR", "DCD", "RI"};

} // namespace

// Qt Test case that drives Terminal against FakeSerialLine and compares the line's recorded calls
// with the expected commands.
class PortCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void shouldCallTheLineAndShowTheStatus_data();
    void shouldCallTheLineAndShowTheStatus();
    void shouldEndTheProgramWithoutUnloadingTwice();
    void shouldCarryOutACloseOnlyOnceTheOutputIsOut_data();
    void shouldCarryOutACloseOnlyOnceTheOutputIsOut();
    void shouldSayWhatAStalledDeviceLeftWhenQuitting();
    void shouldClickTheFocusedButtonWithEnterOrSpace_data();
    void shouldClickTheFocusedButtonWithEnterOrSpace();
    void shouldShowAConnectionUnderWay_data();
    void shouldShowAConnectionUnderWay();
};

// Each row gives the actions in order, an optional OPENCOM failure text, the exact calls the line
// must receive, the status text in Text2 and the final state of the two boxes.
void PortCommandsTest::shouldCallTheLineAndShowTheStatus_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("openFailure"); // empty: OPENCOM succeeds
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("dtrMarked");
    QTest::addColumn<bool>("rtsMarked");

    const QString mode = "COM1:9600,N,8,1";
    const QString open = "OPENCOM " + mode;
    // An open sends OPENCOM with the mode string and then lowers DTR and RTS.
    QTest::newRow("open") << QStringList{"open"} << "" << QStringList{open, "DTR 0", "RTS 0"}
                          << mode + " : OTEVŘEN" << false << false;
    // A close lowers both lines before CLOSECOM, even with no port open, as a later row shows.
    QTest::newRow("open, close") << QStringList{"open",
        "close"} << "" << QStringList{open, "DTR 0", "RTS 0", "DTR 0", "RTS 0", "CLOSECOM"}
                                 << mode + " : ZAVŘEN" << false << false;
    // The status uses the mode string as it reads when the command is given, not the one the port
    // was opened with.
    QTest::newRow("status repeats the edited mode string")
        << QStringList{"open", "type COM3:19200", "close"} << ""
        << QStringList{open, "DTR 0", "RTS 0", "DTR 0", "RTS 0", "CLOSECOM"}
        << "COM3:19200 : ZAVŘEN" << false << false;
    // A failed open still lowers both lines, and the status adds the failure text after a dash.
    QTest::newRow("open fails") << QStringList{"open"} << "port nenalezen"
                                << QStringList{open, "DTR 0", "RTS 0"}
                                << mode + " : NEOTEVŘEN – port nenalezen" << false << false;
    // "č" goes out as a single byte, which the fake line records as the character U+00E8.
    QTest::newRow("mode string goes out as single bytes")
        << QStringList{"type /dev/čidlo", "open"} << ""
        << QStringList{"OPENCOM /dev/\u00E8idlo", "DTR 0", "RTS 0"} << "/dev/čidlo : OTEVŘEN"
        << false << false;
    // An empty mode string is passed to OPENCOM unchanged. The refusal text in this row comes from
    // the fake line.
    QTest::newRow("empty mode string is passed on")
        << QStringList{"type ", "open"} << "neplatné parametry: port"
        << QStringList{"OPENCOM ", "DTR 0", "RTS 0"} << " : NEOTEVŘEN – neplatné parametry: port"
        << false << false;
    // Each click sends the box's new state on its own. No port is opened, so the status stays
    // empty.
    QTest::newRow("mark and unmark DTR") << QStringList{"click DTR", "click DTR"} << ""
                                         << QStringList{"DTR 1", "DTR 0"} << "" << false << false;
    QTest::newRow("setting a box to its own state runs nothing")
        << QStringList{"unmark DTR"} << "" << QStringList{} << "" << false << false;
    // DTR 0 appears twice after OPENCOM because the open both lowers the line and unmarks the
    // marked box. The box ends unmarked.
    QTest::newRow("open with DTR marked repeats DTR 0")
        << QStringList{"click DTR", "open"} << ""
        << QStringList{"DTR 1", open, "DTR 0", "DTR 0", "RTS 0"} << mode + " : OTEVŘEN" << false
        << false;
    // With both boxes marked, a close sends DTR 0 and RTS 0 twice each before CLOSECOM and leaves
    // both boxes unmarked.
    QTest::newRow("close with both marked")
        << QStringList{"mark DTR", "mark RTS", "close"} << ""
        << QStringList{"DTR 1", "RTS 1", "DTR 0", "DTR 0", "RTS 0", "RTS 0", "CLOSECOM"}
        << mode + " : ZAVŘEN" << false << false;
    QTest::newRow("new parameters closes")
        << QStringList{"open", "new parameters"} << ""
        << QStringList{open, "DTR 0", "RTS 0", "DTR 0", "RTS 0", "CLOSECOM"} << mode + " : ZAVŘEN"
        << false << false;
    QTest::newRow("close with no port open")
        << QStringList{"close"} << "" << QStringList{"DTR 0", "RTS 0", "CLOSECOM"}
        << mode + " : ZAVŘEN" << false << false;
    // A second open with no close in between repeats the whole open sequence.
    QTest::newRow("open twice") << QStringList{"open", "open"} << ""
                                << QStringList{open, "DTR 0", "RTS 0", open, "DTR 0", "RTS 0"}
                                << mode + " : OTEVŘEN" << false << false;
    // Quitting lowers the lines and closes the port but leaves the DTR box marked, and writes no
    // status.
    QTest::newRow("quit leaves the boxes as they are")
        << QStringList{"click DTR", "quit"} << ""
        << QStringList{"DTR 1", "DTR 0", "RTS 0", "CLOSECOM"} << "" << true << false;
    // Closing the window makes the same three calls as a close, with no status text.
    QTest::newRow("closing the window")
        << QStringList{"close window"} << "" << QStringList{"DTR 0", "RTS 0", "CLOSECOM"} << ""
        << false << false;
}

void PortCommandsTest::shouldCallTheLineAndShowTheStatus()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, openFailure);
    QFETCH(QStringList, calls);
    QFETCH(QString, status);
    QFETCH(bool, dtrMarked);
    QFETCH(bool, rtsMarked);

    FakeSerialLine line;
    // This makes the fake line refuse OPENCOM with the row's text; rows with no text leave OPENCOM
    // to succeed.
    if (!openFailure.isEmpty())
        line.openOutcome = {false, openFailure};
    Terminal window(line);
    for (const QString &action : actions)
        act(window, action);

    // The whole calls list is compared without filtering: this test runs no event loop, and no
    // poll call is expected.
    QCOMPARE(line.calls, calls);
    QCOMPARE(control<QLineEdit>(window, "Text2")->text(), status);
    QCOMPARE(control<QCheckBox>(window, "Check1")->isChecked(), dtrMarked);
    QCOMPARE(control<QCheckBox>(window, "Check2")->isChecked(), rtsMarked);
}

// On the real path the quit button leaves the event loop and the window is
// destroyed without being closed.
void PortCommandsTest::shouldEndTheProgramWithoutUnloadingTwice()
{
    FakeSerialLine line;
    {
        Terminal window(line);
        window.show();
        // The window is shown and a timer clicks Command3 after 250 ms, so the quit goes through
        // the running event loop, which must end with code 0.
        QTimer::singleShot(250, control<QPushButton>(window, "Command3"), &QPushButton::click);
        QCOMPARE(QCoreApplication::exec(), 0);
    }
    // Leaving the scope destroyed the window. The close sequence must appear once in all, not
    // again at destruction, and polling calls from the loop are removed first.
    QStringList portCalls = line.calls;
    portCalls.removeIf([](const QString &call) { return pollCalls.contains(call); });
    QCOMPARE(portCalls, (QStringList{"DTR 0", "RTS 0", "CLOSECOM"}));
}

// Every command that ends with the port closed waits, with the window
// answering, until the device has taken what was sent; the status line
// counts what remains. The same command again carries it out at once.
void PortCommandsTest::shouldCarryOutACloseOnlyOnceTheOutputIsOut_data()
{
    // Each row pairs a command with the port calls it leads to and the status suffix afterwards.
    // An empty suffix means the status keeps the waiting text.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("verdict"); // empty: the status line stays as it was

    const QStringList closing{"DTR 0", "RTS 0", "CLOSECOM"};
    QTest::newRow("close") << "close" << closing << " : ZAVŘEN";
    QTest::newRow("new parameters") << "new parameters" << closing << " : ZAVŘEN";
    QTest::newRow("open") << "open" << QStringList{"OPENCOM COM1:9600,N,8,1", "DTR 0", "RTS 0"}
                          << " : OTEVŘEN";
    QTest::newRow("quit") << "quit" << closing << "";
    QTest::newRow("close window") << "close window" << closing << "";
}

void PortCommandsTest::shouldCarryOutACloseOnlyOnceTheOutputIsOut()
{
    QFETCH(QString, action);
    QFETCH(QStringList, calls);
    QFETCH(QString, verdict);

    const QString mode = "COM1:9600,N,8,1";
    // The count uses a no-break space between thousands, so 183640 reads "183 640" and 1000 reads
    // "1 000".
    const QString sending = QString(" : ODESÍLÁ SE – zbývá %1 B");
    const auto status
        = [](Terminal &window) { return control<QLineEdit>(window, "Text2")->text(); };
    // tick calls the slot Timer1_Timer by name, so the test decides when each tick happens.
    // invokeMethod returns false if no such invokable exists, and the check then fails.
    const auto tick
        = [](Terminal &window) { QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer")); };
    const auto portCalls = [](const FakeSerialLine &line) {
        QStringList calls = line.calls;
        calls.removeIf([](const QString &call) { return pollCalls.contains(call); });
        return calls;
    };

    // It waits, then goes ahead once the last byte is out.
    {
        FakeSerialLine line;
        Terminal window(line);
        window.show();
        // 183 640 bytes are still unsent when the command is given. No port call is made yet, the
        // status shows the count, and the window stays visible even for close window.
        line.unsent = 183'640;
        act(window, action);
        QCOMPARE(portCalls(line), QStringList());
        QCOMPARE(status(window), mode + sending.arg("183\u00A0640"));
        QVERIFY(window.isVisible());
        line.unsent = 1'000;
        // The next tick finds 1 000 bytes left: the count is updated and still nothing runs.
        tick(window);
        QCOMPARE(status(window), mode + sending.arg("1\u00A0000"));
        QCOMPARE(portCalls(line), QStringList());
        line.unsent = 0;
        // With nothing left, the held command runs. The calls come out and the status shows the
        // verdict, or keeps the last count for quit and close window, which write none.
        tick(window);
        QCOMPARE(portCalls(line), calls);
        QCOMPARE(
            status(window), verdict.isEmpty() ? mode + sending.arg("1\u00A0000") : mode + verdict);
        // Only closing the window hides it; quit leaves it visible here.
        QCOMPARE(window.isVisible(), action != "close window");
    }
    // Pressed again while it waits, it goes ahead at once and says what was not sent.
    {
        FakeSerialLine line;
        Terminal window(line);
        window.show();
        line.unsent = 183'640;
        act(window, action);
        // The second press runs the command at once. For commands that write a verdict, the status
        // then adds how many bytes were not sent.
        act(window, action);
        QCOMPARE(portCalls(line), calls);
        if (!verdict.isEmpty())
            QCOMPARE(status(window), mode + verdict + " – neodesláno 183\u00A0640 B");
        QCOMPARE(window.isVisible(), action != "close window");
    }
}

// A device that takes nothing for 5 s lets the program end: a box says how
// much did not go out, once the tick that found the stall is over.
void PortCommandsTest::shouldSayWhatAStalledDeviceLeftWhenQuitting()
{
    RecordedMessages messages;
    FakeSerialLine line;
    Terminal window(line);
    // With the timer stopped, ticks come only from the test. The 500 unsent bytes never shrink, so
    // quit has to wait for them.
    control<QTimer>(window, "Timer1")->stop(); // ticks come from the test
    line.unsent = 500;
    control<QPushButton>(window, "Command3")->click();
    // Over 5 s pass with the count unchanged, so the next tick finds a stall.
    QTest::qWait(5100);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    // During the tick nothing is shown and the port is not yet closed. Both happen afterwards from
    // the event loop, so processEvents is needed to see them.
    QVERIFY(messages.texts.isEmpty());
    QVERIFY(!line.calls.contains("CLOSECOM"));
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts,
        QStringList{QStringLiteral("Zařízení 5 s nepřijalo žádná data; 500 B nebylo odesláno.")});
    QVERIFY(line.calls.contains("CLOSECOM"));
}

void PortCommandsTest::shouldClickTheFocusedButtonWithEnterOrSpace_data()
{
    // The key is stored as an int in the table and turned back into Qt::Key for the click.
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void PortCommandsTest::shouldClickTheFocusedButtonWithEnterOrSpace()
{
    QFETCH(int, key);
    FakeSerialLine line;
    Terminal window(line);
    window.show();
    // The window has to be active for focus and key presses to reach the buttons.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *close = control<QPushButton>(window, "Command9");
    close->setFocus();
    // Enter, keypad Enter and Space each click the focused Command9, which makes the close calls.
    QTest::keyClick(close, Qt::Key(key));
    QCOMPARE(line.calls, (QStringList{"DTR 0", "RTS 0", "CLOSECOM"}));

    // In the send box Enter still starts a new line.
    auto *sendBox = control<QPlainTextEdit>(window, "Text4");
    sendBox->setFocus();
    QTest::keyClicks(sendBox, "AT");
    QTest::keyClick(sendBox, Qt::Key_Return);
    QTest::keyClicks(sendBox, "Z");
    QCOMPARE(sendBox->toPlainText(), QStringLiteral("AT\nZ"));
}

// A line that needs time to connect: what the line says later shows under
// the mode string it was opened with, and "ZAVŘÍT COM" cancels it.
void PortCommandsTest::shouldShowAConnectionUnderWay_data()
{
    // "opened", "refused", "remark" and "lost" are sent by the fake line itself; every other
    // action goes through act.
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("status");

    const QString mode = "rfc2217://127.0.0.1:7000";
    QTest::newRow("connecting") << QStringList{"open"} << mode + " : PŘIPOJUJE SE";
    QTest::newRow("connected") << QStringList{"open", "opened"} << mode + " : OTEVŘEN";
    QTest::newRow("refused") << QStringList{"open", "refused"}
                             << mode + " : NEOTEVŘEN – spojení odmítnuto";
    QTest::newRow("cancelled") << QStringList{"open", "close"} << mode + " : ZAVŘEN";
    // The status keeps the mode string the open started with, even when Text1 changes before the
    // connection is made.
    QTest::newRow("mode string edited meanwhile")
        << QStringList{"open", "type COM3", "opened"} << mode + " : OTEVŘEN";
    // A remark from the line after opening is added to the status after a dash.
    QTest::newRow("unconfirmed") << QStringList{"open", "opened", "remark"}
                                 << mode + " : OTEVŘEN – server nepotvrdil DTR";
    // Losing the port shows it closed with the reason, with no CLOSECOM from the terminal.
    QTest::newRow("lost") << QStringList{"open", "opened", "lost"}
                          << mode + " : ZAVŘEN – port odpojen";
}

void PortCommandsTest::shouldShowAConnectionUnderWay()
{
    QFETCH(QStringList, actions);
    FakeSerialLine line;
    // The third field of the outcome is set, so OPENCOM leaves the open pending until openSettled
    // reports how it ended.
    line.openOutcome = {false, {}, true};
    Terminal window(line);
    act(window, "type rfc2217://127.0.0.1:7000");
    for (const QString &action : actions) {
        if (action == "opened")
            line.openSettled({true, {}});
        else if (action == "refused")
            line.openSettled({false, QStringLiteral("spojení odmítnuto")});
        else if (action == "remark")
            line.remarked(QStringLiteral("server nepotvrdil DTR"));
        else if (action == "lost")
            line.portLost(0);
        else
            act(window, action);
    }
    // QTEST compares the text with the row's "status" column directly, without a QFETCH.
    QTEST(control<QLineEdit>(window, "Text2")->text(), "status");
    // CLOSECOM is sent once for a cancel and in no other row, not even when the connection is
    // refused or lost.
    QCOMPARE(line.calls.count("CLOSECOM"), actions.count("close"));
}

QTEST_MAIN(PortCommandsTest)
#include "tst_portcommands.moc"
