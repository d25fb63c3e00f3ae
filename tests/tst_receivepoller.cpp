// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "terminal/Application.h"
#include "terminal/Terminal.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Invokes the window's poll slot by name through the meta-object, so one call is exactly one poll
// without waiting for the timer; QVERIFY fails if no invokable of that name exists.
void tick(Terminal &window)
{
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
}

QString receiveBox(Terminal &window)
{
    return control<ReceiveView>(window, "Text5")->text();
}

// A device that talks faster than any drain: the letters a to z over and
// over, without end or up to a limit.
class EndlessLine : public FakeSerialLine {
public:
    // Each call hands out the next letter, 'a' + served % 26, and counts it; with limit at -1,
    // served, which starts at 0 and only grows, never equals it, so the line never runs dry, while
    // a positive limit makes it answer -1 after that many bytes.
    qint16 READBYTE() override { return served == limit ? -1 : 'a' + served++ % 26; }
    qint64 served = 0;
    qint64 limit = -1;
};

// Rebuilds the letters EndlessLine served at positions from to from + count - 1, so letters(0,
// served) is everything served; letters(25, 2), for example, is "za".
QString letters(qint64 from, qint64 count)
{
    QString text;
    for (qint64 i = from; i < from + count; ++i)
        text += QChar(char16_t('a' + i % 26));
    return text;
}

} // namespace

class ReceivePollerTest : public QObject {
    Q_OBJECT

private slots:
    void shouldDrainIntoTheReceiveBox_data();
    void shouldDrainIntoTheReceiveBox();
    void shouldPollOnceAndReadTheLinesWithNothingWaiting();
    void shouldMarkALampOnlyForOne_data();
    void shouldMarkALampOnlyForOne();
    void shouldEndATickUnderAnEndlessFloodAndLoseNothing();
    void shouldDrainAFloodInSlicesBetweenEvents();
    void shouldFollowTheEndUnlessScrolledAway();
    void shouldBreakLinesAtLineFeedsWhenChosen_data();
    void shouldBreakLinesAtLineFeedsWhenChosen();
    void shouldStampEachLineWithItsFirstBytesArrival();
};

void ReceivePollerTest::shouldDrainIntoTheReceiveBox_data()
{
    // received lists the values READBYTE returns in turn during the second poll; clearedBefore
    // picks how the box was emptied after a first poll of "XY".
    QTest::addColumn<QList<qint16>>("received");
    QTest::addColumn<bool>("clearedBefore");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("fatalError"); // 0: none

    QTest::newRow("CR LF is one line break")
        << QList<qint16>{65, 66, 13, 10, 67} << false << "AB\r\nC" << 0;
    QTest::newRow("LF alone is dropped") << QList<qint16>{65, 10, 66} << false << "AB" << 0;
    // Each CR alone breaks the line, so two CRs put two "\r\n" in the box.
    QTest::newRow("CR alone breaks the line")
        << QList<qint16>{65, 13, 13, 66} << false << "A\r\n\r\nB" << 0;
    // Bytes above 127 are read through the box's code page rather than dropped.
    QTest::newRow("byte above 127") << QList<qint16>{232, 200} << false << "čČ" << 0;
    // Negative values other than -1 are skipped and the drain goes on past them, so both letters
    // around them arrive.
    QTest::newRow("values below -1 are skipped")
        << QList<qint16>{-5, 65, -32768, 66} << false << "AB" << 0;
    QTest::newRow("after a clear, at the start") << QList<qint16>{67} << true << "C" << 0;
    // 300 cannot be a byte: the drain stops there, keeping "A" and leaving the 66 after it unread,
    // and the program reports error 5 and stops polling.
    QTest::newRow("a value above 255 ends the program")
        << QList<qint16>{65, 300, 66} << false << "A" << 5;
}

void ReceivePollerTest::shouldDrainIntoTheReceiveBox()
{
    QFETCH(QList<qint16>, received);
    QFETCH(bool, clearedBefore);
    QFETCH(QString, box);
    QFETCH(int, fatalError);

    FakeSerialLine line;
    Terminal window(line);
    line.received = {88, 89};
    tick(window);
    QCOMPARE(receiveBox(window), QStringLiteral("XY"));
    // Both ways of emptying, the button and the document's own clear, must leave the next text
    // starting at the box's beginning rather than after the earlier "XY".
    if (clearedBefore)
        control<QPushButton>(window, "Command7")->click();
    else
        control<ReceivedDocument>(window, "received")->clear();

    line.received = received;
    // Forgetting the first poll's calls makes the READBYTE count below cover only the second poll.
    line.calls.clear();
    RecordedMessages messages;
    tick(window);
    QCOMPARE(receiveBox(window), box);
    // The error message is queued rather than shown from inside the tick, so it appears only once
    // pending events run.
    QVERIFY(messages.texts.isEmpty()); // not from inside the tick
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts.size(), fatalError ? 1 : 0);
    if (fatalError) {
        QVERIFY2(messages.texts.at(0).startsWith(QStringLiteral("Chyba %1: ").arg(fatalError)),
            qPrintable(messages.texts.at(0)));
        QVERIFY(!control<QTimer>(window, "Timer1")->isActive());
        return;
    }
    // One read for each listed value and one more after them.
    QCOMPARE(line.calls.count("READBYTE"), received.size() + 1);
}

void ReceivePollerTest::shouldPollOnceAndReadTheLinesWithNothingWaiting()
{
    FakeSerialLine line;
    Terminal window(line);
    tick(window);
    // With nothing waiting, a poll makes one read and then reads the four line states in this
    // fixed order.
    QCOMPARE(line.calls, (QStringList{"READBYTE", "CTS", "DSR", "DCD", "RI"}));
    QCOMPARE(receiveBox(window), QString());
}

void ReceivePollerTest::shouldMarkALampOnlyForOne_data()
{
    QTest::addColumn<qint16>("value");
    QTest::addColumn<bool>("marked");

    // Only a state of exactly 1 lights a lamp; 0, 2 and -1 all leave it dark.
    QTest::newRow("1") << qint16(1) << true;
    QTest::newRow("0") << qint16(0) << false;
    QTest::newRow("2") << qint16(2) << false;
    QTest::newRow("-1") << qint16(-1) << false;
}

void ReceivePollerTest::shouldMarkALampOnlyForOne()
{
    QFETCH(qint16, value);
    QFETCH(bool, marked);

    const QStringList lamps{"Check3", "Check4", "Check5", "Check6"};
    // Each round sets one line to value, taken in the same order as the lamps, so lamp lit is the
    // only one that may show marked.
    for (int lit = 0; lit < lamps.size(); ++lit) {
        FakeSerialLine line;
        // The pointers pair lines with lamps by position: Check3 with CTS, Check4 with DSR, Check5
        // with DCD and Check6 with RI.
        qint16 *lines[] = {&line.cts, &line.dsr, &line.dcd, &line.ri};
        *lines[lit] = value;
        Terminal window(line);
        // An operator's click holds only until the next tick.
        for (const QString &lamp : lamps)
            control<QCheckBox>(window, qPrintable(lamp))->click();
        tick(window);
        for (int i = 0; i < lamps.size(); ++i)
            QCOMPARE(
                control<QCheckBox>(window, qPrintable(lamps[i]))->isChecked(), i == lit && marked);
    }
}

void ReceivePollerTest::shouldEndATickUnderAnEndlessFloodAndLoseNothing()
{
    EndlessLine line;
    Terminal window(line);
    tick(window);
    // The first tick must stop by itself although the line never runs dry, and the box must hold
    // exactly the bytes served so far, none lost where it stopped.
    const qint64 firstTick = line.served;
    QVERIFY(firstTick > 0);
    QCOMPARE(receiveBox(window), letters(0, firstTick));

    tick(window);
    QVERIFY(line.served > firstTick);
    QCOMPARE(receiveBox(window), letters(0, line.served));
    // Two ticks, two reads of CTS: a flood does not keep the lamps from being read each tick.
    QCOMPARE(line.calls.count("CTS"), 2); // the lamps are still read every tick
}

// A tick hands the event loop back during a flood and drains on after it,
// slice by slice, for as long as bytes wait, without reading the lamps
// again; once the line has nothing more, the drain rests until the next
// tick.
void ReceivePollerTest::shouldDrainAFloodInSlicesBetweenEvents()
{
    EndlessLine line;
    // 16 << 20 is 16,777,216 bytes, more than a single tick drains.
    line.limit = 16 << 20;
    Terminal window(line);
    // With the poll timer stopped, only the drain's own continuation reads further bytes, so any
    // second read of the lamps would show in the CTS count.
    control<QTimer>(window, "Timer1")->stop();
    tick(window);
    const qint64 firstSlice = line.served;
    QVERIFY(firstSlice > 0 && firstSlice < line.limit);
    qint64 servedAtAnEvent = -1;
    // A zero-delay single shot runs only when the event loop gets control, so the count it records
    // shows events ran while the flood was still being drained, after the first slice and before
    // the end.
    QTimer::singleShot(0, this, [&] { servedAtAnEvent = line.served; });

    QElapsedTimer waited;
    waited.start();
    // Events are pumped until every byte is served, with a 20-second guard so a stalled drain
    // fails rather than hangs.
    while (line.served < line.limit && waited.elapsed() < 20000)
        QCoreApplication::processEvents();
    QCOMPARE(line.served, line.limit);
    QVERIFY2(servedAtAnEvent >= firstSlice && servedAtAnEvent < line.limit,
        qPrintable(QString::number(servedAtAnEvent)));
    // Once READBYTE answers -1, the continuation timer must stop rather than keep polling an empty
    // line.
    QTRY_VERIFY_WITH_TIMEOUT(!control<QTimer>(window, "drainRest")->isActive(), 1000);
    QCOMPARE(receiveBox(window).size(), line.limit);
    // The last 26 characters match the letters served at the end, so the slices joined in order
    // with none repeated or skipped.
    QCOMPARE(receiveBox(window).right(26), letters(line.limit - 26, 26));
    QCOMPARE(line.calls.count("CTS"), 1);
}

void ReceivePollerTest::shouldFollowTheEndUnlessScrolledAway()
{
    FakeSerialLine line;
    Terminal window(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QScrollBar *scrollBar = control<ReceiveView>(window, "Text5")->verticalScrollBar();
    // Appends count lines of "L" and CR, polls once, and lets pending events run so the scroll bar
    // reaches its new range before it is read.
    const auto receiveLines = [&](int count) {
        for (int i = 0; i < count; ++i)
            line.received << 'L' << 13;
        tick(window);
        QCoreApplication::processEvents();
    };

    receiveLines(100);
    QVERIFY(scrollBar->maximum() > 0);
    // After 100 lines the text is taller than the box and the view sits at the bottom, following
    // the end.
    QCOMPARE(scrollBar->value(), scrollBar->maximum());
    receiveLines(20);
    QCOMPARE(scrollBar->value(), scrollBar->maximum());

    // Once the operator scrolls away from the end, new lines leave the position where it was.
    scrollBar->setValue(10);
    receiveLines(20);
    QCOMPARE(scrollBar->value(), 10);
}

// "Nový řádek i po LF" in the receive box's menu: an LF alone breaks the
// line, CR LF still once, also when a poll ends between the two.
void ReceivePollerTest::shouldBreakLinesAtLineFeedsWhenChosen_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QList<QList<qint16>>>("polls");
    QTest::addColumn<QString>("box");

    // lineFeedsOnly arrives in two polls; splitPair ends the first poll on CR and starts the
    // second with LF.
    const QList<QList<qint16>> lineFeedsOnly{{65, 10, 66, 10}, {67}};
    const QList<QList<qint16>> splitPair{{65, 13}, {10, 66}};
    QTest::newRow("off: LF alone is dropped") << false << lineFeedsOnly << "ABC";
    QTest::newRow("on: LF alone breaks") << true << lineFeedsOnly << "A\r\nB\r\nC";
    QTest::newRow("on: CR LF once") << true << QList<QList<qint16>>{{65, 13, 10, 66}} << "A\r\nB";
    QTest::newRow("on: CR, poll, LF once") << true << splitPair << "A\r\nB";
    // With the choice off too, a CR at the end of one poll and an LF at the start of the next give
    // only one break, so the pending CR is remembered across polls either way.
    QTest::newRow("off: CR, poll, LF once") << false << splitPair << "A\r\nB";
    // With the choice on, LF before CR is not a pair: each breaks the line once, giving two
    // breaks.
    QTest::newRow("on: LF CR twice")
        << true << QList<QList<qint16>>{{65, 10, 13, 66}} << "A\r\n\r\nB";
}

void ReceivePollerTest::shouldBreakLinesAtLineFeedsWhenChosen()
{
    QFETCH(bool, chosen);
    QFETCH(QList<QList<qint16>>, polls);
    QFETCH(QString, box);

    FakeSerialLine line;
    QString remembered;
    {
        Terminal window(line);
        QAction *choice = nullptr;
        for (QAction *action : control<ReceiveView>(window, "Text5")->actions())
            if (action->text() == QStringLiteral("Nový řádek i po LF"))
                choice = action;
        QVERIFY(choice);
        QVERIFY(!choice->isChecked()); // off unless chosen
        choice->setChecked(chosen);
        for (const QList<qint16> &poll : polls) {
            line.received = poll;
            tick(window);
        }
        QCOMPARE(receiveBox(window), box);
    }
    Terminal again(line); // remembered, then put back
    for (QAction *action : control<ReceiveView>(again, "Text5")->actions()) {
        if (action->text() != QStringLiteral("Nový řádek i po LF"))
            continue;
        QCOMPARE(action->isChecked(), chosen);
        // The stored choice outlives the window, so it is turned off again here; otherwise the
        // next row's check that the choice starts off would fail.
        action->setChecked(false);
    }
}

// A line's time is when the line read its first byte from the port, not
// when the poll moved it: a line whose bytes came in two reads has the
// first's, and one that begins in the next read has that read's.
void ReceivePollerTest::shouldStampEachLineWithItsFirstBytesArrival()
{
    FakeSerialLine line;
    Terminal window(line);
    // arrive stamps each chunk with an arrival time in milliseconds; these two chunks wait
    // together for the first tick.
    line.arrive("AT", 1000);
    line.arrive("Z\r\nO", 1070);
    tick(window);
    line.arrive("K\r\n", 1200);
    line.arrive("\r\n", 1300);
    tick(window);
    const ReceivedText &received = control<ReceiveView>(window, "Text5")->received();
    QCOMPARE(receiveBox(window), QStringLiteral("ATZ\r\nOK\r\n\r\n"));
    // "ATZ" began in the chunk stamped 1000.
    QCOMPARE(received.lineArrival(0), 1000);
    // "OK" began with the "O" stamped 1070 and was finished by the next poll, yet keeps 1070.
    QCOMPARE(received.lineArrival(1), 1070);
    // The empty line between the last two breaks began with the chunk stamped 1300.
    QCOMPARE(received.lineArrival(2), 1300);
    // The line after the final break has received nothing, so it has no time: -1.
    QCOMPARE(received.lineArrival(3), -1);
}

QTEST_MAIN(ReceivePollerTest)
#include "tst_receivepoller.moc"
