// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A script run in the window on the fake line: started from the send box's
// menu, shown in the status line, stopped by Escape, "Zastavit skript" or
// "ZAVŘÍT COM", followed by the DTR and RTS boxes, and noted in a
// recording.
#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "text/Windows1250.h"
#include "terminal/SendBox.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The window on the fake line with its port open, and a script file.
struct Window {
    // The dialog is built from the member directory's path, so it answers the script's "Spustit
    // skript…" menu item with this file. The directory is declared before the dialog and is built
    // first.
    explicit Window(const QByteArray &script)
        : dialog(directory.filePath("skript.txt"))
    {
        // The script is written before the window opens, so the file is already in place whenever
        // a test triggers the menu item.
        QFile file(directory.filePath("skript.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(script);
        window.show();
        // Escape in the tests goes to the active window, so the window must be active first. On
        // failure, QVERIFY returns from the constructor and leaves the port closed.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Opens the port. The status it leaves is kept so tests can check that a refused or
        // finished script restores it, for example "COM1:9600,N,8,1 : OTEVŘEN".
        control<QPushButton>(window, "Command8")->click();
        opened = status();
    }

    // Searches the send box's actions by their exact text. When none matches, it fails the test
    // and returns a spare action owned by the window. The caller can then still call trigger() or
    // isEnabled() without a null pointer.
    QAction *item(const QString &text)
    {
        for (QAction *action : control<QWidget>(window, "Text4")->actions())
            if (action->text() == text)
                return action;
        QTest::qFail(qPrintable("no item " + text), __FILE__, __LINE__);
        return new QAction(&window);
    }
    QString status() { return control<StatusLine>(window, "Text2")->text(); }
    QString received() { return control<ReceiveView>(window, "Text5")->text(); }
    // The status line once the event loop has caught up with the steps.
    QString settledStatus()
    {
        // The status line is updated by queued events, so it is read only after they run.
        QCoreApplication::processEvents();
        return status();
    }

    // The declaration order matters: directory before dialog, and line before window, because each
    // later member is built from an earlier one.
    QTemporaryDir directory;
    AnsweredFileDialog dialog;
    RecordedMessages messages;
    FakeSerialLine line;
    Terminal window{line};
    QString opened;
};

const QByteArray logIn = "dtr on\n"
                         "send \"\\r\"\n"
                         "expect \"login:\"\n"
                         "rts on\n"
                         "send \"root\\r\"\n"
                         "wait 10s\n";

} // namespace

class ScriptingTest : public QObject {
    Q_OBJECT

private slots:
    void shouldRunAScriptFromTheMenuSayingWhatItWaitsFor();
    void shouldStopTheScriptSayingWhere_data();
    void shouldStopTheScriptSayingWhere();
    void shouldRefuseAScriptWholeInAMessageBox();
    void shouldRefuseAScriptFileThatIsAPipe();
    void shouldSayHowAScriptFailed_data();
    void shouldSayHowAScriptFailed();
    void shouldStopASendAndAScriptWithOneEscape();
    void shouldNoteEachStepInTheRecording();
};

void ScriptingTest::shouldRunAScriptFromTheMenuSayingWhatItWaitsFor()
{
    Window shown(logIn);
    QCOMPARE(shown.opened, "COM1:9600,N,8,1 : OTEVŘEN");
    // Cleared so that only bytes sent by the script are compared.
    shown.line.sent.clear();
    shown.item("Spustit skript…")->trigger();
    QCOMPARE(shown.line.sent, QList<QByteArray>{"\r"});
    QVERIFY(control<QCheckBox>(shown.window, "Check1")->isChecked());
    QCOMPARE(shown.settledStatus(),
        "COM1:9600,N,8,1 : SKRIPT – řádek 3 – čeká na „login:“ (nejvýš 10 s)");
    QVERIFY(shown.item("Zastavit skript")->isEnabled());

    shown.line.arrive("\r\nlogin: ", 0); // heard at once, not at the next poll
    QCOMPARE(shown.line.sent, (QList<QByteArray>{"\r", "root\r"}));
    QVERIFY(control<QCheckBox>(shown.window, "Check2")->isChecked());
    QCOMPARE(shown.settledStatus(), "COM1:9600,N,8,1 : SKRIPT – řádek 6 – čeká 10 s");
    // The receive box still gets every byte at its poll.
    QTRY_COMPARE(shown.received(), "\r\nlogin: ");
}

void ScriptingTest::shouldStopTheScriptSayingWhere_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("portState"); // under the message

    QTest::newRow("Escape") << "Escape"
                            << "COM1:9600,N,8,1 : OTEVŘEN";
    QTest::newRow("menu") << "Zastavit skript"
                          << "COM1:9600,N,8,1 : OTEVŘEN";
    QTest::newRow("closing the port") << "Command9"
                                      << "COM1:9600,N,8,1 : ZAVŘEN";
}

void ScriptingTest::shouldStopTheScriptSayingWhere()
{
    QFETCH(QString, how);
    QFETCH(QString, portState);

    Window shown(logIn);
    shown.item("Spustit skript…")->trigger();
    if (how == u"Escape")
        QTest::keyClick(&shown.window, Qt::Key_Escape);
    else if (how == u"Command9")
        control<QPushButton>(shown.window, "Command9")->click();
    else
        shown.item(how)->trigger();
    QCOMPARE(shown.settledStatus(), "COM1:9600,N,8,1 : SKRIPT ZASTAVEN na řádku 3");
    QCOMPARE(control<StatusLine>(shown.window, "Text2")->portState(), portState);
    QVERIFY(!shown.item("Zastavit skript")->isEnabled());
    shown.line.sent.clear();
    // After the stop, the prompt the script waited for arrives, yet "root\r" is never sent.
    shown.line.arrive("login: ", 0);
    QVERIFY(shown.line.sent.isEmpty()); // nothing more goes out
}

void ScriptingTest::shouldRefuseAScriptWholeInAMessageBox()
{
    Window shown("send \"a\"\nwiat 2\n");
    shown.line.sent.clear();
    shown.item("Spustit skript…")->trigger();
    QCOMPARE(shown.messages.texts.size(), 1);
    QVERIFY2(shown.messages.texts.first().contains("řádek 2: neznámý příkaz „wiat“"),
        qPrintable(shown.messages.texts.first()));
    QVERIFY(shown.line.sent.isEmpty());
    QCOMPARE(shown.settledStatus(), shown.opened);
}

// A pipe chosen in the dialog would wait for a writer for ever.
void ScriptingTest::shouldRefuseAScriptFileThatIsAPipe()
{
    // The empty script file is only there to be swapped for a pipe at the same path, which the
    // dialog still answers with.
    Window shown("");
    const QString path = shown.directory.filePath("skript.txt");
    QVERIFY(QFile::remove(path));
    // mkfifo returns 0 on success. Mode 0600 lets only the owner read or write the pipe.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    shown.line.sent.clear();
    shown.item("Spustit skript…")->trigger();
    QCOMPARE(shown.messages.texts.size(), 1);
    QVERIFY2(shown.messages.texts.first().contains("nelze číst: není to obyčejný soubor"),
        qPrintable(shown.messages.texts.first()));
    QVERIFY(shown.line.sent.isEmpty());
    QCOMPARE(shown.settledStatus(), shown.opened);
}

void ScriptingTest::shouldSayHowAScriptFailed_data()
{
    QTest::addColumn<QByteArray>("expect");
    QTest::addColumn<QByteArray>("arrived");
    QTest::addColumn<QString>("status");

    QTest::newRow("out of time") << QByteArray("/OK\\r/") << QByteArray("OK\n")
                                 << "COM1:9600,N,8,1 : SKRIPT SELHAL na řádku 2 – /OK\\r/ nepřišlo "
                                    "do 50 ms";
    // Each "a" can be taken by either equal branch. Because "$" cannot match after the first "b",
    // which two line feeds follow, a failing match may retry about 2^40 ways before the second run
    // of a's. The program reports this as too costly.
    QTest::newRow("a pattern too costly")
        << QByteArray("/(a|a)+b$/") << QByteArray(40, 'a') + "b\n\n" + QByteArray(40, 'a') + "b"
        << "COM1:9600,N,8,1 : SKRIPT SELHAL na řádku 2 – /(a|a)+b$/: vzor je pro tento text "
           "příliš náročný";
}

void ScriptingTest::shouldSayHowAScriptFailed()
{
    QFETCH(QByteArray, expect);
    QFETCH(QByteArray, arrived);
    QFETCH(QString, status);

    Window shown("send \"x\"\nexpect " + expect + " timeout 50ms\n");
    shown.item("Spustit skript…")->trigger();
    shown.line.arrive(arrived, 0);
    // The 2000 ms leaves time beyond the 50 ms timeout for the costly pattern to be given up.
    QTRY_COMPARE_WITH_TIMEOUT(shown.status(), status, 2000);
}

void ScriptingTest::shouldNoteEachStepInTheRecording()
{
    Window shown("send \"AT\\r\"\nmark \"začátek\"\nexpect \"OK\"\n");
    const QString record = shown.directory.filePath("zaznam.txt");
    // Recording starts before the script, so its opening "# skript" entry and every step land in
    // the file.
    shown.window.startRecording(record);
    shown.item("Spustit skript…")->trigger();
    shown.line.arrive("OK\r", 0);
    // When the script ends, the status falls back to the port's own state.
    QCOMPARE(shown.settledStatus(), shown.opened); // ran to its end
    QTRY_COMPARE(shown.received(), "OK\r\n");
    control<QPushButton>(shown.window, "Command9")->click();
    shown.window.startRecording(shown.directory.filePath("jiny.txt")); // ends the first

    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList entries;
    // The recording is read in Windows-1250. The first 24 bytes of each line are skipped (the
    // second file calls them the lines' times), and the byte before each LF is dropped.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.size() > 24)
            entries << Windows1250::decode(line.mid(24).chopped(1));
    const QStringList expected{"# skript " + shown.directory.filePath("skript.txt"),
        "# skript, řádek 1: send \"AT\\r\"", "> AT\r", "# skript, řádek 2: mark \"začátek\"",
        "# značka: začátek", "# skript, řádek 3: expect \"OK\"",
        "< OK", // heard by the script at once, taken by the receive box at its poll
        "# skript doběhl"};
    // Each search starts where the previous entry was found. The expected entries must therefore
    // appear in this order, though other entries may lie between them.
    qsizetype at = 0;
    for (const QString &entry : expected) {
        at = entries.indexOf(entry, at);
        QVERIFY2(at >= 0, qPrintable(entry + " not in order in:\n" + entries.join(u'\n')));
    }
}

// The macro needs only the class declaration, so the slot defined after it still runs.
QTEST_MAIN(ScriptingTest)
// A paced send and a script under way at once: one Escape stops both.
void ScriptingTest::shouldStopASendAndAScriptWithOneEscape()
{
    // With 50 ms per character, the ten characters "abcdefghij" would take about half a second to
    // send.
    rememberedSettings().setValue(QStringLiteral("characterDelay"), 50);
    Window shown(logIn);
    shown.item("Spustit skript…")->trigger();
    control<SendBox>(shown.window, "Text4")->setPlainText("abcdefghij");
    control<QPushButton>(shown.window, "Command4")->click();
    // Waits until both the script and the paced send are under way before Escape.
    QTRY_VERIFY(shown.line.sent.size() >= 2); // the script's CR and the send's first byte
    QTest::keyClick(&shown.window, Qt::Key_Escape);
    QVERIFY(!shown.item("Zastavit skript")->isEnabled());
    const qsizetype sentBefore = shown.line.sent.size();
    QTest::qWait(200); // the pace would have sent four more characters
    shown.line.arrive("login: ", 0);
    // The count is unchanged: the pace sent no more characters, and the stopped script did not
    // answer "login: " with "root\r".
    QCOMPARE(shown.line.sent.size(), sentBefore);
    rememberedSettings().remove(QStringLiteral("characterDelay"));
}

#include "tst_scripting.moc"
