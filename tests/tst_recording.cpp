// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/Arrivals.h"
#include "receive/HexView.h"
#include "receive/ReceiveView.h"
#include "text/Windows1250.h"
#include "terminal/Recording.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"
#include "widgets/MessageBox.h"
#include "widgets/Remembered.h"

#include <QAccessible>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

QAction *menuItem(QWidget *widget, const QString &text)
{
    for (QAction *action : widget->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// The entries of a recording without their times.
QByteArrayList withoutTimes(const QByteArray &recording)
{
    QByteArrayList entries;
    for (const QByteArray &line : recording.split('\n'))
        if (!line.isEmpty())
            entries << line.mid(24);
    return entries;
}

} // namespace

class RecordingTest : public QObject {
    Q_OBJECT

private slots:
    void shouldRecordWhatGoesOnFromTheMenuUntilStopped();
    void shouldSayWhenTheRecordingStops();
    void shouldShowArrivalTimesBesideBothViews();
    void shouldNoteASendsStartAndEndNotItsCounts();
    void shouldNoteWhatTheStatusLineSaysAndWhatGoesOnWithoutTheWindow();
    void shouldRecordALineFeedOnlyDeviceAsTheBoxReadsIt();
    void shouldRecordOnlyWhatWentOut_data();
    void shouldRecordOnlyWhatWentOut();

private:
    QTemporaryDir folder;
};

// "Průběžný záznam…" offers a file named by the time in the working folder;
// the status line, sends and received lines go into it until the same item
// stops it; meanwhile the status line's tooltip names the file and its size.
void RecordingTest::shouldRecordWhatGoesOnFromTheMenuUntilStopped()
{
    ScopedWorkingDirectory working(folder.path());
    const QString path = folder.filePath("log.txt");
    AnsweredFileDialog dialog(path);
    FakeSerialLine line;
    Terminal window(line);
    auto *status = control<QLineEdit>(window, "Text2");
    QAction *recording = menuItem(status, QStringLiteral("Průběžný záznam…"));
    QVERIFY(
        recording && recording == menuItem(control<QWidget>(window, "Text5"), recording->text()));
    recording->trigger();
    QVERIFY(recording->isChecked());
    QVERIFY2(dialog.offered.startsWith(
                 folder.filePath("zaznam-" + QDate::currentDate().toString("yyyy-MM-dd-")))
            && dialog.offered.endsWith(".txt"),
        qPrintable(dialog.offered));

    control<QLineEdit>(window, "Text1")->setText("COM7:9600");
    control<QPushButton>(window, "Command8")->click();
    control<QPlainTextEdit>(window, "Text4")->setPlainText("AT\nATI");
    control<QPushButton>(window, "Command4")->click();
    line.arrive("OK\r\n\x1B[0m\r\n", QDateTime::currentMSecsSinceEpoch());
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    QTRY_VERIFY(status->toolTip().contains(path));
    QVERIFY2(status->toolTip().contains(" B)"), qPrintable(status->toolTip()));

    recording->trigger();
    QVERIFY(!recording->isChecked());
    QCOMPARE(status->toolTip(), status->text());
    line.arrive("late\r", 0);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    QCOMPARE(withoutTimes(contents(path)),
        (QByteArrayList{"* COM7:9600 : OTEV\xD8"
                        "EN\r",
            "> AT\r", "> ATI\r", "< OK\r", "< \x1B[0m\r"}));
}

// A file that can no longer grow stops the recording; the status line and
// a message box say so, and the box goes on receiving.
void RecordingTest::shouldSayWhenTheRecordingStops()
{
    RecordedMessages messages;
    FakeSerialLine line;
    Terminal window(line);
    const QString path = folder.filePath("full.txt");
    window.startRecording(path);
    FileSizeLimit limit;
    limit.set(50);
    line.arrive(QByteArray(100, 'x') + "\r\n", 0);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    QTRY_COMPARE_WITH_TIMEOUT(messages.texts.size(), 1, 3000);
    limit.restore();
    QVERIFY2(messages.texts[0].contains(path) && messages.texts[0].contains("50 B"),
        qPrintable(messages.texts[0]));
    QVERIFY(control<QLineEdit>(window, "Text2")
                ->text()
                .endsWith(QStringLiteral(" – průběžný záznam zastaven: soubor je příliš velký")));
    line.arrive("more\r\n", 0);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    QVERIFY(control<ReceiveView>(window, "Text5")->text().endsWith("more\r\n"));
}

// "Časové značky" puts the arrival times beside both views, remembered; the
// text itself stays as it was, and screen readers get the time as the row's
// attribute.
void RecordingTest::shouldShowArrivalTimesBesideBothViews()
{
    FakeSerialLine line;
    const qint64 at = QDateTime(QDate(2026, 12, 13), QTime(5, 17, 46, 123)).toMSecsSinceEpoch();
    {
        Terminal window(line);
        window.show();
        auto *text = control<ReceiveView>(window, "Text5");
        auto *hex = qobject_cast<HexView *>(control<QWidget>(window, "HexView"));
        QVERIFY(hex);
        QAction *times = menuItem(text, QStringLiteral("Časové značky"));
        QVERIFY(times && !times->isChecked());
        const int textLeft = text->viewport()->geometry().left();
        const int hexLeft = hex->viewport()->geometry().left();
        line.arrive("AT\r", at);
        QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
        times->setChecked(true);
        QVERIFY(text->showsArrivalTimes() && hex->showsArrivalTimes());
        QVERIFY(text->viewport()->geometry().left() > textLeft + 40);
        QVERIFY(hex->viewport()->geometry().left() > hexLeft + 40);
        QCOMPARE(hex->arrivalTimeAt(0), QStringLiteral("05:17:46.123"));
        QCOMPARE(text->arrivalTimeAt(0), QStringLiteral("05:17:46.123"));
        text->selectAll();
        QCOMPARE(text->selectedText(), QStringLiteral("AT\n"));
        QAccessibleTextInterface *accessible
            = QAccessible::queryAccessibleInterface(text)->textInterface();
        int start = -1, end = -1;
        QCOMPARE(
            accessible->attributes(1, &start, &end), QStringLiteral("arrival-time:05:17:46.123;"));
        QCOMPARE(std::pair(start, end), std::pair(0, 3));
    }
    Terminal again(line);
    auto *text = control<ReceiveView>(again, "Text5");
    QVERIFY(text->showsArrivalTimes());
    menuItem(text, QStringLiteral("Časové značky"))->setChecked(false);
    QVERIFY(!text->showsArrivalTimes());
}

// A paced send's count goes down ten times a second in the status line;
// the recording notes only that the send started and that it ended.
void RecordingTest::shouldNoteASendsStartAndEndNotItsCounts()
{
    const QString path = folder.filePath("send.txt");
    FakeSerialLine line;
    Terminal window(line);
    auto *status = control<QLineEdit>(window, "Text2");
    control<QLineEdit>(window, "Text1")->setText("COM7:9600");
    control<QPushButton>(window, "Command8")->click();
    window.startRecording(path);
    for (QAction *action : control<QWidget>(window, "Text4")->actions())
        if (action->menu() && action->text() == QStringLiteral("Prodleva mezi znaky"))
            for (QAction *delay : action->menu()->actions())
                if (delay->text() == QStringLiteral("2 ms"))
                    delay->trigger();
    control<QPlainTextEdit>(window, "Text4")->setPlainText(QString(100, u'z'));
    control<QPushButton>(window, "Command4")->click();
    int ticks = 0;
    for (; ticks < 150 && status->text() != "COM7:9600 : OTEVŘEN"; ++ticks) {
        QTest::qWait(20);
        QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    }
    QVERIFY2(ticks > 3, "the send was over before it was counted");
    QCOMPARE(status->text(), QStringLiteral("COM7:9600 : OTEVŘEN"));
    window.startRecording(folder.filePath("other.txt")); // the first one ends

    QStringList noted;
    for (const QByteArray &entry : withoutTimes(contents(path)))
        if (entry.startsWith("* "))
            noted << Windows1250::decode(entry.mid(2).chopped(1));
    QCOMPARE(noted.size(), 3);
    QCOMPARE(noted.at(0), QStringLiteral("COM7:9600 : OTEVŘEN"));
    QVERIFY2(noted.at(1).startsWith(QStringLiteral("COM7:9600 : ODESÍLÁ SE – zbývá ")),
        qPrintable(noted.at(1)));
    QCOMPARE(noted.at(2), QStringLiteral("COM7:9600 : OTEVŘEN"));
}

// The recording's controller on its own, with a status line and the
// arrivals: it starts with what the status line says, notes what it says
// next, what is sent and the lines that arrive, and stops with its item.
void RecordingTest::shouldNoteWhatTheStatusLineSaysAndWhatGoesOnWithoutTheWindow()
{
    const QString path = folder.filePath("controller.txt");
    QWidget window;
    auto *status = new StatusLine(&window);
    status->setPortState(QStringLiteral("P : OTEVŘEN"));
    Arrivals arrivals;
    Recording recording(status, arrivals, &window);
    recording.start(path);
    QVERIFY(recording.choice()->isChecked());
    recording.sent("AT");
    arrivals.take("OK\r\n");
    status->showMessage(QStringLiteral("P : BREAK 250 ms"));
    recording.follow();
    QVERIFY2(
        status->toolTip().contains(QDir::toNativeSeparators(path)), qPrintable(status->toolTip()));
    recording.choice()->trigger();
    QVERIFY(!recording.choice()->isChecked());
    QCOMPARE(withoutTimes(contents(path)),
        (QByteArrayList{"* P : OTEV\xD8"
                        "EN\r",
            "> AT\r", "< OK\r", "* P : BREAK 250 ms\r"}));
}

// A device that ends its lines with an LF alone, "Nový řádek i po LF" off
// (the default): its LFs break no line in the recording, as in the box. A
// run without a window records it alike (tst_scriptoverpty).
void RecordingTest::shouldRecordALineFeedOnlyDeviceAsTheBoxReadsIt()
{
    const QString path = folder.filePath("lf.txt");
    FakeSerialLine line;
    Terminal window(line);
    window.startRecording(path);
    line.arrive("eins\nzwei\n", QDateTime::currentMSecsSinceEpoch());
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    window.startRecording(folder.filePath("lf-other.txt")); // the first one ends
    QByteArrayList received;
    for (const QByteArray &entry : withoutTimes(contents(path)))
        if (!entry.startsWith("* "))
            received << entry;
    QCOMPARE(received, QByteArrayList{"< einszwei\r"});
}

void RecordingTest::shouldRecordOnlyWhatWentOut_data()
{
    QTest::addColumn<QString>("sender"); // "box" or "script"
    QTest::addColumn<bool>("portOpen");
    QTest::addColumn<QString>("status"); // once the send is over

    const QString opened = QStringLiteral("COM7:9600 : OTEVŘEN");
    const QString nothingSent = QStringLiteral("COM7:9600 : NEODESLÁNO – port není otevřen");
    QTest::newRow("the send box, the port open") << "box" << true << opened;
    QTest::newRow("the send box, no port open") << "box" << false << nothingSent;
    QTest::newRow("a script's send, the port open") << "script" << true << opened;
    QTest::newRow("a script's send, no port open") << "script" << false << nothingSent;
}

// A closed line drops what it is handed: only what went out is recorded as
// sent, and the status line says when nothing did.
void RecordingTest::shouldRecordOnlyWhatWentOut()
{
    QFETCH(QString, sender);
    QFETCH(bool, portOpen);
    QFETCH(QString, status);

    const QString path = folder.filePath("sent.txt");
    QFile::remove(path);
    const QString script = folder.filePath("send.script");
    QFile scriptFile(script);
    QVERIFY(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write("send \"AT\"\n");
    scriptFile.close();
    AnsweredFileDialog dialog(script);
    rememberedSettings().remove(QStringLiteral("characterDelay")); // unpaced
    FakeSerialLine line;
    Terminal window(line);
    control<QLineEdit>(window, "Text1")->setText("COM7:9600");
    if (portOpen)
        control<QPushButton>(window, "Command8")->click();
    window.startRecording(path);
    if (sender == u"box") {
        control<QPlainTextEdit>(window, "Text4")->setPlainText("AT");
        control<QPushButton>(window, "Command4")->click();
    } else {
        menuItem(control<QWidget>(window, "Text4"), QStringLiteral("Spustit skript…"))->trigger();
    }
    QCOMPARE(line.sent, QList<QByteArray>{"AT"}); // handed to the line either way
    QTRY_COMPARE(control<QLineEdit>(window, "Text2")->text(), status);
    window.startRecording(folder.filePath("sent-other.txt")); // the first one ends
    QCOMPARE(withoutTimes(contents(path)).contains("> AT\r"), portOpen);
}

QTEST_MAIN(RecordingTest)
#include "tst_recording.moc"
