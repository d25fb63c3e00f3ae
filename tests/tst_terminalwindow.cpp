// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"

#include <QAccessible>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Each test builds its own Terminal on the shared FakeSerialLine, so the window's state never
// carries over between tests. The line's state does carry over: shouldKeepTheVerdictInView sets
// line.openOutcome and sets it back to an opened outcome at its end.
class TerminalWindowTest : public QObject {
    Q_OBJECT

private slots:
    void shouldStartWithDesignValues();
    void shouldTabThroughControlsByTabIndex();
    void shouldSizeFontsAtNinetySixDotsPerInch_data();
    void shouldSizeFontsAtNinetySixDotsPerInch();
    void shouldShowWholeCaptions();
    void shouldKeepEveryControlInPlaceOnResize();
    void shouldRefuseTypingInReadOnlyBoxes();
    void shouldNameEachBoxByItsLabel_data();
    void shouldNameEachBoxByItsLabel();
    void shouldKeepTheVerdictInView_data();
    void shouldKeepTheVerdictInView();
    void shouldSayWhenTheReceivedTextStaysInMemory();
    void shouldLetScreenReadersReadTheMenuEachTimeItOpens_data();
    void shouldLetScreenReadersReadTheMenuEachTimeItOpens();

private:
    // The line records the calls made on it, which the first test searches for "READBYTE". It also
    // carries the open outcome that the verdict test sets before building its window.
    FakeSerialLine line;
};

void TerminalWindowTest::shouldStartWithDesignValues()
{
    Terminal window(line);
    window.show();
    // The window must be active, not just exposed, for QApplication::focusWidget() below to return
    // the box that holds focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // The fixed design size. The resize test depends on every control keeping an absolute position
    // measured from this size.
    QCOMPARE(window.size(), QSize(533, 484));
    QVERIFY(!window.windowTitle().isEmpty());
    auto *modeString = control<QLineEdit>(window, "Text1");
    QCOMPARE(modeString->text(), QStringLiteral("COM1:9600,N,8,1"));
    // Focus starts in the mode string box, which is also the first stop in the tab order checked
    // by the next test.
    QCOMPARE(QApplication::focusWidget(), modeString);
    QCOMPARE(control<QLineEdit>(window, "Text2")->text(), QString());
    QCOMPARE(control<QPlainTextEdit>(window, "Text4")->toPlainText(), QString());
    QCOMPARE(control<ReceiveView>(window, "Text5")->text(), QString());
    const QList<QCheckBox *> boxes = window.findChildren<QCheckBox *>();
    // Six boxes in all. The loop's failure message names the box that starts checked.
    QCOMPARE(boxes.size(), 6);
    for (const QCheckBox *box : boxes)
        QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));

    // Timer1 is already running right after construction, before any port is opened.
    auto *timer = control<QTimer>(window, "Timer1");
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 100);
    // The first poll comes about 100 ms after start, port open or not.
    QTRY_VERIFY_WITH_TIMEOUT(line.calls.contains("READBYTE"), 2000);
}

void TerminalWindowTest::shouldTabThroughControlsByTabIndex()
{
    Terminal window(line);
    const QStringList expected{"Text1", "Text4", "Text5", "Command1", "Check1", "Check2", "Check3",
        "Check4", "Check5", "Check6", "Command2", "Command3", "Command6", "Command7", "Command8",
        "Command9", "Command10", "Command4", "Text2"};
    QStringList order;
    QWidget *widget = control<QWidget>(window, "Text1");
    // The loop walks the focus chain from Text1, taking one stop for each expected name, and
    // records each stop's object name.
    for (int i = 0; i < expected.size(); ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        // Widgets whose names start with neither "Text" nor "C" are skipped, including unnamed
        // ones with an empty name. Only the design's Text, Check and Command controls are counted.
        while (!widget->objectName().startsWith("Text") && !widget->objectName().startsWith("C"))
            widget = widget->nextInFocusChain(); // inner parts of the text boxes
    }
    QCOMPARE(order, expected);
    // Label1 takes no focus, so it can never appear in the chain walked above.
    QCOMPARE(control<QLabel>(window, "Label1")->focusPolicy(), Qt::NoFocus);
}

// Each row pairs a control with the pixel size its point size gives at 96 dpi, using pixels =
// points × 96 / 72. That gives 8.25 pt → 11, 9.75 pt → 13 and 12 pt → 16; Label1 matches Text4.
void TerminalWindowTest::shouldSizeFontsAtNinetySixDotsPerInch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pixelSize");

    QTest::newRow("8.25 pt") << "Command3" << 11;
    QTest::newRow("9.75 pt") << "Text4" << 13;
    QTest::newRow("12 pt") << "Text1" << 16;
    QTest::newRow("label") << "Label1" << 13;
}

void TerminalWindowTest::shouldSizeFontsAtNinetySixDotsPerInch()
{
    QFETCH(QString, name);
    QFETCH(int, pixelSize);
    Terminal window(line);
    // QFont::pixelSize() returns -1 for a font sized in points. A match here therefore also shows
    // the font was set in pixels, so the on-screen size does not depend on the screen's dpi.
    const QFont font = control<QWidget>(window, qPrintable(name))->font();
    QCOMPARE(font.pixelSize(), pixelSize);
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    QCOMPARE(font.weight(), QFont::Normal);
    // Command10 sets no family of its own and takes the application's family. Its size still
    // matches the 8.25 pt buttons at 11 px. This check repeats on every row.
    const QFont ownless = control<QWidget>(window, "Command10")->font();
    QCOMPARE(ownless.family(), QApplication::font().family());
    QCOMPARE(ownless.pixelSize(), 11);
}

void TerminalWindowTest::shouldShowWholeCaptions()
{
    Terminal window(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QLabel *label : window.findChildren<QLabel *>()) {
        // Each label's text is measured in the label's own font and must fit its contents rect, so
        // no caption is clipped.
        const QFontMetrics metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
            qPrintable(label->objectName()));
    }
    // A check box's size hint covers both its indicator and its text. A box narrower than that
    // would cut off its caption.
    for (const QCheckBox *box : window.findChildren<QCheckBox *>())
        QVERIFY2(box->sizeHint().width() <= box->width(), qPrintable(box->objectName()));
    for (const QPushButton *button : window.findChildren<QPushButton *>()) {
        // Shrinking by 2 pixels on each side leaves room for the button's frame. The word-wrapped
        // text must fit inside what remains.
        const QRect inside = button->rect().adjusted(2, 2, -2, -2);
        const QRect text = button->fontMetrics().boundingRect(
            inside, Qt::AlignCenter | Qt::TextWordWrap, button->text());
        QVERIFY2(inside.contains(text), qPrintable(button->objectName()));
        // A single word wider than the inner width cannot be wrapped. This loop names that word in
        // the failure message.
        for (const QString &word : button->text().split(' '))
            QVERIFY2(button->fontMetrics().horizontalAdvance(word) <= inside.width(),
                qPrintable(button->objectName() + ": " + word));
    }
}

void TerminalWindowTest::shouldKeepEveryControlInPlaceOnResize()
{
    Terminal window(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMap<QString, QRect> before;
    // Geometries are keyed by object name, and a QMap keeps one entry per key. The count of 25
    // below therefore also requires 25 distinct names among the direct children.
    for (const QWidget *control : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before.insert(control->objectName(), control->geometry());
    // The 23 controls of the design, the hex dump that takes the receive
    // box's place only when chosen, and a file transfer's bar, shown only
    // while one runs, in the room beside the status line that no control
    // takes.
    QCOMPARE(before.size(), 25);
    // This is the receive box's fixed rectangle. The hidden hex view must sit in exactly the same
    // rectangle so it can replace the box in place.
    QCOMPARE(before.value("Text5"), QRect(8, 320, 513, 153));
    QCOMPARE(before.value("HexView"), before.value("Text5"));
    QVERIFY(!control<QWidget>(window, "HexView")->isVisible());
    QVERIFY(!control<QWidget>(window, "transferProgress")->isVisible());
    // No control other than transferProgress itself may overlap the progress bar's rectangle.
    for (auto placed = before.cbegin(); placed != before.cend(); ++placed)
        QVERIFY2(placed.key() == "transferProgress"
                || !placed.value().intersects(before.value("transferProgress")),
            qPrintable(placed.key()));

    // One size larger and one smaller than the 533×484 design. processEvents delivers the resize,
    // after which every control must keep its geometry, so nothing stretches or moves with the
    // window.
    for (const QSize size : {QSize(900, 700), QSize(200, 150)}) {
        window.resize(size);
        QCoreApplication::processEvents();
        for (const QWidget *control : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QCOMPARE(control->geometry(), before.value(control->objectName()));
    }
}

void TerminalWindowTest::shouldRefuseTypingInReadOnlyBoxes()
{
    Terminal window(line);
    auto *status = control<QLineEdit>(window, "Text2");
    auto *receive = control<ReceiveView>(window, "Text5");
    auto *send = control<QPlainTextEdit>(window, "Text4");
    // Keystrokes sent to the status and receive boxes must leave them empty.
    QTest::keyClicks(status, "typed");
    QTest::keyClicks(receive, "typed");
    QTest::keyClicks(send, "AT");
    // In the send box, Return adds a line break, which gives "AT\nATZ".
    QTest::keyClick(send, Qt::Key_Return);
    QTest::keyClicks(send, "ATZ");
    QCOMPARE(status->text(), QString());
    QCOMPARE(receive->text(), QString());
    QCOMPARE(send->toPlainText(), QStringLiteral("AT\nATZ"));
    // The receive box always shows a horizontal scroll bar, and the send box does not wrap. Long
    // lines therefore scroll sideways in both boxes.
    QVERIFY(receive->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn);
    QCOMPARE(send->lineWrapMode(), QPlainTextEdit::NoWrap);
}

void TerminalWindowTest::shouldNameEachBoxByItsLabel_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");

    // Expected names are the caption labels' texts exactly as written, with their capitals, quotes
    // and spaces.
    QTest::newRow("mode string") << "Text1"
                                 << "NAVOLENÝ SÉRIOVÝ PORT \" COM \"";
    QTest::newRow("status") << "Text2"
                            << "sériový port \"com\"";
    QTest::newRow("send box") << "Text4"
                              << "ZÁPIS TEXT";
    QTest::newRow("receive box") << "Text5"
                                 << "ČTENÍ TEXT";
}

void TerminalWindowTest::shouldNameEachBoxByItsLabel()
{
    QFETCH(QString, box);
    QFETCH(QString, name);
    Terminal window(line);
    // queryAccessibleInterface can return null. The QVERIFY stops the test before that pointer is
    // used.
    QAccessibleInterface *accessible
        = QAccessible::queryAccessibleInterface(control<QWidget>(window, qPrintable(box)));
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void TerminalWindowTest::shouldKeepTheVerdictInView_data()
{
    QTest::addColumn<QString>("modeString");
    // An empty failure makes the line open; any other value is the reason it refuses.
    QTest::addColumn<QString>("failure"); // empty: opens
    QTest::addColumn<QString>("verdict");

    // The long by-id path is paired with the short COM1 string, so every outcome is checked with
    // both a long and a short status text. That gives 2 opened rows plus 7 reasons × 2 = 16 rows.
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0:115200";
    QTest::newRow("long by-id path, opened") << byId << ""
                                             << " : OTEVŘEN";
    QTest::newRow("short, opened") << "COM1:9600,N,8,1"
                                   << ""
                                   << " : OTEVŘEN";
    for (const char *reason : {"port nenalezen", "port je obsazen", "přístup odepřen",
             "přístup odepřen – je třeba být ve skupině dialout", "neplatné parametry: stop bity",
             "není to sériový port", "zařízení nepodporuje požadované nastavení"}) {
        QTest::addRow("COM1, %s", reason) << "COM1:9600,N,8,1" << reason << " : NEOTEVŘEN";
        QTest::addRow("by-id, %s", reason) << byId << reason << " : NEOTEVŘEN";
    }
}

// The status text stays as written; what shows at the box's width keeps
// the verdict word, and the whole text is the tooltip and what
// accessibility tools read.
void TerminalWindowTest::shouldKeepTheVerdictInView()
{
    QFETCH(QString, modeString);
    QFETCH(QString, failure);
    QFETCH(QString, verdict);

    // The outcome is set before the window is built, so the window's line already holds it when
    // Command8 opens the port below.
    line.openOutcome = {failure.isEmpty(), failure};
    Terminal window(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    control<QLineEdit>(window, "Text1")->setText(modeString);
    control<QPushButton>(window, "Command8")->click();

    auto *status = control<StatusLine>(window, "Text2");
    // The expected whole text, for example "COM1:9600,N,8,1 : NEOTEVŘEN – port nenalezen". An
    // opened port adds no dash and no reason.
    const QString whole = modeString + verdict + (failure.isEmpty() ? QString() : " – " + failure);
    QCOMPARE(status->text(), whole);
    const QString shown = status->displayedText();
    QVERIFY2(shown.contains(verdict), qPrintable(shown));
    // The displayed text must be strictly narrower than the box.
    QVERIFY2(status->fontMetrics().horizontalAdvance(shown) < status->width(), qPrintable(shown));
    QCOMPARE(status->toolTip(), whole);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(status);
    QCOMPARE(accessible->text(QAccessible::Value), whole);
    // Other tests that use this line afterwards get a port that opens.
    line.openOutcome = {true, {}};
}

// The receive box reports an overflow file that cannot grow; the window
// tells the operator in a message box.
void TerminalWindowTest::shouldSayWhenTheReceivedTextStaysInMemory()
{
    // Collects the texts of message boxes shown while it exists. The test expects exactly one
    // message.
    RecordedMessages messages;
    Terminal window(line);
    // The document's overflowFailed signal is emitted directly with a reason, as the document does
    // when its overflow file cannot grow. The message must contain both that reason and the word
    // "neztratí".
    emit control<ReceivedDocument>(window, "received")
        ->overflowFailed(QStringLiteral("disk je plný"));
    QCOMPARE(messages.texts.size(), 1);
    QVERIFY2(messages.texts[0].contains("disk je plný") && messages.texts[0].contains("neztratí"),
        qPrintable(messages.texts[0]));
}

void TerminalWindowTest::shouldLetScreenReadersReadTheMenuEachTimeItOpens_data()
{
    QTest::addColumn<QByteArray>("boxName");
    QTest::newRow("receive box") << QByteArray("Text5");
    QTest::newRow("send box") << QByteArray("Text4");
    // The three boxes whose context menus are checked.
    QTest::newRow("status line") << QByteArray("Text2");
}

// A box's menu is made anew each time, with the program's actions in it
// again: a screen reader asks for its items afresh each time, and every item
// answers with its name, the second time as the first.
void TerminalWindowTest::shouldLetScreenReadersReadTheMenuEachTimeItOpens()
{
    QFETCH(QByteArray, boxName);
    Terminal window(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget *box = control<QWidget>(window, boxName.constData());
    // Without actions, the per-action check below would pass without checking anything.
    QVERIFY(!box->actions().isEmpty());

    // The menu is opened twice because it is built anew each time. The second build must answer a
    // screen reader just as the first did.
    for (int opening = 1; opening <= 2; ++opening) {
        QStringList heard;
        int silent = 0;
        // sendEvent below does not return while the menu runs its own event loop. This zero-delay
        // timer fires inside that loop after the popup is shown, reads every item, then closes the
        // menu so sendEvent can return.
        QTimer::singleShot(0, &window, [&] {
            QWidget *menu = QApplication::activePopupWidget();
            QVERIFY(menu);
            QAccessibleInterface *items = QAccessible::queryAccessibleInterface(menu);
            for (int index = 0; index < items->childCount(); ++index) {
                QAccessibleInterface *item = items->child(index);
                // A null or invalid child counts as silent, and no item may be silent.
                if (!item || !item->isValid())
                    ++silent;
                else
                    heard << item->text(QAccessible::Name);
            }
            menu->close();
        });
        const QPoint middle = box->rect().center();
        // A keyboard-reason context menu event at the box's centre, delivered synchronously to the
        // box.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, middle, box->mapToGlobal(middle));
        QApplication::sendEvent(box, &event);

        QCOMPARE(silent, 0);
        // Every action on the box must be heard among the menu items' names on each opening.
        for (const QAction *action : box->actions())
            QVERIFY2(heard.contains(action->text()),
                qPrintable(QStringLiteral("opening %1: %2 not among %3")
                               .arg(opening)
                               .arg(action->text(), heard.join(" | "))));
    }
}

QTEST_MAIN(TerminalWindowTest)
#include "tst_terminalwindow.moc"
