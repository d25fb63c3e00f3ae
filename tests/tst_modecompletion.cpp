// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "serial/ModeString.h"
#include "terminal/Terminal.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

namespace {

// Holds colons of its own, so it checks that a completion splits at the last colon.
const QString byPath = QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:1.0-port0");

// A shown window whose mode string box lists ports of the test's own, and
// counts how often it lists them.
class CompletingWindow {
public:
    CompletingWindow()
        : window(line)
    {
        // Replaces the port lister, so the window lists the test's ports and each listing is
        // counted.
        window.listPorts = [this] {
            ++listings;
            const QString byId
                = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
            return QList<PortInfo>{
                {"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "/dev/ttyUSB0", byId},
                {byId, "ttyUSB0", "", "/dev/ttyUSB0", byId},
                {"/dev/ttyS0", "", "", "/dev/ttyS0", ""},
                {byPath, "ttyUSB0", "", "/dev/ttyUSB0", byId}};
        };
        window.show();
        // Waits until the window is active, so focus and key clicks reach the box.
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    QLineEdit *modeBox() const { return control<QLineEdit>(window, "Text1"); }
    // Reads the completer's filtered model, which holds the rows the popup offers for what was
    // typed.
    QStringList offered() const
    {
        QStringList rows;
        const QAbstractItemModel *model = modeBox()->completer()->completionModel();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString();
        return rows;
    }
    // Sets the mode string and clicks Command8, the button the tests use to open the line.
    void open(const QString &mode)
    {
        modeBox()->setText(mode);
        control<QPushButton>(window, "Command8")->click();
    }

    FakeSerialLine line;
    Terminal window;
    int listings = 0;
};

void forgetOpenedModes()
{
    // Clears the same settings key the window remembers modes in. init runs this before each test,
    // so each test starts with none remembered.
    QSettings(QStringLiteral("comterm"), QStringLiteral("comterm")).remove("openedModes");
}

} // namespace

class ModeCompletionTest : public QObject {
    Q_OBJECT

private slots:
    void init() { forgetOpenedModes(); }
    void shouldOfferThePortsPresentOnceTypingStarts();
    void shouldRememberTheModeStringsThatOpened();
    void shouldWalkTheRememberedModeStringsWithUpAndDown();
    void shouldCompleteAPortSoThatItOpens_data();
    void shouldCompleteAPortSoThatItOpens();
    void shouldRememberAPortOnAnotherMachineOnceConnected();
};

void ModeCompletionTest::shouldOfferThePortsPresentOnceTypingStarts()
{
    CompletingWindow shown;
    QLineEdit *box = shown.modeBox();
    QCOMPARE(box->text(), QStringLiteral("COM1:9600,N,8,1"));
    box->setFocus();
    QTest::qWait(50);
    // Focus alone does not list ports, and neither does End.
    QCOMPARE(shown.listings, 0); // not before the operator types

    QTest::keyClick(box, Qt::Key_End);
    QCOMPARE(shown.listings, 0);
    // Ctrl+A selects the text, so the typing replaces it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "usb");
    QCOMPARE(shown.listings, 1);
    QVERIFY(box->completer()->popup()->isVisible());
    // "usb" matches anywhere and in any case, so /dev/ttyUSB0 is offered and /dev/ttyS0 is not.
    // Each port is shown with its description after a dash.
    QCOMPARE(shown.offered(),
        (QStringList{"/dev/ttyUSB0 – FT232R USB UART, FTDI",
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 – ttyUSB0",
            byPath + " – ttyUSB0"}));

    // Choosing one puts it in with the settings the box held.
    QTest::keyClick(box->completer()->popup(), Qt::Key_Down);
    // Down picks the first row. The port replaces COM1 and the box's settings, ":9600,N,8,1", are
    // kept.
    QTest::keyClick(box->completer()->popup(), Qt::Key_Return);
    QCOMPARE(box->text(), QStringLiteral("/dev/ttyUSB0:9600,N,8,1"));
    QTest::keyClicks(box, "x");
    // More typing in the same visit does not list the ports again.
    QCOMPARE(shown.listings, 1);

    // Coming back to the box lists them afresh.
    control<QWidget>(shown.window, "Text4")->setFocus();
    box->setFocus();
    QTest::keyClicks(box, "y");
    QCOMPARE(shown.listings, 2);
}

void ModeCompletionTest::shouldRememberTheModeStringsThatOpened()
{
    {
        CompletingWindow shown;
        // Opens ttyUSB0 to ttyUSB21, 22 strings in all.
        for (int i = 0; i < 22; ++i)
            shown.open(QStringLiteral("/dev/ttyUSB%1:115200").arg(i));
        shown.open("/dev/ttyUSB5:115200"); // again: it moves to the front
        shown.line.openOutcome = {false, "port nenalezen"};
        // The fake line now fails to open, so this string must not be remembered.
        shown.open("/dev/ttyACM0:9600"); // did not open: not remembered
    }
    const QStringList remembered = QSettings(QStringLiteral("comterm"), QStringLiteral("comterm"))
                                       .value("openedModes")
                                       .toStringList();
    // Only 20 are kept, newest first: 5, then 21 down to 6, then 4, 3 and 2. ttyUSB0 and ttyUSB1,
    // the oldest, are dropped.
    QCOMPARE(remembered.size(), 20);
    QCOMPARE(remembered.first(), QStringLiteral("/dev/ttyUSB5:115200"));
    QCOMPARE(remembered.at(1), QStringLiteral("/dev/ttyUSB21:115200"));
    QCOMPARE(remembered.last(), QStringLiteral("/dev/ttyUSB2:115200"));
    QVERIFY(!remembered.contains("/dev/ttyACM0:9600"));

    // A new run offers them first, newest first, then the ports.
    CompletingWindow restarted;
    QLineEdit *box = restarted.modeBox();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "ttyusb2");
    // "ttyusb2" matches 21, 20 and 2 in remembered order. No port's text contains it, so no port
    // follows.
    QCOMPARE(restarted.offered(),
        (QStringList{"/dev/ttyUSB21:115200", "/dev/ttyUSB20:115200", "/dev/ttyUSB2:115200"}));
}

void ModeCompletionTest::shouldWalkTheRememberedModeStringsWithUpAndDown()
{
    {
        CompletingWindow shown;
        shown.open("COM3:19200,E,7,1");
        shown.open("/dev/ttyACM0:921600");
    }
    CompletingWindow shown;
    QLineEdit *box = shown.modeBox();
    box->setFocus();
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(box, key);
        return box->text();
    };
    // The first Up takes the newest remembered string.
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("/dev/ttyACM0:921600"));
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("COM3:19200,E,7,1"));
    // Up at the oldest stays there.
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("COM3:19200,E,7,1"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("/dev/ttyACM0:921600"));
    // Down past the newest gives back the text the box held before walking began.
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("COM1:9600,N,8,1")); // what was there
    QCOMPARE(shown.listings, 0); // walking is not typing
}

// A port picked from the list gives a mode string that splits at its last
// colon into that port and sound settings.
void ModeCompletionTest::shouldCompleteAPortSoThatItOpens_data()
{
    QTest::addColumn<QString>("before"); // in the box when typing starts
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("completion");
    // Everything after the box's first colon is kept as the settings.
    QTest::newRow("the box's settings") << "COM1:19200,E,7,1"
                                        << "/dev/ttyUSB0"
                                        << "/dev/ttyUSB0:19200,E,7,1";
    QTest::newRow("no settings, no colon") << ""
                                           << "/dev/ttyUSB0"
                                           << "/dev/ttyUSB0";
    QTest::newRow("colons in the path, the box's settings")
        << "COM1:115200" << byPath << byPath + ":115200";
    // Without settings, ":9600,N,8,1" is added. Otherwise the last colon would split byPath into
    // "...usb-0:1" and "1.0-port0".
    QTest::newRow("colons in the path, no settings") << "" << byPath << byPath + ":9600,N,8,1";
    QTest::newRow("colons in the path, a path with colons in the box")
        << byPath << byPath << byPath + ":9600,N,8,1";
    // The 7000 after a network host's colon is its port, not a speed, so no settings are carried
    // over.
    QTest::newRow("a network port is no speed") << "rfc2217://127.0.0.1:7000"
                                                << "/dev/ttyUSB0"
                                                << "/dev/ttyUSB0";
    QTest::newRow("a raw stream's port is no speed") << "tcp://[::1]:4001"
                                                     << "/dev/ttyUSB0"
                                                     << "/dev/ttyUSB0";
    // Settings after the network port are carried over to the new port.
    QTest::newRow("a network port's settings") << "rfc2217://127.0.0.1:7000:115200,E,7,1"
                                               << "/dev/ttyUSB0"
                                               << "/dev/ttyUSB0:115200,E,7,1";
}

void ModeCompletionTest::shouldCompleteAPortSoThatItOpens()
{
    QFETCH(QString, before);
    QFETCH(QString, port);
    QFETCH(QString, completion);

    CompletingWindow shown;
    QLineEdit *box = shown.modeBox();
    box->setText(before);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_End);
    // Typing is what lists the ports and fills the completer.
    QTest::keyClicks(box, "x");
    // The unfiltered model, since "x" may match no port.
    const QAbstractItemModel *choices = box->completer()->model();
    QString completed;
    for (int row = 0; row < choices->rowCount(); ++row)
        if (choices->index(row, 0).data().toString().startsWith(port + " – "))
            completed = choices->index(row, 0).data(Qt::UserRole).toString();
    QCOMPARE(completed, completion);
    // The completion must parse back without a wrong field and give the same port.
    const ParsedModeString parsed = parseModeString(completed);
    QCOMPARE(parsed.wrongField, QString());
    QCOMPARE(parsed.settings.portName, port);
}

void ModeCompletionTest::shouldRememberAPortOnAnotherMachineOnceConnected()
{
    const auto remembered = [] {
        return QSettings(QStringLiteral("comterm"), QStringLiteral("comterm"))
            .value("openedModes")
            .toStringList();
    };
    CompletingWindow shown;
    // With this outcome each open stays pending, and the test settles it later through
    // openSettled.
    shown.line.openOutcome = {false, {}, true};
    shown.open("rfc2217://lab:7000:115200");
    // A refused connection leaves nothing remembered.
    shown.line.openSettled({false, QStringLiteral("spojení odmítnuto")});
    shown.open("tcp://lab:4001");
    QCOMPARE(remembered(), QStringList());
    // Only a settled success remembers, and it remembers the mode string of the open then pending.
    shown.line.openSettled({true, {}});
    QCOMPARE(remembered(), QStringList{"tcp://lab:4001"});
}

QTEST_MAIN(ModeCompletionTest)
#include "tst_modecompletion.moc"
