// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// File transfers in the window on the fake line: a device's offer starts a
// receive by itself, its bytes are no text for the receive box or the reply
// rules while it runs and what comes after shows again, Escape cancels, a
// closed port refuses, and the wait runs out on the transfer's clock.
#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"
#include "terminal/Transferring.h"
#include "transfer/ZmodemFrames.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A ZMODEM sender's first word, ZRQINIT, as lrzsz's sz sends it.
const QByteArray offer("**\x18"
                       "B00000000000000\r\x8a\x11");
// ZMODEM's cancel: five CANs at least.
const QByteArray deviceCancel(8, '\x18');

struct Window : OpenedOnFakeLine {
    Window()
    {
        AnsweredFileDialog folderDialog(folder.path());
        chooseInMenu(
            control<QWidget>(window, "Text5"), {"Přijmout soubor", "Složka pro přijaté soubory…"});
    }
    QString status() { return control<StatusLine>(window, "Text2")->text(); }
    QString mode() { return control<QWidget>(window, "Text1")->property("text").toString(); }
    QProgressBar *bar() { return control<QProgressBar>(window, "transferProgress"); }
    QString received()
    {
        QMetaObject::invokeMethod(&window, "Timer1_Timer");
        return control<ReceiveView>(window, "Text5")->text();
    }
    QByteArray sent() { return line.sent.join(); }

    QTemporaryDir folder;
};

} // namespace

class TransferringTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        rememberedSettings().remove("replyRules");
        rememberedSettings().remove("receiveZmodemByItself");
    }
    void shouldKeepTheTransfersBytesOutOfTheText();
    void shouldPassOverTheSendersLastWord();
    void shouldShowAnOfferAsTextWhenNotReceivingByItself();
    void shouldCancelOnEscape_data();
    void shouldCancelOnEscape();
    void shouldRefuseWhileThePortIsClosed();
    void shouldFailWhenTheDeviceNeverStarts();
};

// The text before the offer and after the transfer shows and is answered;
// nothing in between reaches the receive box or the reply rules.
void TransferringTest::shouldKeepTheTransfersBytesOutOfTheText()
{
    rememberReplyRule("SECRET", "answered\\r");
    Window shown;
    QVERIFY(!shown.bar()->isVisible());
    QCOMPARE(shown.bar()->accessibleName(), QStringLiteral("Přenos souboru"));

    shown.line.arrive("login: ok\r\nrz\r" + offer, 1);
    QVERIFY(shown.bar()->isVisible());
    QVERIFY2(shown.sent().startsWith("**\x18"
                                     "B01"),
        shown.sent().toHex(' ').constData()); // ZRINIT
    shown.line.arrive("SECRET inside\r\n", 3);
    shown.line.arrive(deviceCancel, 4);
    QVERIFY(!shown.bar()->isVisible());
    QCOMPARE(shown.status(),
        shown.mode() + " : ZMODEM ZRUŠENO – zařízení přenos zrušilo – přeneseno 0 B");
    QVERIFY(!shown.sent().contains("answered"));

    shown.line.arrive("SECRET after\r\n", 5);
    QCOMPARE(shown.received(), QStringLiteral("login: ok\r\nrz\r\nSECRET after\r\n"));
    QVERIFY(shown.sent().endsWith("answered\r"));
}

// A sender's "OO" after the session's end, which comes once the receive
// is over, is no text either; what follows it is.
void TransferringTest::shouldPassOverTheSendersLastWord()
{
    Window shown;
    shown.line.arrive(offer, 1);
    shown.line.arrive(Zmodem::Encoder().hexHeader(Zmodem::Header::at(Zmodem::ZFIN, 0)), 2);
    QTRY_VERIFY(!shown.bar()->isVisible());
    QVERIFY2(shown.status().startsWith(shown.mode() + " : ZMODEM HOTOVO – 0 souborů"),
        qPrintable(shown.status()));

    shown.line.arrive("O", 3);
    shown.line.arrive("Ologin: OO\r\n", 4);
    QCOMPARE(shown.received(), QStringLiteral("login: OO\r\n"));
}

void TransferringTest::shouldShowAnOfferAsTextWhenNotReceivingByItself()
{
    Window shown;
    chooseInMenu(
        control<QWidget>(shown.window, "Text5"), {"Přijmout soubor", "Přijímat ZMODEM samočinně"});
    QVERIFY(!menuItem(
        control<QWidget>(shown.window, "Text5"), {"Přijmout soubor", "Přijímat ZMODEM samočinně"})
                 ->isChecked());

    shown.line.arrive("rz\r" + offer, 1);
    QVERIFY(!shown.bar()->isVisible());
    QCOMPARE(shown.sent(), QByteArray());
    QVERIFY(shown.received().contains("B00000000000000"));
}

// The device hears the cancel, also when the line was full as Escape was
// pressed, and the status line says nothing went.
void TransferringTest::shouldCancelOnEscape_data()
{
    QTest::addColumn<qint64>("unsent");
    QTest::newRow("the line with room") << qint64(0);
    QTest::newRow("the line full") << qint64(64 << 10);
}

void TransferringTest::shouldCancelOnEscape()
{
    QFETCH(qint64, unsent);

    Window shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    chooseInMenu(control<QWidget>(shown.window, "Text5"), {"Přijmout soubor", "ZMODEM"});
    shown.line.unsent = unsent;
    QVERIFY(shown.bar()->isVisible());
    QVERIFY(
        !menuItem(control<QWidget>(shown.window, "Text4"), {"Odeslat soubor protokolem", "ZMODEM"})
             ->isEnabled());

    QTest::keyClick(&shown.window, Qt::Key_Escape);
    shown.line.unsent = 0;
    QTRY_VERIFY(shown.sent().endsWith(QByteArray(8, '\x18') + QByteArray(8, '\b')));
    QTRY_COMPARE(shown.status(), shown.mode() + " : ZMODEM ZRUŠENO – přeneseno 0 B");
    QVERIFY(!shown.bar()->isVisible());
    QVERIFY(
        menuItem(control<QWidget>(shown.window, "Text4"), {"Odeslat soubor protokolem", "ZMODEM"})
            ->isEnabled());
}

void TransferringTest::shouldRefuseWhileThePortIsClosed()
{
    FakeSerialLine line;
    Terminal window(line);
    AnsweredFileDialog dialog(QStringList{"/etc/hostname"});
    chooseInMenu(control<QWidget>(window, "Text4"), {"Odeslat soubor protokolem", "ZMODEM"});
    QCOMPARE(control<StatusLine>(window, "Text2")->text(),
        control<QWidget>(window, "Text1")->property("text").toString()
            + " : ZMODEM NEZAČAL – port není otevřen");
    QCOMPARE(line.sent, QList<QByteArray>());
}

// The wait runs out on the transfer's clock, which the window's timer
// reads.
void TransferringTest::shouldFailWhenTheDeviceNeverStarts()
{
    Window shown;
    auto *transferring = shown.window.findChild<Transferring *>();
    QVERIFY(transferring);
    qint64 now = 0;
    transferring->clock = [&now] { return now; };
    transferring->limits.startMs = 2'000;
    chooseInMenu(control<QWidget>(shown.window, "Text5"), {"Přijmout soubor", "ZMODEM"});
    now = 2'001;
    QTRY_COMPARE(shown.status(), shown.mode() + " : ZMODEM SELHAL – zařízení nezačalo do 2 s");
}

QTEST_MAIN(TransferringTest)
#include "tst_transferring.moc"
