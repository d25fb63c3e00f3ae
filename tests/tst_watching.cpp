// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The watch rules in the window on the fake line: written in their dialog
// from the receive box's menu and remembered for the next start, a wrong
// line refused with the dialog kept, a file's rules in force for one run,
// each alert in the recording after the line that caused it, and what
// the rules paint in the receive box, as a screen reader hears it.
#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"
#include "terminal/Watching.h"
#include "watch/Watcher.h"
#include "widgets/Remembered.h"

#include <QAccessible>
#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {

// The window already opened on the fake line, with helpers that reach its watch-rule dialog, its
// watcher and its receive box.
struct Window : OpenedOnFakeLine {
    // The dialog is reached by its menu item and then found by its object name.
    QDialog *openRules()
    {
        chooseInReceiveMenu(window, QStringLiteral("Pravidla sledování…"));
        return control<QDialog>(window, "watchRules");
    }
    // The rules in force are read from the Watching object's watcher, not from the text in the
    // dialog.
    QList<WatchRule> rules() { return window.findChild<Watching *>()->watcher().rules(); }
    // Bytes reach the receive box only when the window's timer runs, so the helper calls its slot
    // straight after the bytes arrive.
    void arrive(const QByteArray &bytes)
    {
        line.arrive(bytes, QDateTime::currentMSecsSinceEpoch());
        QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    }
    // The colours a screen reader hears at that character of the receive
    // box, and the run of characters that share them.
    std::tuple<QString, int, int> paintedAt(int position)
    {
        // attributes() fills start and end with the run of characters around position that share
        // the same attributes.
        int start = -1, end = -1;
        const QString attributes = QAccessible::queryAccessibleInterface(receiveBox())
                                       ->textInterface()
                                       ->attributes(position, &start, &end);
        return {attributes, start, end};
    }
    // Those colours as the receive box paints a terminal colour.
    QString painted(quint32 foreground, quint32 background = 0)
    {
        const auto rgb = [this](quint32 colour) {
            const QColor shown = receiveBox()->colourOf(colour);
            return QStringLiteral("rgb(%1,%2,%3);")
                .arg(shown.red())
                .arg(shown.green())
                .arg(shown.blue());
        };
        return (foreground ? "color:" + rgb(foreground) : QString())
            + (background ? "background-color:" + rgb(background) : QString());
    }
    ReceiveView *receiveBox() { return control<ReceiveView>(window, "Text5"); }
};

constexpr quint32 red = CharacterStyle::indexed | 1;
constexpr quint32 yellow = CharacterStyle::indexed | 3;
constexpr quint32 blue = CharacterStyle::indexed | 4;

void writeRules(QDialog *dialog, const QString &text)
{
    control<QPlainTextEdit>(*dialog, "watchRulesText")->setPlainText(text);
    dialog->accept();
}

// The recording's entries without their times, in the code page the
// received bytes are read in (Windows-1250).
QByteArrayList entriesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArrayList entries;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.size() > 24 && line[24] != '*')
            entries << line.mid(24).trimmed();
    return entries;
}

} // namespace

class WatchingTest : public QObject {
    Q_OBJECT

private slots:
    // The remembered rules are removed before each test, so none leak from one test into the next.
    // Within one test, they do carry over from one window to the next.
    void init() { rememberedSettings().remove("watchRules"); }
    void shouldKeepTheRulesWrittenInTheDialogForTheNextStart();
    void shouldKeepTheDialogWhileALineIsWrong();
    void shouldUseAFilesRulesForOneRunOrSayWhyNot();
    void shouldRecordAnAlertAfterTheLineThatCausedIt();
    void shouldPaintWhatTheRulesMatched_data();
    void shouldPaintWhatTheRulesMatched();
    void shouldPaintNothingOfARuleSwitchedOffOrGone();
    void shouldMeetChangedRulesInLinesStillArriving();
    void shouldPaintTheRightLinesAfterClearing_data();
    void shouldPaintTheRightLinesAfterClearing();
    void shouldSaveAndRecordAHiddenLine();
};

// The comment line is kept but is not a rule, so three lines give two rules. The quoted pattern is
// stored without its quotes.
void WatchingTest::shouldKeepTheRulesWrittenInTheDialogForTheNextStart()
{
    const QString text = QStringLiteral("# pravidla sledování\n/chyba|error/i   barva červená\n"
                                        "\"PŘEHŘÁTÍ\"  značka \"přehřátí\"\n");
    {
        Window shown;
        writeRules(shown.openRules(), text);
        QCOMPARE(shown.rules().size(), 2);
    }
    Window again;
    // A new window reads the rules the first window remembered.
    QCOMPARE(again.rules().size(), 2);
    QCOMPARE(again.rules().at(1).pattern, "PŘEHŘÁTÍ");
    // The text comes back as written, its comment too.
    QCOMPARE(control<QPlainTextEdit>(*again.openRules(), "watchRulesText")->toPlainText(), text);
}

void WatchingTest::shouldKeepTheDialogWhileALineIsWrong()
{
    Window shown;
    QDialog *dialog = shown.openRules();
    writeRules(dialog, "/WARN/ řádek žlutá\n/panic/ blikat\n");
    QVERIFY(dialog->isVisible());
    const QString said = control<QLabel>(*dialog, "watchRulesRefusal")->text();
    QVERIFY2(said.startsWith("Řádek 2: ") && said.contains("blikat"), qPrintable(said));
    // The cursor is put on the refused line. Block 1 is the second line, counted from 0.
    QCOMPARE(control<QPlainTextEdit>(*dialog, "watchRulesText")->textCursor().blockNumber(), 1);
    // Even the valid first line is not taken while another line is refused.
    QVERIFY(shown.rules().isEmpty()); // nothing taken
}

void WatchingTest::shouldUseAFilesRulesForOneRunOrSayWhyNot()
{
    QTemporaryDir directory;
    const QString good = directory.filePath("dobra.txt");
    const QString wrong = directory.filePath("spatna.txt");
    for (const auto &[path, text] : {std::pair{good, QByteArray("/^DEBUG/ skrýt\n")},
             std::pair{wrong, QByteArray("\"A\" zvuk\n\"B\" barva duhová\n")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    {
        Window shown;
        // An empty string means the file's rules were taken. Any other result is a reason, given
        // with the path and the line number.
        QCOMPARE(shown.window.useWatchRules(good), QString());
        QCOMPARE(shown.rules().size(), 1);
        const QString refusal = shown.window.useWatchRules(wrong);
        QVERIFY2(refusal.startsWith(wrong + ", řádek 2: ") && refusal.contains("duhová"),
            qPrintable(refusal));
        QCOMPARE(shown.rules().size(), 1); // the good ones stay
        // A missing file is refused with a reason of its own.
        QVERIFY(shown.window.useWatchRules(directory.filePath("chybi.txt")).contains("neexistuje"));
    }
    Window again;
    // Rules taken from a file are not remembered, unlike rules written in the dialog.
    QVERIFY(again.rules().isEmpty()); // for that run only
}

void WatchingTest::shouldRecordAnAlertAfterTheLineThatCausedIt()
{
    QTemporaryDir directory;
    const QString record = directory.filePath("zaznam.txt");
    Window shown;
    writeRules(shown.openRules(), "\"PŘEHŘÁTÍ\" značka \"přehřátí\"\n");
    // The rule's note is recorded among the lines that arrive.
    shown.window.startRecording(record);
    // PŘEHŘÁTÍ in Windows-1250, in two pieces.
    shown.line.arrive("teplota 20\rP\xD8"
                      "EH",
        QDateTime::currentMSecsSinceEpoch());
    shown.line.arrive("\xD8\xC1T\xCD motoru\r", QDateTime::currentMSecsSinceEpoch());
    // A single timer run moves both pieces into the box and the recording.
    QVERIFY(QMetaObject::invokeMethod(&shown.window, "Timer1_Timer"));
    // Once the first recording has ended, its file can be read complete.
    shown.window.startRecording(directory.filePath("jiny.txt")); // ends the first
    // Received lines are entered with "< ", and a note with "# " after the line that caused it.
    // The note's text is written in the code page.
    QCOMPARE(entriesOf(record),
        (QByteArrayList{"< teplota 20",
            "< P\xD8"
            "EH\xD8\xC1T\xCD motoru",
            "# zna\xE8ka: p\xF8"
            "eh\xF8\xE1t\xED"}));
}

void WatchingTest::shouldPaintWhatTheRulesMatched_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QByteArray>("arrived");
    QTest::addColumn<int>("position");
    QTest::addColumn<quint32>("foreground");
    QTest::addColumn<quint32>("background");
    QTest::addColumn<int>("runFrom");
    QTest::addColumn<int>("runTo");

    const QString colour = "/chyba/ barva červená\n";
    // On these positions each line break counts as one character: "ok" and its break take 0 to 2,
    // and "chyba" takes 6 to 11.
    const QByteArray lines = "ok\rna chyba zde\r";
    // Each row gives the colours the accessible text reports at position, and the run around it
    // that shares them.
    QTest::newRow("the matched text") << colour << lines << 6 << red << 0u << 6 << 11;
    // The plain run before "chyba" starts at 3, where the line starts, so it is cut at the match
    // and not at the line before.
    QTest::newRow("before it on its line") << colour << lines << 4 << 0u << 0u << 3 << 6;
    // The plain run after the match reaches 16, so it includes the line's break at 15.
    QTest::newRow("after it on its line") << colour << lines << 12 << 0u << 0u << 11 << 16;
    QTest::newRow("a line it did not match") << colour << lines << 1 << 0u << 0u << 0 << 3;
    QTest::newRow("each match") << "/a/ barva červená\n"
                                << QByteArray("xaxa\r") << 3 << red << 0u << 3 << 4;
    // A line colour covers the line's break too: "WARN: 5" and its break take 0 to 8.
    QTest::newRow("a line's background, with its break")
        << "/^WARN/ řádek žlutá\n"
        << QByteArray("WARN: 5\rok\r") << 2 << 0u << yellow << 0 << 8;
    QTest::newRow("the next line plain") << "/^WARN/ řádek žlutá\n"
                                         << QByteArray("WARN: 5\rok\r") << 9 << 0u << 0u << 8 << 11;
    // The character '5' gets blue from one rule on the yellow background of another.
    QTest::newRow("colour on a background")
        << "/^WARN/ řádek žlutá\n/5/ barva modrá\n"
        << QByteArray("WARN: 5\r") << 6 << blue << yellow << 6 << 7;
    // "b" is matched by both rules, and the later rule's blue wins.
    QTest::newRow("a later rule over an earlier")
        << "/ab/ barva červená\n/b/ barva modrá\n"
        << QByteArray("abc\r") << 1 << blue << 0u << 1 << 2;
    // PŘEHŘÁTÍ in Windows-1250: a character a byte.
    QTest::newRow("a text in the code page") << "\"PŘEHŘÁTÍ\" barva červená\n"
                                             << QByteArray("x P\xD8"
                                                           "EH\xD8\xC1T\xCD!\r")
                                             << 2 << red << 0u << 2 << 10;
}

// The text itself stays as it arrived.
void WatchingTest::shouldPaintWhatTheRulesMatched()
{
    QFETCH(QString, rules);
    QFETCH(QByteArray, arrived);
    QFETCH(int, position);
    QFETCH(quint32, foreground);
    QFETCH(quint32, background);
    QFETCH(int, runFrom);
    QFETCH(int, runTo);
    Window shown;
    writeRules(shown.openRules(), rules);
    shown.arrive(arrived);
    // The bytes the box keeps stay as they arrived, whatever is painted.
    QCOMPARE(shown.receiveBox()->received().bytes(0, arrived.size()), arrived);
    QCOMPARE(shown.paintedAt(position),
        std::tuple(shown.painted(foreground, background), runFrom, runTo));
}

void WatchingTest::shouldPaintNothingOfARuleSwitchedOffOrGone()
{
    Window shown;
    writeRules(shown.openRules(), "/(a|a)+$/ barva červená\n/^W/ řádek žlutá\n");
    shown.arrive("aaa\rW\r");
    // Position 1 lies in "aaa", which rule 0 painted red. Position 4 is the W of the second line.
    QCOMPARE(std::get<0>(shown.paintedAt(1)), shown.painted(red));
    // The engine gives up on the first rule: its colour goes.
    shown.arrive(QByteArray(5000, 'a') + "b\r");
    // Once the engine gives up on rule 0, its colour is gone from lines that were painted before,
    // too.
    QCOMPARE(std::get<0>(shown.paintedAt(1)), QString());
    QCOMPARE(std::get<0>(shown.paintedAt(4)), shown.painted(0, yellow));
    writeRules(shown.openRules(), "/^X/ řádek žlutá\n");
    // A rule that is no longer in the set paints nothing, on old lines either.
    QCOMPARE(std::get<0>(shown.paintedAt(4)), QString());
}

// A line is matched when its end arrives, against the rules then.
void WatchingTest::shouldMeetChangedRulesInLinesStillArriving()
{
    Window shown;
    writeRules(shown.openRules(), "/A/ barva červená\n");
    // "A B" is ended under the first rules. "A " is still open when the rules change.
    shown.arrive("A B\rA ");
    writeRules(shown.openRules(), "/A/ barva červená\n/B/ barva modrá\n");
    shown.arrive("B\r");
    QCOMPARE(shown.paintedAt(0), std::tuple(shown.painted(red), 0, 1));
    // The first line's B was matched before the blue rule existed. Its run, 1 to 4, covers the
    // space, the B and the break.
    QCOMPARE(shown.paintedAt(2), std::tuple(QString(), 1, 4)); // before the rule came
    QCOMPARE(shown.paintedAt(4), std::tuple(shown.painted(red), 4, 5));
    // The second line starts at 4 and is matched under both rules.
    QCOMPARE(shown.paintedAt(6), std::tuple(shown.painted(blue), 6, 7));
}

// Bytes that arrived but were not yet in the box when it was cleared go
// in after it.
void WatchingTest::shouldPaintTheRightLinesAfterClearing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("clear the receive box") << "Command7";
    QTest::newRow("clear both") << "Command2";
}

void WatchingTest::shouldPaintTheRightLinesAfterClearing()
{
    QFETCH(QString, button);
    Window shown;
    writeRules(shown.openRules(), "/X/ řádek žlutá\n");
    shown.arrive("a\rbX\r");
    // The "c" reaches the line but not the box, because no timer run follows it.
    shown.line.arrive("c", QDateTime::currentMSecsSinceEpoch());
    control<QPushButton>(shown.window, qPrintable(button))->click();
    shown.arrive("X\rd\rX\r");
    // The "c" that was waiting comes in after the clearing, joining the next "X" into the line
    // "cX". Line ends are shown as CR LF.
    QCOMPARE(shown.receiveBox()->text(), "cX\r\nd\r\nX\r\n");
    // Position 0 is in the first line after clearing, so the painting follows the new content of
    // the box and not the lines that were cleared.
    QCOMPARE(shown.paintedAt(0), std::tuple(shown.painted(0, yellow), 0, 3));
    QCOMPARE(shown.paintedAt(3), std::tuple(QString(), 3, 5));
    QCOMPARE(shown.paintedAt(5), std::tuple(shown.painted(0, yellow), 5, 7));
}

// A hidden line is only not shown.
void WatchingTest::shouldSaveAndRecordAHiddenLine()
{
    QTemporaryDir directory;
    // The box is saved to DATA.TXT in the working directory, so the test moves that directory into
    // the temporary one.
    ScopedWorkingDirectory workingDirectory(directory.path());
    const QString record = directory.filePath("zaznam.txt");
    Window shown;
    writeRules(shown.openRules(), "/^DEBUG/ skrýt\n");
    shown.window.startRecording(record);
    shown.arrive("ok\rDEBUG 1\rend\r");
    // Position 3 is the start of "DEBUG 1". "ok" starts at 0 and "end" at 11.
    QVERIFY(shown.receiveBox()->hides(3));
    QVERIFY(!shown.receiveBox()->hides(0) && !shown.receiveBox()->hides(11));
    shown.window.startRecording(directory.filePath("jiny.txt")); // ends the first
    // The hidden line is still recorded.
    QCOMPARE(entriesOf(record), (QByteArrayList{"< ok", "< DEBUG 1", "< end"}));
    saveRecord(shown.window);
    QFile saved(directory.filePath("DATA.TXT"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The hidden line is also still saved.
    QVERIFY2(saved.readAll().contains("ok\r\nDEBUG 1\r\nend"), "the hidden line in DATA.TXT");
    // With no rules left, the line is shown again.
    writeRules(shown.openRules(), "");
    QVERIFY(!shown.receiveBox()->hides(3));
}

QTEST_MAIN(WatchingTest)
#include "tst_watching.moc"
