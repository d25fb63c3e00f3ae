// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reply rules: what goes out for what arrives, on the fake line and over a
// pseudo-terminal, where the reply must not wait for any poll, and a rule
// that calls itself forth switched off.
#include "FakeSerialLine.h"
#include "PtyPair.h"
#include "receive/Arrivals.h"
#include "script/Replies.h"
#include "serial/SerialPortLine.h"

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTest>

#include <unistd.h>

// Lets a whole ReplyRule be a QTest data column and be read back with QFETCH in
// shouldRefuseARuleThatCannotWork.
Q_DECLARE_METATYPE(ReplyRule)

namespace {

// Builds a rule from its main fields: by default it answers every time and is switched on; any
// other field, such as delayMs, keeps the value a default-constructed ReplyRule gives it.
ReplyRule rule(ReplyRule::When when, const QString &trigger, ReplyRule::Reply reply,
    const QString &answer, bool once = false, bool enabled = true)
{
    ReplyRule made;
    made.when = when;
    made.trigger = trigger;
    made.reply = reply;
    made.answer = answer;
    made.once = once;
    made.enabled = enabled;
    return made;
}

using When = ReplyRule::When;
using Reply = ReplyRule::Reply;

} // namespace

class RepliesTest : public QObject {
    Q_OBJECT

private slots:
    void shouldAnswerWhatArrives_data();
    void shouldAnswerWhatArrives();
    void shouldRefuseARuleThatCannotWork_data();
    void shouldRefuseARuleThatCannotWork();
    void shouldAnswerAfterItsDelay();
    void shouldSwitchOffARuleFiringTooOften();
    void shouldSwitchOffARuleWhosePatternIsTooCostly();
    void shouldAnswerOverAPtyWithoutAPoll();
    void shouldStopARuleThatAnswersItselfOverAPty();
};

void RepliesTest::shouldAnswerWhatArrives_data()
{
    QTest::addColumn<QList<ReplyRule>>("rules");
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("sent");

    // The answer holds a backslash and an r, not a CR; the expected "root\r" shows the rule turns
    // the escape into the CR byte.
    const QList<ReplyRule> login{rule(When::Text, "login:", Reply::Text, "root\\r")};
    // "log" and "in: " only match together, so the first answer needs the trigger joined across
    // pieces; " x login: " brings the second.
    QTest::newRow("text every time, split between pieces")
        << login << CodePage::Windows1250 << QList<QByteArray>{"log", "in: ", "x login: "}
        << QList<QByteArray>{"root\r", "root\r"};
    QTest::newRow("twice in one piece")
        << login << CodePage::Windows1250 << QList<QByteArray>{"login: login: "}
        << QList<QByteArray>{"root\r", "root\r"};
    // Quotes in the trigger and answer stay literal; only the backslash escapes become bytes, so
    // \x06 is sent as the single byte 6.
    QTest::newRow("escapes and quotes as they are")
        << QList<ReplyRule>{rule(When::Text, "\"OK\"\\r\\n", Reply::Text, "\\x06\"")}
        << CodePage::Windows1250 << QList<QByteArray>{"\"OK\"\r\n"} << QList<QByteArray>{"\x06\""};
    // The hex trigger is spaced and upper case, the answer packed and lower case; the trigger is
    // split right after ESC [.
    QTest::newRow("hex asks, hex answers")
        << QList<ReplyRule>{rule(When::Hex, "1B 5B 36 6E", Reply::Hex, "1b5b313b3152")}
        << CodePage::Windows1250 << QList<QByteArray>{"ab\x1b[", "6n"}
        << QList<QByteArray>{"\x1b[1;1R"};
    // (?i) makes the pattern ignore case, so "Y/N" and "CONTINUE" both match, once in each piece.
    QTest::newRow("pattern") << QList<ReplyRule>{rule(When::Pattern, "(?i)continue\\? \\[y/n\\]",
        Reply::Text, "y\\r")} << CodePage::Windows1250
                             << QList<QByteArray>{"Continue? [Y/N]", " ... CONTINUE? [y/n]"}
                             << QList<QByteArray>{"y\r", "y\r"};
    // The ž of "uživatele" is split between its two UTF-8 bytes; the pattern matches only once
    // both are joined, and the answer goes out encoded in UTF-8.
    QTest::newRow("pattern in UTF-8, a character split")
        << QList<ReplyRule>{rule(When::Pattern, "Heslo \\w+:", Reply::Text, "žluť")}
        << CodePage::Utf8 << QList<QByteArray>{"Heslo u\xc5", "\xbe\x69vatele:"}
        << QList<QByteArray>{"\xc5\xbelu\xc5\xa5"};
    // The trigger is matched as ISO 8859-2 bytes, so ř is the single byte F8, both in what arrives
    // and in the answer.
    QTest::newRow("text in the code page")
        << QList<ReplyRule>{rule(When::Text, "Přihlášení", Reply::Text, "ř")} << CodePage::Iso8859_2
        << QList<QByteArray>{"P\xf8ihl\xe1\xb9", "en\xed"} << QList<QByteArray>{"\xf8"};
    // A once rule answers the first "?" only; the second goes unanswered.
    QTest::newRow("once") << QList<ReplyRule>{rule(When::Text, "?", Reply::Text, "!", true)}
                          << CodePage::Windows1250 << QList<QByteArray>{"?", "?"}
                          << QList<QByteArray>{"!"};
    QTest::newRow("switched off") << QList<ReplyRule>{rule(When::Text, "?", Reply::Text, "!", false,
        false)} << CodePage::Windows1250
                                  << QList<QByteArray>{"?"} << QList<QByteArray>{};
    // The answers come out in the order their triggers arrive, not in the order of the rules.
    QTest::newRow("two rules in the order they fire")
        << QList<ReplyRule>{rule(When::Text, "B", Reply::Text, "2"),
               rule(When::Text, "A", Reply::Text, "1")}
        << CodePage::Windows1250 << QList<QByteArray>{"A", "B"} << QList<QByteArray>{"1", "2"};
}

void RepliesTest::shouldAnswerWhatArrives()
{
    QFETCH(QList<ReplyRule>, rules);
    QFETCH(CodePage, page);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, sent);

    FakeSerialLine line;
    Arrivals arrivals;
    Replies replies(line, arrivals);
    // Each arriving piece goes straight to the arrivals, so any reply is sent inside line.arrive
    // itself.
    line.bytesArrived = [&](const QByteArray &bytes) { arrivals.take(bytes); };
    replies.setRules(rules, page);
    for (const QByteArray &piece : pieces)
        line.arrive(piece, 0);
    QCOMPARE(line.sent, sent); // at once, before any READBYTE
    // No READBYTE call: the reply came from the arrival callback, not from a poll of the line.
    QVERIFY(!line.calls.contains("READBYTE"));
}

void RepliesTest::shouldRefuseARuleThatCannotWork_data()
{
    QTest::addColumn<ReplyRule>("rule");
    QTest::addColumn<QString>("refusal");

    // A sound rule has an empty refusal; its pattern finds nothing in what arrives below, so its
    // sends are not checked.
    QTest::newRow("sound") << rule(When::Pattern, "OK\\d", Reply::Hex, "06") << QString();
    QTest::newRow("empty text") << rule(When::Text, "", Reply::Text, "x") << "prázdný spouštěč";
    QTest::newRow("invalid pattern") << rule(When::Pattern, "a(b", Reply::Text, "x")
                                     << "neplatný regulární výraz (chyba u znaku 4)";
    QTest::newRow("pattern matching nothing") << rule(When::Pattern, "x*", Reply::Text, "x")
                                              << "regulární výraz odpovídá i prázdnému textu";
    QTest::newRow("not hex") << rule(When::Hex, "1B 5X", Reply::Text, "x")
                             << "spouštěč: „5X“ na řádku 1 není šestnáctkový bajt";
    QTest::newRow("bad escape in the answer") << rule(When::Text, "a", Reply::Text,
        "\\q") << "odpověď: neznámá úniková sekvence „\\q“ (platí \\r \\n \\t \\\\ \\\" \\xHH)";
    // The code page under test is CP852, as passed to refusalOf and setRules below.
    QTest::newRow("character the code page lacks")
        << rule(When::Text, "a", Reply::Text, "€") << "odpověď: znak „€“ v kódování CP852 není";
}

void RepliesTest::shouldRefuseARuleThatCannotWork()
{
    QFETCH(ReplyRule, rule);
    QFETCH(QString, refusal);

    // The same rule is first judged on its own, then set live: a refused rule must be dropped, not
    // run.
    QCOMPARE(Replies::refusalOf(rule, CodePage::Cp852), refusal);
    FakeSerialLine line;
    Arrivals arrivals;
    Replies replies(line, arrivals);
    replies.setRules({rule}, CodePage::Cp852);
    // "a", "x" and "1B" would each set off some refused rule if it ran.
    arrivals.take("a x 1B");
    if (!refusal.isEmpty())
        QVERIFY(line.sent.isEmpty());
}

void RepliesTest::shouldAnswerAfterItsDelay()
{
    FakeSerialLine line;
    Arrivals arrivals;
    Replies replies(line, arrivals);
    ReplyRule later = rule(When::Text, "?", Reply::Text, "!");
    // The answer waits 100 ms after its trigger; nothing is sent while take returns.
    later.delayMs = 100;
    replies.setRules({later}, CodePage::Windows1250);
    QElapsedTimer clock;
    clock.start();
    arrivals.take("?");
    QVERIFY(line.sent.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(line.sent, QList<QByteArray>{"!"}, 2000);
    // 95 rather than 100 leaves room for a timer that fires a few milliseconds early.
    QVERIFY(clock.elapsed() >= 95);
}

void RepliesTest::shouldSwitchOffARuleFiringTooOften()
{
    FakeSerialLine line;
    Arrivals arrivals;
    Replies replies(line, arrivals);
    QSignalSpy off(&replies, &Replies::switchedOff);
    replies.setRules(
        {rule(When::Text, "?", Reply::Text, "!"), rule(When::Text, "A", Reply::Text, "B")},
        CodePage::Windows1250);
    // Exactly mostPerSecond triggers in quick succession are all answered.
    for (int i = 0; i < Replies::mostPerSecond; ++i)
        arrivals.take("?");
    QCOMPARE(line.sent.size(), Replies::mostPerSecond);
    QVERIFY(off.isEmpty());
    // One trigger more is dropped, and switchedOff reports the rule's index 0 with the reason
    // TooOften.
    arrivals.take("?");
    QCOMPARE(line.sent.size(), Replies::mostPerSecond);
    QCOMPARE(off.size(), 1);
    QCOMPARE(off.first(), (QVariantList{0, QVariant::fromValue(Replies::Off::TooOften)}));
    QVERIFY(!replies.rules().at(0).enabled);
    // Only the rule that fired too often is switched off; rule 1 still answers.
    arrivals.take("A"); // the others go on
    QCOMPARE(line.sent.last(), "B");
}

// The engine gives up on the pattern: the rule goes off saying why, and the
// others go on.
void RepliesTest::shouldSwitchOffARuleWhosePatternIsTooCostly()
{
    FakeSerialLine line;
    Arrivals arrivals;
    Replies replies(line, arrivals);
    QSignalSpy off(&replies, &Replies::switchedOff);
    replies.setRules({rule(When::Pattern, "(a|a)+b$", Reply::Text, "!"),
                         rule(When::Text, "A", Reply::Text, "B")},
        CodePage::Windows1250);
    // Twelve a's before b are still matched and answered; forty a's make the engine give up.
    const QByteArray a12(12, 'a'), a40(40, 'a');
    arrivals.take(a12 + "b");
    QCOMPARE(line.sent, QList<QByteArray>{"!"});
    // The input holds two hard runs, yet switchedOff comes only once, because the first one turns
    // the rule off.
    arrivals.take("\n" + a40 + "b\n\n" + a40 + "b");
    QCOMPARE(off.size(), 1);
    QCOMPARE(off.first(), (QVariantList{0, QVariant::fromValue(Replies::Off::TooCostly)}));
    QVERIFY(!replies.rules().at(0).enabled);
    arrivals.take("A");
    QCOMPARE(line.sent, (QList<QByteArray>{"!", "B"}));
}

void RepliesTest::shouldAnswerOverAPtyWithoutAPoll()
{
    PtyPair pty;
    SerialPortLine line;
    // The port is opened on the pseudo-terminal's path at 115200 baud.
    QVERIFY(line.OPENCOM((pty.portPath() + ":115200").toLocal8Bit()).opened);
    Arrivals arrivals;
    Replies replies(line, arrivals);
    line.bytesArrived = [&](const QByteArray &bytes) { arrivals.take(bytes); };
    replies.setRules({rule(When::Text, "ping", Reply::Text, "pong\\r\\n")}, CodePage::Windows1250);
    for (int i = 0; i < 3; ++i) {
        // "ping" is written in two halves 20 ms apart, so the trigger is only complete in the
        // second read; this is repeated three times.
        pty.writeAsDevice("pi");
        QTest::qWait(20);
        pty.writeAsDevice("ng");
        QCOMPARE(pty.readAsDevice(6, 5000), "pong\r\n");
    }
    // Clears the callback so the line, which is destroyed after arrivals, cannot call into it
    // during teardown.
    line.bytesArrived = nullptr;
}

// A device that echoes what it is sent, and a rule that answers its own
// answer: the loop ends within a second, the rule switched off.
void RepliesTest::shouldStopARuleThatAnswersItselfOverAPty()
{
    PtyPair pty;
    SerialPortLine line;
    QVERIFY(line.OPENCOM((pty.portPath() + ":115200").toLocal8Bit()).opened);
    // The device side acts as an echo: each time it can be read, everything read is written
    // straight back and counted.
    QSocketNotifier echo(pty.deviceDescriptor(), QSocketNotifier::Read);
    int echoed = 0;
    connect(&echo, &QSocketNotifier::activated, this, [&] {
        char buffer[256];
        for (ssize_t n; (n = ::read(pty.deviceDescriptor(), buffer, sizeof buffer)) > 0;) {
            echoed += int(n);
            ::write(pty.deviceDescriptor(), buffer, size_t(n));
        }
    });
    Arrivals arrivals;
    Replies replies(line, arrivals);
    QSignalSpy off(&replies, &Replies::switchedOff);
    line.bytesArrived = [&](const QByteArray &bytes) { arrivals.take(bytes); };
    // The rule answers "AT" with "AT"; the echo brings each answer back as a new trigger, so the
    // rule keeps firing until it is switched off.
    replies.setRules({rule(When::Text, "AT", Reply::Text, "AT")}, CodePage::Windows1250);
    pty.writeAsDevice("AT");
    QTRY_COMPARE_WITH_TIMEOUT(off.size(), 1, 3000);
    QTest::qWait(200);
    // Each answer is two bytes, so the echoed count shows exactly mostPerSecond answers went out,
    // and the 200 ms wait shows none followed the switch-off.
    QCOMPARE(echoed, 2 * Replies::mostPerSecond);
    line.bytesArrived = nullptr;
}

QTEST_MAIN(RepliesTest)
#include "tst_replies.moc"
