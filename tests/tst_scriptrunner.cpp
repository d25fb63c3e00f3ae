// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The script runner on the fake line: what it sends and sets, in order,
// as what it waits for arrives through the line's bytesArrived hook, or
// does not.
#include "FakeSerialLine.h"
#include "receive/Arrivals.h"
#include "script/ScriptRunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// A runner of the script on the fake line, hearing what arrives on it.
class Run {
public:
    // Members are built in declaration order (line, arrivals, script, runner, endings), so the
    // runner is handed a line, arrivals and a script that already exist. The spy watches finished
    // from the start, so an ending reached inside start() is caught too.
    explicit Run(const QByteArray &text)
        : script(Scripts::parse(text))
        , runner(line, arrivals, script)
        , endings(&runner, &ScriptRunner::finished)
    {
        // Bytes handed to the fake line through arrive() go into arrivals, which is where the
        // runner looks for what its expect step waits on; without this hook no expect could ever
        // match.
        line.bytesArrived = [this](const QByteArray &bytes) { arrivals.take(bytes); };
    }
    // The body runs before any member is destroyed, and line is destroyed last, after arrivals.
    // Clearing the hook first leaves the line with no callback into arrivals once arrivals is
    // gone.
    ~Run() { line.bytesArrived = nullptr; }

    bool ended() const { return !endings.isEmpty(); }
    ScriptRunner::Ending ending() const
    {
        // Reports Stopped while finished has not been emitted at all; otherwise it takes the
        // Ending carried as the first argument of the first emission.
        return endings.isEmpty() ? ScriptRunner::Ending::Stopped
                                 : endings.first().first().value<ScriptRunner::Ending>();
    }
    // The calls on the line that change it, and what was sent, in order.
    QStringList actions() const
    {
        // Walks line.calls in order and swaps each SENDSTRING for the next entry of line.sent. For
        // example, calls {"DTR 1", "SENDSTRING"} with sent {"x"} give {"DTR 1", "x"}. This relies
        // on sent holding one entry per SENDSTRING call.
        QStringList done;
        qsizetype sent = 0;
        for (const QString &call : line.calls)
            done << (call == u"SENDSTRING" ? QString::fromLatin1(line.sent[sent++]) : call);
        return done;
    }

    FakeSerialLine line;
    Arrivals arrivals;
    Script script;
    ScriptRunner runner;
    QSignalSpy endings;
};

// The fake line, noting when each send was handed to it.
class TimedLine : public FakeSerialLine {
public:
    // The clock starts with the line, so each entry of sentAt is the number of milliseconds since
    // the line was made.
    TimedLine() { clock.start(); }
    void SENDSTRING(const QByteArray &text) override
    {
        FakeSerialLine::SENDSTRING(text);
        // Stamped after the base class has recorded the send, so sentAt[i] belongs to sent[i].
        sentAt << clock.elapsed();
    }
    QElapsedTimer clock;
    QList<qint64> sentAt;
};

} // namespace

class ScriptRunnerTest : public QObject {
    Q_OBJECT

private slots:
    void shouldSendEachStepOnceWhatItExpectsHasArrived();
    void shouldLookOnlyPastThePreviousMatch();
    void shouldSeeWhatArrivedBeforeItsExpectBegan();
    void shouldMatchCharactersSplitBetweenPieces();
    void shouldLookBackOnlyOverTheMatchWindow_data();
    void shouldLookBackOnlyOverTheMatchWindow();
    void shouldRetryThroughElseAndGoto();
    void shouldFailAnExpectThatRunsOutOfTime();
    void shouldMatchAPatternAsItsTextArrives_data();
    void shouldMatchAPatternAsItsTextArrives();
    void shouldNotHoldTheEventLoopOverABigArrival();
    void shouldEndWithTheExitCodeAndRunNothingAfter();
    void shouldSetModemLinesAndHoldBreak();
    void shouldLetGoOfABreakWhenStopped();
    void shouldStopALoopThatNeverWaits();
    void shouldPaceASendByteByByte();
    void shouldHoldThePaceAfterASendBeforeTheNextStep();
    void shouldSendASecretButHandItOnHidden();
};

void ScriptRunnerTest::shouldSendEachStepOnceWhatItExpectsHasArrived()
{
    Run run("send \"root\\r\"\nexpect \"Password:\"\nsend \"tajne\\r\"\nexpect /^# $/m\n"
            "send \"ls\\r\"");
    run.runner.start();
    // start() runs steps at once up to the first expect, so only the first send has gone out when
    // it returns.
    QCOMPARE(run.actions(), QStringList{"root\r"});
    QVERIFY(run.runner.waitingFor().contains(u"„Password:“"));
    QCOMPARE(run.runner.line(), 2);

    // "Pass" alone does not complete "Password:", so nothing more is sent yet.
    run.line.arrive("Pass", 0);
    QCOMPARE(run.actions(), QStringList{"root\r"});
    // The expected text completes within this arrive() call, and the next send goes out before the
    // call returns.
    run.line.arrive("word: ", 0);
    QCOMPARE(run.actions(), (QStringList{"root\r", "tajne\r"}));
    // With the m flag, ^ and $ match at line ends, so the "# " after "\r\n" matches. The last send
    // follows, and the script ends Done.
    run.line.arrive("\r\n# ", 0);
    QCOMPARE(run.actions(), (QStringList{"root\r", "tajne\r", "ls\r"}));
    QVERIFY(run.ended());
    QCOMPARE(run.ending(), ScriptRunner::Ending::Done);
}

void ScriptRunnerTest::shouldLookOnlyPastThePreviousMatch()
{
    Run run("expect \"OK\"\nexpect \"OK\"\nsend \"z\"");
    run.runner.start();
    run.line.arrive("OK\r\n", 0);
    QVERIFY(run.actions().isEmpty());
    QCOMPARE(run.runner.line(), 2);
    // The second "OK" comes split over two pieces, and it matches only once both have arrived.
    run.line.arrive("O", 0);
    run.line.arrive("K", 0);
    QCOMPARE(run.actions(), QStringList{"z"});
}

void ScriptRunnerTest::shouldSeeWhatArrivedBeforeItsExpectBegan()
{
    // Both arrive() calls and the wait happen on the same thread. "hi" reaches arrivals while the
    // 20 ms wait is still pending, so the expect that follows must look back at it.
    Run run("wait 20ms\nexpect \"hi\" timeout 1s\nsend \"z\"");
    run.runner.start();
    run.line.arrive("hi", 0); // during the wait
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 2000);
    QCOMPARE(run.ending(), ScriptRunner::Ending::Done);
    QCOMPARE(run.actions(), QStringList{"z"});
}

void ScriptRunnerTest::shouldMatchCharactersSplitBetweenPieces()
{
    Run run("encoding utf-8\nexpect /žluťoučký/i\nsend \"ř\"\nexpect \"ř\"\nsend \"!\"");
    run.runner.start();
    const QByteArray word = QStringLiteral("ŽLUŤOUČKÝ kůň ř").toUtf8();
    run.line.arrive(word.left(2), 0); // Ž split in its middle
    // Bytes 2 to 8 are L, U, Ť, O, U and only the first byte of Č. The two bytes of Č are
    // therefore split across this piece and the next.
    run.line.arrive(word.mid(2, 7), 0);
    QCOMPARE(run.actions(), QStringList{});
    run.line.arrive(word.mid(9), 0);
    // The match took what came up to its end, so the ř after it counts.
    QCOMPARE(run.line.sent, (QList<QByteArray>{"\xc5\x99", "!"}));
}

void ScriptRunnerTest::shouldLookBackOnlyOverTheMatchWindow_data()
{
    QTest::addColumn<qsizetype>("after");
    QTest::addColumn<bool>("matched");

    // "needle" is 6 bytes, so 6 + (reach − 6) = reach bytes arrive in all, and the needle still
    // sits at the window's very start.
    QTest::newRow("just within") << Arrivals::reach - 6 << true;
    // Here 6 + (reach − 5) = reach + 1 bytes arrive, so the first byte of the needle has left the
    // window and the match must fail.
    QTest::newRow("pushed out") << Arrivals::reach - 5 << false;
}

void ScriptRunnerTest::shouldLookBackOnlyOverTheMatchWindow()
{
    QFETCH(qsizetype, after);
    QFETCH(bool, matched);

    // The wait lets both arrivals land before the expect begins. The 50 ms timeout ends a failed
    // look well within the 2000 ms the check waits.
    Run run("wait 10ms\nexpect \"needle\" timeout 50ms");
    run.runner.start();
    run.line.arrive("needle", 0);
    run.line.arrive(QByteArray(after, 'x'), 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 2000);
    QCOMPARE(run.ending() == ScriptRunner::Ending::Done, matched);
}

void ScriptRunnerTest::shouldRetryThroughElseAndGoto()
{
    // Each 30 ms timeout jumps back to the label, and the "\r" is sent again.
    Run run("label znovu\nsend \"\\r\"\nexpect \"login:\" timeout 30ms else znovu\nsend \"root\"");
    run.runner.start();
    // Three sends mean the first "\r" and at least two retries after timeouts.
    QTRY_VERIFY_WITH_TIMEOUT(run.line.sent.size() >= 3, 2000);
    QVERIFY(!run.ended());
    // The match happens within this call, so "root" goes out and the run ends before the next
    // check.
    run.line.arrive("login: ", 0);
    QVERIFY(run.ended());
    QCOMPARE(run.ending(), ScriptRunner::Ending::Done);
    QCOMPARE(run.line.sent.last(), "root");
}

void ScriptRunnerTest::shouldFailAnExpectThatRunsOutOfTime()
{
    Run run("send \"a\"\n\nexpect /OK|HOTOVO/ timeout 30ms\nsend \"b\"");
    run.runner.start();
    run.line.arrive("ERROR", 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 2000);
    QCOMPARE(run.ending(), ScriptRunner::Ending::TimedOut);
    QCOMPARE(run.runner.line(), 3);
    QCOMPARE(run.runner.awaited(), "/OK|HOTOVO/");
    QCOMPARE(run.actions(), QStringList{"a"});
}

void ScriptRunnerTest::shouldMatchAPatternAsItsTextArrives_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<ScriptRunner::Ending>("ending");
    QTest::addColumn<QString>("failure");

    // Each run of a's is followed by "b\n\n" and another run plus "b". The 12-a row ends Done,
    // while the 40-a row ends TooCostly with a failure naming the pattern.
    const QByteArray a12(12, 'a'), a40(40, 'a');
    QTest::newRow("a costly pattern that matches soon enough")
        << QByteArray("/(a|a)+b$/") << QList<QByteArray>{a12 + "b\n\n" + a12 + "b"}
        << ScriptRunner::Ending::Done << QString();
    QTest::newRow("the same pattern the engine gives up on")
        << QByteArray("/(a|a)+b$/") << QList<QByteArray>{a40 + "b\n\n" + a40 + "b"}
        << ScriptRunner::Ending::TooCostly << "/(a|a)+b$/: vzor je pro tento text příliš náročný";
    QTest::newRow("a match over three pieces")
        << QByteArray("/verze \\d+\\.\\d+/") << QList<QByteArray>{"ver", "ze 1", ".2"}
        << ScriptRunner::Ending::Done << QString();
    QTest::newRow("a start that fails, then one that matches")
        << QByteArray("/ab+c/") << QList<QByteArray>{"abb", "bx ab", "c"}
        << ScriptRunner::Ending::Done << QString();
    QTest::newRow("a lookbehind into an earlier piece")
        << QByteArray("/(?<=x)y/") << QList<QByteArray>{"x", "y"} << ScriptRunner::Ending::Done
        << QString();
    // The pieces join into "xOKOK". Neither "OK" has a word boundary on both sides, so the step
    // times out: the earlier piece's text runs straight into the next one.
    QTest::newRow("a word boundary against an earlier piece")
        << QByteArray("/\\bOK\\b/") << QList<QByteArray>{"xOK", "OK"}
        << ScriptRunner::Ending::TimedOut << "/\\bOK\\b/ nepřišlo do 50 ms";
    // $ matches at the end of what has arrived so far, once "K" completes "OK".
    QTest::newRow("the end of what arrived") << QByteArray("/OK$/") << QList<QByteArray>{"O", "K"}
                                             << ScriptRunner::Ending::Done << QString();
    QTest::newRow("text that does not come")
        << QByteArray("/login:/") << QList<QByteArray>{"log", "out"}
        << ScriptRunner::Ending::TimedOut << "/login:/ nepřišlo do 50 ms";
}

// Each piece arrives on its own, as the line hands it over; the step waits
// on line 3.
void ScriptRunnerTest::shouldMatchAPatternAsItsTextArrives()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(ScriptRunner::Ending, ending);
    QFETCH(QString, failure);

    Run run("send \"a\"\n\nexpect " + pattern + " timeout 50ms\nsend \"b\"");
    run.runner.start();
    for (const QByteArray &piece : pieces)
        run.line.arrive(piece, 0);
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 2000);
    QCOMPARE(run.ending(), ending);
    // After Done, line() reports 4, the last step run; otherwise it reports 3, where the run
    // stopped.
    QCOMPARE(run.runner.line(), ending == ScriptRunner::Ending::Done ? 4 : 3);
    QCOMPARE(run.runner.failure(), failure);
}

// Lines that the pattern backtracks over at length, none of which it
// matches, arriving a piece at a time: each look goes over what came since
// the last, not over the whole window again.
void ScriptRunnerTest::shouldNotHoldTheEventLoopOverABigArrival()
{
    Run run("expect /(a|a)+b$/ timeout 60s");
    run.runner.start();
    // Each line is 12 + 1 + 2 = 15 bytes.
    const QByteArray line = QByteArray(12, 'a') + "b\r\n";
    // 512 / 15 = 34 lines, so each piece is 510 bytes.
    const QByteArray piece = line.repeated(512 / line.size());
    QElapsedTimer clock;
    // The loop feeds pieces until a whole window's reach has arrived. Each single arrive() call
    // must return within 100 ms.
    for (qsizetype arrived = 0; arrived < Arrivals::reach; arrived += piece.size()) {
        clock.start();
        run.line.arrive(piece, 0);
        const qint64 tookMs = clock.elapsed();
        QVERIFY2(
            tookMs < 100, qPrintable(QStringLiteral("%1 ms after %2 B").arg(tookMs).arg(arrived)));
    }
    // Nothing matched, and the 60 s timeout is far off, so the runner is still waiting.
    QVERIFY(!run.ended());
}

void ScriptRunnerTest::shouldEndWithTheExitCodeAndRunNothingAfter()
{
    Run run("send \"a\"\nexit 7\nsend \"b\"");
    run.runner.start();
    // The exit step ends the run inside start(), so the ending can be checked with no waiting.
    QCOMPARE(run.ending(), ScriptRunner::Ending::Exit);
    QCOMPARE(run.runner.exitCode(), 7);
    QCOMPARE(run.actions(), QStringList{"a"});
}

void ScriptRunnerTest::shouldSetModemLinesAndHoldBreak()
{
    Run run("dtr on\nrts on\nbreak 20ms\nrts off\nsend \"x\"");
    QSignalSpy lines(&run.runner, &ScriptRunner::outputLineSet);
    run.runner.start();
    // start() sets both lines and begins the break, then returns while the 20 ms break is held.
    QCOMPARE(run.actions(), (QStringList{"DTR 1", "RTS 1", "BREAK 1"}));
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 2000);
    QCOMPARE(run.actions(), (QStringList{"DTR 1", "RTS 1", "BREAK 1", "BREAK 0", "RTS 0", "x"}));
    QCOMPARE(lines.size(), 3); // the window's boxes follow them
}

void ScriptRunnerTest::shouldLetGoOfABreakWhenStopped()
{
    Run run("break 10s");
    run.runner.start();
    // Stopping releases the break at once, long before its 10 s would run out.
    run.runner.stop();
    QCOMPARE(run.actions(), (QStringList{"BREAK 1", "BREAK 0"}));
    QCOMPARE(run.ending(), ScriptRunner::Ending::Stopped);
}

void ScriptRunnerTest::shouldStopALoopThatNeverWaits()
{
    Run run("label a\ngoto a");
    run.runner.start();
    // start() returned even though the loop never waits, so the runner hands control back to the
    // event loop between steps. Otherwise the single-shot stop could never fire.
    QVERIFY(!run.ended());
    QTimer::singleShot(20, &run.runner, &ScriptRunner::stop);
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 2000);
    QCOMPARE(run.ending(), ScriptRunner::Ending::Stopped);
}

void ScriptRunnerTest::shouldPaceASendByteByByte()
{
    Run run("pace 5 20\nsend \"ab\\r\\nc\"\nsend \"d\"");
    QElapsedTimer clock;
    clock.start();
    run.runner.start();
    // Only the first byte goes out at start(); every later byte waits for its pace.
    QCOMPARE(run.actions(), QStringList{"a"});
    QTRY_VERIFY_WITH_TIMEOUT(run.ended(), 2000);
    QCOMPARE(run.actions(), (QStringList{"a", "b", "\r", "\n", "c", "d"}));
    // The bound 5 * 5 + 20 = 45 ms counts five gaps of 5 ms, before b, \r, \n, c and d, plus 20 ms
    // once.
    QVERIFY(clock.elapsed() >= 5 * 5 + 20);
}

// The step after a paced send waits out the pace after its last byte, as
// between the bytes of one send.
void ScriptRunnerTest::shouldHoldThePaceAfterASendBeforeTheNextStep()
{
    // This test is built by hand so that TimedLine can serve as the line. No expect is used, so no
    // arrivals hook is needed.
    TimedLine line;
    Arrivals arrivals;
    ScriptRunner runner(line, arrivals, Scripts::parse("pace 30\nsend \"a\"\nsend \"b\""));
    QSignalSpy ended(&runner, &ScriptRunner::finished);
    runner.start();
    // wait() spins the event loop for up to 2000 ms until finished is emitted.
    QVERIFY(ended.wait(2000));
    QCOMPARE(line.sent, (QList<QByteArray>{"a", "b"}));
    // sentAt holds whole milliseconds, so two truncated stamps of a 30 ms gap can differ by only
    // 29.
    QVERIFY2(line.sentAt[1] - line.sentAt[0] >= 29,
        qPrintable(QStringLiteral("%1 ms apart").arg(line.sentAt[1] - line.sentAt[0])));
}

// The line gets the secret; what the host hears of it, for its recording,
// does not hold it.
void ScriptRunnerTest::shouldSendASecretButHandItOnHidden()
{
    Run run("send \"root\\r\"\nsendsecret \"tajne\\r\"");
    QSignalSpy sent(&run.runner, &ScriptRunner::sent);
    QSignalSpy steps(&run.runner, &ScriptRunner::stepStarted);
    run.runner.start();
    // The line itself gets the secret's real bytes.
    QCOMPARE(run.actions(), (QStringList{"root\r", "tajne\r"}));
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0][0].toByteArray(), "root\r");
    // The second send's signal carries asterisks in place of the secret's bytes.
    QCOMPARE(sent[1][0].toByteArray(), "******");
    // The second argument of the second step's stepStarted is the step's text, with the secret
    // replaced.
    QCOMPARE(steps[1][1].toString(), "sendsecret \"******\"");
}

// The runner needs no widgets, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(ScriptRunnerTest)
#include "tst_scriptrunner.moc"
