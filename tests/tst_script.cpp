// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading a script: what each line becomes, and which scripts are refused
// whole, at which line and why. Qt Core only.
#include "script/Script.h"

#include <QTest>

namespace {

// A step as a short line that a table can hold against.
QString described(const ScriptStep &step)
{
    using Kind = ScriptStep::Kind;
    // The prefix is the source line that the step came from, so blank, comment and encoding lines
    // still count.
    const QString line = QStringLiteral("%1:").arg(step.line);
    switch (step.kind) {
    case Kind::Send:
        // toHex gives lowercase pairs separated by spaces. For a secret step, source holds the
        // masked form of the line. The second pace value is 0 when pace was given with only one
        // number.
        return line + QStringLiteral("send ") + QString::fromLatin1(step.bytes.toHex(' '))
            + (step.secret ? QStringLiteral(" secret, shown as ") + step.source : QString())
            + (step.pace
                    ? QStringLiteral(" pace %1/%2").arg(step.pace->first).arg(step.pace->second)
                    : QString());
    case Kind::Expect:
        // An empty pattern means a text expect, and the text is shown in quotes. A pattern is
        // shown between slashes, followed by i only if it is case-insensitive. Other options do
        // not appear in the description.
        return line + QStringLiteral("expect ")
            + (step.pattern.pattern().isEmpty()
                    ? QStringLiteral("\"%1\"").arg(step.text)
                    : QStringLiteral("/%1/%2").arg(step.pattern.pattern(),
                        step.pattern.patternOptions() & QRegularExpression::CaseInsensitiveOption
                            ? QStringLiteral("i")
                            : QString()))
            + QStringLiteral(" %1ms").arg(step.ms)
            + (step.gotoStep >= 0 ? QStringLiteral(" else %1").arg(step.gotoStep) : QString())
            + QStringLiteral(" in ") + CodePages::nameOf(step.codePage);
    case Kind::Label:
        return line + QStringLiteral("label ") + step.text;
    case Kind::Goto:
        return line + QStringLiteral("goto %1").arg(step.gotoStep);
    case Kind::Wait:
        return line + QStringLiteral("wait %1ms").arg(step.ms);
    case Kind::Dtr:
    // DTR and RTS share one branch and differ only in the word printed.
    case Kind::Rts:
        return line + (step.kind == Kind::Dtr ? QStringLiteral("dtr ") : QStringLiteral("rts "))
            + (step.on ? QStringLiteral("on") : QStringLiteral("off"));
    case Kind::Break:
        return line + QStringLiteral("break %1ms").arg(step.ms);
    case Kind::Mark:
        return line + QStringLiteral("mark ") + step.text;
    case Kind::Exit:
        return line + QStringLiteral("exit %1").arg(step.exitCode);
    }
    // This is reached only for a Kind value that none of the cases above lists.
    return {};
}

} // namespace

class ScriptTest : public QObject {
    Q_OBJECT

private slots:
    void shouldReadEachLineAsItsStep_data();
    void shouldReadEachLineAsItsStep();
    void shouldRefuseAScriptWholeNamingTheLine_data();
    void shouldRefuseAScriptWholeNamingTheLine();
};

void ScriptTest::shouldReadEachLineAsItsStep_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("steps");

    // The escapes decode to exactly nine bytes, and no line end is added after them.
    QTest::newRow("escapes, nothing added") << QByteArray(R"(send "AT\r\n\t\\\"\x1b\x7F")")
                                            << QStringList{"1:send 41 54 0d 0a 09 5c 22 1b 7f"};
    // The script text itself is UTF-8. The code page decides only which bytes are sent, so the
    // same two characters give f8 8e here, f8 ae under ISO-8859-2 and fd a6 under CP852.
    QTest::newRow("Windows-1250 by default")
        << QByteArray("send \"řŽ\"") << QStringList{"1:send f8 8e"};
    QTest::newRow("UTF-8 after an encoding line")
        << QByteArray("encoding utf-8\nsend \"ř\"") << QStringList{"2:send c5 99"};
    QTest::newRow("ISO-8859-2") << QByteArray("encoding ISO-8859-2\nsend \"řŽ\"")
                                << QStringList{"2:send f8 ae"};
    QTest::newRow("CP852") << QByteArray("encoding cp852\nsend \"řŽ\"")
                           << QStringList{"2:send fd a6"};
    // Hex digits are accepted in either case, and the description always shows them in lowercase.
    QTest::newRow("hex, either case")
        << QByteArray("sendhex 1b 5B 32 4a") << QStringList{"1:send 1b 5b 32 4a"};
    QTest::newRow("hex, pairs run together")
        << QByteArray("sendhex 0d0A") << QStringList{"1:send 0d 0a"};
    QTest::newRow("a hash in quotes is no comment")
        << QByteArray("send \"# 1\" # a comment") << QStringList{"1:send 23 20 31"};
    QTest::newRow("comments and blank lines keep the numbering")
        << QByteArray("# přihlášení\n\n   \nsend \"a\"  # poznámka\n") << QStringList{"4:send 61"};
    // A bare number is in seconds, so wait 2 becomes 2000 ms.
    QTest::newRow("CR LF line ends")
        << QByteArray("send \"a\"\r\nwait 2\r\n") << QStringList{"1:send 61", "2:wait 2000ms"};
    // An expect with no timeout waits 10000 ms.
    QTest::newRow("expect text, default timeout") << QByteArray(
        "expect \"login:\"") << QStringList{"1:expect \"login:\" 10000ms in Windows-1250"};
    // The else target is a label that appears later in the script. It resolves to step index 1.
    QTest::newRow("expect with timeout and else to a later label")
        << QByteArray("expect \"OK\" timeout 500ms else again\nlabel again")
        << QStringList{"1:expect \"OK\" 500ms else 1 in Windows-1250", "2:label again"};
    // The escaped slash is stored as a plain slash, and 2s becomes 2000 ms.
    QTest::newRow("expect a pattern with a slash, case-insensitive")
        << QByteArray(R"(expect /ok\/hotovo\d+/i timeout 2s)")
        << QStringList{R"(1:expect /ok/hotovo\d+/i 2000ms in Windows-1250)"};
    QTest::newRow("expect text in its code page")
        << QByteArray("encoding utf-8\nexpect \"žluť\\x21\"")
        << QStringList{"2:expect \"žluť!\" 10000ms in UTF-8"};
    // Bare numbers may have fractions: 1.5 becomes 1500 ms and 0.25 becomes 250 ms.
    QTest::newRow("durations") << QByteArray("wait 1.5\nwait 2s\nwait 500ms\nwait 3\nwait 0.25")
                               << QStringList{"1:wait 1500ms", "2:wait 2000ms", "3:wait 500ms",
                                      "4:wait 3000ms", "5:wait 250ms"};
    // A break with no duration lasts 250 ms.
    QTest::newRow("break, default and given")
        << QByteArray("break\nbreak 100ms") << QStringList{"1:break 250ms", "2:break 100ms"};
    // Command words and on/off are matched in any case.
    QTest::newRow("modem lines") << QByteArray("dtr on\nrts OFF\nDTR off")
                                 << QStringList{"1:dtr on", "2:rts off", "3:dtr off"};
    // The goto points back to the label at step index 0.
    QTest::newRow("label and goto back") << QByteArray("label znovu\nsend \"x\"\ngoto znovu")
                                         << QStringList{"1:label znovu", "2:send 78", "3:goto 0"};
    QTest::newRow("mark and exit")
        << QByteArray("mark \"Začátek zkoušky\"\nexit 0\nexit 255")
        << QStringList{"1:mark Začátek zkoušky", "2:exit 0", "3:exit 255"};
    // The pace lines make no steps, which is why the numbering goes 1, 3, 5. Each pace applies to
    // the sends after it, and the first send has none.
    QTest::newRow("pace holds for the sends after it")
        << QByteArray("send \"a\"\npace 5 20\nsend \"b\"\npace 2\nsendhex 00")
        << QStringList{"1:send 61", "3:send 62 pace 5/20", "5:send 00 pace 2/0"};
    QTest::newRow("a secret sends as send does, its source hidden")
        << QByteArray("pace 5\nsendsecret \"tajne\\r\" # heslo")
        << QStringList{"2:send 74 61 6a 6e 65 0d secret, shown as sendsecret \"******\" pace 5/0"};
    // A script with only comments has no steps and no refusal.
    QTest::newRow("empty script") << QByteArray("# nic\n") << QStringList{};
}

void ScriptTest::shouldReadEachLineAsItsStep()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, steps);

    const Script script = Scripts::parse(text);
    // The refusal is checked first, so a script that is wrongly refused fails with its reason
    // showing.
    QCOMPARE(script.refusal, QString());
    QStringList read;
    for (const ScriptStep &step : script.steps)
        read << described(step);
    QCOMPARE(read, steps);
}

void ScriptTest::shouldRefuseAScriptWholeNamingTheLine_data()
{
    QTest::addColumn<QByteArray>("text");
    // line is the 1-based source line that the refusal must name.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::newRow("unknown command")
        << QByteArray("send \"a\"\nsned \"b\"") << 2 << "neznámý příkaz „sned“";
    QTest::newRow("unclosed quote") << QByteArray("send \"abc") << 1 << "chybí uzavírací uvozovka";
    QTest::newRow("unknown escape") << QByteArray(R"(send "\q")") << 1
                                    << "neznámá úniková sekvence „\\q“ (platí \\r \\n \\t \\\\ "
                                       "\\\" \\xHH)";
    QTest::newRow("short hex escape")
        << QByteArray(R"(send "\x4")") << 1 << "za \\x mají být dvě šestnáctkové číslice";
    QTest::newRow("two texts") << QByteArray("send \"a\" \"b\"") << 1
                               << "send chce jeden text v uvozovkách";
    QTest::newRow("a secret as a bare word")
        << QByteArray("sendsecret tajne") << 1 << "sendsecret chce jeden text v uvozovkách";
    QTest::newRow("bare word to send")
        << QByteArray("send abc") << 1 << "send chce jeden text v uvozovkách";
    QTest::newRow("not a hex byte")
        << QByteArray("sendhex 1B 5G") << 1 << "„5G“ není šestnáctkový bajt";
    QTest::newRow("odd hex digit")
        << QByteArray("sendhex 1B5") << 1 << "„1B5“ není šestnáctkový bajt";
    // The refusal names the goto's line, not the line of any label.
    QTest::newRow("goto nowhere") << QByteArray("label a\nwait 1\ngoto b") << 3
                                  << "návěští „b“ ve skriptu není";
    QTest::newRow("else nowhere") << QByteArray("expect \"x\" else b") << 1
                                  << "návěští „b“ ve skriptu není";
    QTest::newRow("label twice") << QByteArray("label a\n\nlabel a") << 3
                                 << "návěští „a“ už je na řádku 1";
    // Exit codes must lie in 0 to 255, so 256 is one past the end.
    QTest::newRow("exit out of range")
        << QByteArray("exit 256") << 1 << "exit má být číslo 0 až 255, ne „256“";
    QTest::newRow("exit not a number")
        << QByteArray("exit x") << 1 << "exit má být číslo 0 až 255, ne „x“";
    // Durations given in milliseconds must be whole numbers.
    QTest::newRow("fraction of a millisecond") << QByteArray(
        "wait 1.5ms") << 1 << "neplatná doba „1.5ms“ (platí např. 500ms, 2s nebo 1.5)";
    QTest::newRow("not a duration") << QByteArray("break chvíli") << 1
                                    << "neplatná doba „chvíli“ (platí např. 500ms, 2s nebo 1.5)";
    // A bare number is in seconds, and 90000 s is 25 hours, more than the 86,400 s of 24 hours.
    QTest::newRow("duration too long")
        << QByteArray("expect \"x\" timeout 90000") << 1 << "doba „90000“ je delší než 24 hodin";
    QTest::newRow("dtr neither on nor off")
        << QByteArray("dtr 1") << 1 << "dtr chce on nebo off, ne „1“";
    QTest::newRow("something after a word")
        << QByteArray("wait 1 2") << 1 << "za wait 1 je navíc „2“";
    QTest::newRow("invalid pattern")
        << QByteArray("expect /a(b/") << 1 << "neplatný regulární výraz /a(b/ (chyba u znaku 4)";
    QTest::newRow("unclosed pattern")
        << QByteArray("expect /ab") << 1 << "chybí lomítko na konci regulárního výrazu";
    QTest::newRow("unknown pattern flag") << QByteArray(
        "expect /ab/g") << 1 << "neznámý příznak regulárního výrazu „g“ (platí i, s, m, x)";
    // An empty expect text is refused.
    QTest::newRow("expect nothing") << QByteArray("expect \"\"") << 1 << "expect s prázdným textem";
    QTest::newRow("expect a bare word")
        << QByteArray("expect OK") << 1 << "expect chce text v uvozovkách nebo /regulární výraz/";
    QTest::newRow("timeout without a duration")
        << QByteArray("expect \"a\" timeout") << 1 << "za timeout chybí doba";
    QTest::newRow("unknown expect option") << QByteArray("expect \"a\" pak b") << 1
                                           << "za expect smí být jen timeout DOBA a else NÁVĚŠTÍ";
    QTest::newRow("unknown code page") << QByteArray("encoding koi8-r") << 1
                                       << "neznámé kódování „koi8-r“ (platí windows-1250, utf-8, "
                                          "iso-8859-2, cp852)";
    QTest::newRow("character the code page lacks")
        << QByteArray("encoding iso-8859-2\nsend \"cena 5 €\"") << 2
        << "znak „€“ v kódování ISO-8859-2 není";
    // A lone \xe8 byte is not valid UTF-8, and the line is refused whatever code page is chosen
    // for sending.
    QTest::newRow("script not in UTF-8")
        << QByteArray("send \"a\"\nsend \"\xe8\"") << 2 << "řádek není v kódování UTF-8";
    // The pause after pace must lie in 0 to 10000, so 20000 is refused.
    QTest::newRow("pace too long")
        << QByteArray("pace 5 20000") << 1 << "prodleva má být číslo 0 až 10000, ne „20000“";
    QTest::newRow("a line starting with a text")
        << QByteArray("\"send\"") << 1 << "řádek má začínat příkazem";
}

void ScriptTest::shouldRefuseAScriptWholeNamingTheLine()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, reason);

    const Script script = Scripts::parse(text);
    QCOMPARE(script.refusal, reason);
    QCOMPARE(script.refusedLine, line);
    // A refused script keeps no steps from the lines before its refusal.
    QVERIFY(script.steps.isEmpty()); // nothing of it runs
}

// The tests use Qt Core only, so no widget application is created.
QTEST_GUILESS_MAIN(ScriptTest)
#include "tst_script.moc"
