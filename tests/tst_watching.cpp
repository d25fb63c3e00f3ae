// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The watch rules in the window on the fake line: written in their dialog
// from the receive box's menu and remembered for the next start, a wrong
// line refused with the dialog kept, a file's rules in force for one run,
// and each alert in the recording after the line that caused it.
#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/ReceiveView.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"
#include "terminal/Watching.h"
#include "watch/Watcher.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Window : OpenedOnFakeLine {
    QDialog *openRules()
    {
        chooseInReceiveMenu(window, QStringLiteral("Pravidla sledování…"));
        return control<QDialog>(window, "watchRules");
    }
    QList<WatchRule> rules() { return window.findChild<Watching *>()->watcher().rules(); }
};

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
    void init() { rememberedSettings().remove("watchRules"); }
    void shouldKeepTheRulesWrittenInTheDialogForTheNextStart();
    void shouldKeepTheDialogWhileALineIsWrong();
    void shouldUseAFilesRulesForOneRunOrSayWhyNot();
    void shouldRecordAnAlertAfterTheLineThatCausedIt();
};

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
    QCOMPARE(control<QPlainTextEdit>(*dialog, "watchRulesText")->textCursor().blockNumber(), 1);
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
        QCOMPARE(shown.window.useWatchRules(good), QString());
        QCOMPARE(shown.rules().size(), 1);
        const QString refusal = shown.window.useWatchRules(wrong);
        QVERIFY2(refusal.startsWith(wrong + ", řádek 2: ") && refusal.contains("duhová"),
            qPrintable(refusal));
        QCOMPARE(shown.rules().size(), 1); // the good ones stay
        QVERIFY(shown.window.useWatchRules(directory.filePath("chybi.txt")).contains("neexistuje"));
    }
    Window again;
    QVERIFY(again.rules().isEmpty()); // for that run only
}

void WatchingTest::shouldRecordAnAlertAfterTheLineThatCausedIt()
{
    QTemporaryDir directory;
    const QString record = directory.filePath("zaznam.txt");
    Window shown;
    writeRules(shown.openRules(), "\"PŘEHŘÁTÍ\" značka \"přehřátí\"\n");
    shown.window.startRecording(record);
    // PŘEHŘÁTÍ in Windows-1250, in two pieces.
    shown.line.arrive("teplota 20\rP\xD8"
                      "EH",
        QDateTime::currentMSecsSinceEpoch());
    shown.line.arrive("\xD8\xC1T\xCD motoru\r", QDateTime::currentMSecsSinceEpoch());
    QVERIFY(QMetaObject::invokeMethod(&shown.window, "Timer1_Timer"));
    shown.window.startRecording(directory.filePath("jiny.txt")); // ends the first
    QCOMPARE(entriesOf(record),
        (QByteArrayList{"< teplota 20",
            "< P\xD8"
            "EH\xD8\xC1T\xCD motoru",
            "# zna\xE8ka: p\xF8"
            "eh\xF8\xE1t\xED"}));
}

QTEST_MAIN(WatchingTest)
#include "tst_watching.moc"
