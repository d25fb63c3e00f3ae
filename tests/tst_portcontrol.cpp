// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "port/PortControl.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString mode = QStringLiteral("COM1:9600,N,8,1");
const QStringList closing{"DTR 0", "RTS 0", "CLOSECOM"};
const QStringList opening{"OPENCOM COM1:9600,N,8,1", "DTR 0", "RTS 0"};

// A tick of the owner's timer: when, and what the device has not taken by
// then.
struct Tick {
    qint64 at; // ms after the command
    qint64 unsent;
};

// The controller on a fake line, on a clock the test sets, with what it
// said.
struct Bench {
    Bench()
    {
        port.clock = [this] { return now; };
        QObject::connect(
            &port, &PortControl::stateChanged, [this](const QString &state) { states << state; });
        QObject::connect(&port, &PortControl::waitStarted,
            [this](const QString &progress) { waits << progress; });
        QObject::connect(&port, &PortControl::waitGoesOn,
            [this](const QString &progress) { waits << progress; });
    }

    void give(const QString &command)
    {
        if (command == "open")
            port.open();
        else if (command == "close")
            port.close();
        else if (command == "new parameters")
            port.newParameters();
        else
            QFAIL(qPrintable("unknown command " + command));
    }

    FakeSerialLine line;
    qint64 now = 0;
    PortControl port{line, [] { return mode; }};
    QStringList states;
    QStringList waits;
};

} // namespace

Q_DECLARE_METATYPE(Tick)

class PortControlTest : public QObject {
    Q_OBJECT

private slots:
    void shouldCarryOutACommandOnceTheOutputIsOut_data();
    void shouldCarryOutACommandOnceTheOutputIsOut();
    void shouldLeaveAfterAStallOnlyOnceTheTickIsOver();
    void shouldCountWhatACloseCutAndWhatALostPortLeft();
    void shouldSettleOnlyItsOwnOpen();
};

// The device takes what was sent, or takes nothing for 5 s, or the same
// command comes again: only then does the command go ahead, and its verdict
// counts what did not go out.
void PortControlTest::shouldCarryOutACommandOnceTheOutputIsOut_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<qint64>("unsent"); // as the command is given
    QTest::addColumn<QList<Tick>>("ticks");
    QTest::addColumn<bool>("givenAgain"); // after the ticks
    QTest::addColumn<QStringList>("calls"); // none: it still waits
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("waits");

    const QString sending = mode + QStringLiteral(" : ODESÍLÁ SE – zbývá %1 B");
    const QString closed = mode + " : ZAVŘEN";
    QTest::newRow("nothing to send")
        << "close" << qint64(0) << QList<Tick>{} << false << closing << closed << QStringList{};
    QTest::newRow("device takes all")
        << "close" << qint64(183'640) << QList<Tick>{{100, 1'000}, {200, 0}} << false << closing
        << closed << QStringList{sending.arg("183\u00A0640"), sending.arg("1\u00A0000")};
    QTest::newRow("device takes nothing for almost 5 s")
        << "close" << qint64(183'640) << QList<Tick>{{4'999, 183'640}} << false << QStringList{}
        << QString() << QStringList{sending.arg("183\u00A0640"), sending.arg("183\u00A0640")};
    QTest::newRow("device takes nothing for 5 s")
        << "close" << qint64(183'640) << QList<Tick>{{4'999, 183'640}, {5'000, 183'640}} << false
        << closing << closed + " – neodesláno 183\u00A0640 B"
        << QStringList{sending.arg("183\u00A0640"), sending.arg("183\u00A0640")};
    QTest::newRow("the 5 s count from the last byte taken")
        << "close" << qint64(183'640) << QList<Tick>{{3'000, 500}, {7'999, 500}} << false
        << QStringList{} << QString()
        << QStringList{sending.arg("183\u00A0640"), sending.arg(500), sending.arg(500)};
    QTest::newRow("then nothing for 5 s")
        << "close" << qint64(183'640) << QList<Tick>{{3'000, 500}, {8'000, 500}} << false << closing
        << closed + " – neodesláno 500 B"
        << QStringList{sending.arg("183\u00A0640"), sending.arg(500)};
    QTest::newRow("same command again")
        << "close" << qint64(183'640) << QList<Tick>{{100, 1'000}} << true << closing
        << closed + " – neodesláno 1\u00A0000 B"
        << QStringList{sending.arg("183\u00A0640"), sending.arg("1\u00A0000")};
    QTest::newRow("new parameters")
        << "new parameters" << qint64(183'640) << QList<Tick>{{100, 0}} << false << closing
        << closed << QStringList{sending.arg("183\u00A0640")};
    QTest::newRow("new parameters, stalled")
        << "new parameters" << qint64(183'640) << QList<Tick>{{5'000, 183'640}} << false << closing
        << closed + " – neodesláno 183\u00A0640 B" << QStringList{sending.arg("183\u00A0640")};
    QTest::newRow("open") << "open" << qint64(183'640) << QList<Tick>{{100, 0}} << false << opening
                          << mode + " : OTEVŘEN" << QStringList{sending.arg("183\u00A0640")};
    QTest::newRow("open, given again") << "open" << qint64(183'640) << QList<Tick>{} << true
                                       << opening << mode + " : OTEVŘEN – neodesláno 183\u00A0640 B"
                                       << QStringList{sending.arg("183\u00A0640")};
}

void PortControlTest::shouldCarryOutACommandOnceTheOutputIsOut()
{
    QFETCH(QString, command);
    QFETCH(qint64, unsent);
    QFETCH(QList<Tick>, ticks);
    QFETCH(bool, givenAgain);
    QFETCH(QStringList, calls);

    Bench bench;
    bench.line.unsent = unsent;
    bench.give(command);
    for (const Tick &tick : ticks) {
        bench.now = tick.at;
        bench.line.unsent = tick.unsent;
        bench.port.follow();
    }
    if (givenAgain)
        bench.give(command);

    QCOMPARE(bench.line.calls, calls);
    QCOMPARE(bench.port.isWaiting(), calls.isEmpty());
    QTEST(bench.states.value(0), "state");
    QTEST(bench.waits, "waits");
}

// Quit says what a stalled device left, and leaves, after the tick that
// found the stall: the owner may ask the operator first.
void PortControlTest::shouldLeaveAfterAStallOnlyOnceTheTickIsOver()
{
    Bench bench;
    QSignalSpy stalled(&bench.port, &PortControl::stalled);
    QSignalSpy leaving(&bench.port, &PortControl::leaving);
    bench.line.unsent = 500;
    bench.port.quit();
    bench.now = 5'000;
    bench.port.follow();
    QCOMPARE(stalled.count(), 0);
    QCOMPARE(leaving.count(), 0);

    QCoreApplication::processEvents();
    QCOMPARE(stalled.count(), 1);
    QCOMPARE(stalled.at(0).at(0).toLongLong(), 500);
    QCOMPARE(leaving.count(), 1);
    QCOMPARE(leaving.at(0).at(0).value<PortControl::Command>(), PortControl::Command::Quit);
    QCOMPARE(leaving.at(0).at(1).toLongLong(), 500);
    QVERIFY(bench.line.calls.isEmpty()); // the port is the owner's to close
    QVERIFY(bench.states.isEmpty());
}

// A close cuts a file or paced send at once; the port then lost forgets
// the close, and its verdict counts what the line, the send and the cut
// left.
void PortControlTest::shouldCountWhatACloseCutAndWhatALostPortLeft()
{
    Bench bench;
    qint64 held = 0;
    bench.port.heldOutput = [&] { return held; };
    bench.port.cutHeldOutput = [&] { return std::exchange(held, 0); };
    bench.port.open();
    bench.line.unsent = 20;
    held = 300;
    bench.port.close();
    QCOMPARE(held, 0);
    QVERIFY(bench.port.isWaiting());

    held = 4'000; // another send meanwhile
    bench.line.portLost(20);
    QVERIFY(!bench.port.isWaiting());
    QCOMPARE(bench.states.last(), mode + " : ZAVŘEN – port odpojen – neodesláno 4\u00A0320 B");
    QVERIFY(!bench.line.calls.contains("CLOSECOM"));
}

// A port on another machine connects first; an open someone else began
// settles with them while they await it.
void PortControlTest::shouldSettleOnlyItsOwnOpen()
{
    Bench bench;
    bool watchAwaits = false;
    bench.port.awaitedElsewhere = [&watchAwaits] { return watchAwaits; };
    QSignalSpy opened(&bench.port, &PortControl::opened);
    QSignalSpy elsewhere(&bench.port, &PortControl::openSettledElsewhere);
    bench.line.openOutcome = {false, {}, true};
    bench.port.open();
    QCOMPARE(bench.states, QStringList{mode + " : PŘIPOJUJE SE"});
    QVERIFY(bench.port.isConnecting() && !bench.port.isOpen());

    bench.line.openSettled({true, {}});
    QCOMPARE(bench.states.last(), mode + " : OTEVŘEN");
    QCOMPARE(opened.count(), 1);
    QCOMPARE(bench.port.openMode(), mode);

    watchAwaits = true;
    bench.line.openSettled({true, {}});
    QCOMPARE(elsewhere.count(), 1);
    QCOMPARE(bench.states.count(), 2);
    QCOMPARE(opened.count(), 1);
}

QTEST_GUILESS_MAIN(PortControlTest)
#include "tst_portcontrol.moc"
