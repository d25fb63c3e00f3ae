// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/HexView.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "terminal/Terminal.h"
#include "widgets/Remembered.h"

#include <QAccessible>
#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// The contrast of two colours as readability guidelines measure it, 1 to 21.
double contrastOf(const QColor &one, const QColor &other)
{
    // Each colour's relative luminance: every channel, from 0 to 1, is made linear, then weighted
    // 0.2126, 0.7152 and 0.0722.
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
            + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one);
    const double b = luminance(other);
    // The lighter over the darker, each plus 0.05: white on black gives (1 + 0.05) / (0 + 0.05) =
    // 21, and a colour against itself gives 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// One log line as a device might send it: a colour sequence, text that reads "připojeno" in UTF-8,
// a reset sequence and CR LF.
const QByteArray espLog = "\x1B[0;32mI (1234) wifi: p\xC5\x99ipojeno\x1B[0m\r\n";

// An item of the receive box's context menu, in a submenu or not.
QAction *receiveBoxItem(Terminal &window, const QString &text)
{
    // Searches the context menu's own items and one level of submenus, since the code pages and
    // options may sit in either.
    for (QAction *action : control<ReceiveView>(window, "Text5")->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            for (QAction *inner : action->menu()->actions())
                if (inner->text() == text)
                    return inner;
    }
    // The failure is recorded, but the function still has to return, so a throwaway action
    // parented to the window lets the caller's next call go through without a null pointer.
    QTest::qFail(qPrintable("no menu item " + text), __FILE__, __LINE__);
    return new QAction(&window);
}

void receive(Terminal &window, FakeSerialLine &line, const QByteArray &bytes)
{
    // The bytes are stamped with time 0 and drained by one poll.
    line.arrive(bytes, 0);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
}

QString receiveBox(Terminal &window)
{
    return control<ReceiveView>(window, "Text5")->text();
}

} // namespace

class ReceiveReadingTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function, so a code page or option remembered by an earlier one never
    // carries into the next.
    void init() { rememberedSettings().clear(); }
    void shouldReadTheBoxInTheChosenCodePage_data();
    void shouldReadTheBoxInTheChosenCodePage();
    void shouldRememberTheReadingInANewWindow();
    void shouldSendAndSaveInTheChosenCodePage_data();
    void shouldSendAndSaveInTheChosenCodePage();
    void shouldShowColoursAndEveryByteWithoutThem();
    void shouldGiveScreenReadersTheTextAsShown();
    void shouldKeepTheSixteenColoursReadable_data();
    void shouldKeepTheSixteenColoursReadable();
    void shouldKeepTheArrivalTimesReadable_data();
    void shouldKeepTheArrivalTimesReadable();
};

void ReceiveReadingTest::shouldReadTheBoxInTheChosenCodePage_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QString>("box");

    QTest::newRow("Windows-1250") << "Windows-1250" << QStringLiteral("ÄŤčź!");
    QTest::newRow("UTF-8") << "UTF-8" << QStringLiteral("č\uFFFD\uFFFD!");
    QTest::newRow("ISO-8859-2") << "ISO-8859-2" << QStringLiteral("Ä\u008Dč\u009F!");
    QTest::newRow("CP852") << "CP852" << QStringLiteral("─ŹŔč!");
}

// The same stored bytes read each way, and the first way again: C4 8D is č
// in UTF-8, E8 in the single-byte pages, 9F in CP852; E8 9F begins a UTF-8
// character that '!' cuts short.
void ReceiveReadingTest::shouldReadTheBoxInTheChosenCodePage()
{
    QFETCH(QString, codePage);
    QFETCH(QString, box);
    FakeSerialLine line;
    Terminal window(line);
    const QByteArray bytes("\xC4\x8D\xE8\x9F!");
    receive(window, line, bytes);
    // Windows-1250 is the reading in place before anything is picked.
    QVERIFY(receiveBoxItem(window, "Windows-1250")->isChecked());
    QCOMPARE(receiveBox(window), QStringLiteral("ÄŤčź!"));
    receiveBoxItem(window, codePage)->trigger();
    QVERIFY(receiveBoxItem(window, codePage)->isChecked());
    // Picking the page already chosen must leave the text as it was.
    QCOMPARE(receiveBox(window), codePage == "Windows-1250" ? QStringLiteral("ÄŤčź!") : box);
    auto *hex = window.findChild<HexView *>("HexView");
    QVERIFY(hex);
    // The stored bytes and the hex view stay the same whatever the text reading, so choosing a
    // page loses nothing that arrived.
    QCOMPARE(hex->received().bytes(0, hex->received().size()), bytes);
    QVERIFY(hex->shownText(0, hex->shownLength()).contains("C4 8D E8 9F 21"));
    // Going back re-reads the same stored bytes into the first reading.
    receiveBoxItem(window, "Windows-1250")->trigger();
    QCOMPARE(receiveBox(window), QStringLiteral("ÄŤčź!"));
}

void ReceiveReadingTest::shouldRememberTheReadingInANewWindow()
{
    FakeSerialLine line;
    {
        Terminal window(line);
        QVERIFY(!receiveBoxItem(window, "Barvy terminálu (ANSI)")->isChecked());
        receiveBoxItem(window, "UTF-8")->trigger();
        receiveBoxItem(window, "Barvy terminálu (ANSI)")->trigger();
    }
    // The first window is gone, so these choices come from what it remembered: UTF-8 in place of
    // Windows-1250, and colours on.
    Terminal window(line);
    QVERIFY(receiveBoxItem(window, "UTF-8")->isChecked());
    QVERIFY(!receiveBoxItem(window, "Windows-1250")->isChecked());
    QVERIFY(receiveBoxItem(window, "Barvy terminálu (ANSI)")->isChecked());
    receive(window, line, espLog);
    // With colours on, the escape sequences leave no characters in the box's text.
    QCOMPARE(receiveBox(window), QStringLiteral("I (1234) wifi: připojeno\r\n"));
}

void ReceiveReadingTest::shouldSendAndSaveInTheChosenCodePage_data()
{
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<QByteArray>("bytes");

    // '€' is not in ISO-8859-2 or CP852.
    QTest::newRow("Windows-1250") << "Windows-1250" << QByteArray("\xE8\x80\r\nA");
    QTest::newRow("UTF-8") << "UTF-8" << QByteArray("\xC4\x8D\xE2\x82\xAC\r\nA");
    QTest::newRow("ISO-8859-2") << "ISO-8859-2" << QByteArray("\xE8?\r\nA");
    QTest::newRow("CP852") << "CP852" << QByteArray("\x9F?\r\nA");
}

// The send button and the save's send box go out in the chosen code page;
// the save's headings stay Windows-1250, and its receive section holds the
// bytes as they came. A recording keeps both as bytes of the line too.
void ReceiveReadingTest::shouldSendAndSaveInTheChosenCodePage()
{
    QFETCH(QString, codePage);
    QFETCH(QByteArray, bytes);
    QTemporaryDir directory;
    // Files written by the save and the recording land in the scratch folder, not where the tests
    // run.
    ScopedWorkingDirectory workingDirectory{directory.path()};
    FakeSerialLine line;
    Terminal window(line);
    // A fixed time of day makes the save's heading predictable as 14:03:59.
    window.timeOfDay = [] { return QTime(14, 3, 59); };
    receiveBoxItem(window, codePage)->trigger();
    control<QPushButton>(window, "Command8")->click();
    window.startRecording("recording.txt");
    receive(window, line, espLog);
    // The typed line break goes out as CR LF, which is why every row's bytes end in "\r\nA".
    control<QPlainTextEdit>(window, "Text4")->setPlainText(QStringLiteral("č€\nA"));
    control<QPushButton>(window, "Command4")->click();
    // All of the send box goes to the line in one write.
    QCOMPARE(line.sent, QList<QByteArray>{bytes});
    saveRecord(window);
    QFile log("DATA.TXT");
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The send section holds the bytes as sent, and the receive section holds espLog untouched,
    // escape sequences included, whatever page is chosen.
    QCOMPARE(log.readAll(),
        "\xC8"
        "AS Z\xC1PISU :14:03:59\r\nZ\xC1PIS TEXT :\r\n"
            + bytes
            + "\r\n\xC8TEN\xCD TEXT :\r\n\x1B[0;32mI (1234) wifi: "
              "p\xC5\x99ipojeno\x1B[0m\r\n\r\n\r\n");
    // Splitting the recording at LF leaves each entry's CR at its end; the first 24 bytes of each
    // entry are cut off, and entries whose byte 24 is '*' are left out.
    const auto linesRecorded = [] {
        QFile recording("recording.txt");
        QByteArrayList lines;
        if (recording.open(QIODevice::ReadOnly))
            for (const QByteArray &entry : recording.readAll().split('\n'))
                if (entry.size() > 24 && entry[24] != '*')
                    lines << entry.mid(24);
        return lines;
    };
    // The received line appears once, marked "< " and keeping its CR, and the sent text as "> "
    // entries split after its CR; the comparison is retried for up to three seconds, as the
    // recording may be written after the click returns.
    QTRY_COMPARE_WITH_TIMEOUT(linesRecorded(),
        (QByteArrayList{
            "< " + espLog.chopped(1), "> " + bytes.first(bytes.indexOf('\r') + 1), "> A\r"}),
        3000);
}

// The green of the log's level shows on the palette's base, and switching
// both options off shows every byte again.
void ReceiveReadingTest::shouldShowColoursAndEveryByteWithoutThem()
{
    FakeSerialLine line;
    Terminal window(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    receiveBoxItem(window, "UTF-8")->trigger();
    receiveBoxItem(window, "Barvy terminálu (ANSI)")->trigger();
    receive(window, line, espLog + "plain\r\n");
    auto *box = control<ReceiveView>(window, "Text5");
    QCOMPARE(box->text(), QStringLiteral("I (1234) wifi: připojeno\r\nplain\r\n"));
    // Counts pixels whose green exceeds both red and blue by more than 60.
    const auto greenPixels = [box] {
        const QImage image = box->viewport()->grab().toImage();
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                green += pixel.green() > pixel.red() + 60 && pixel.green() > pixel.blue() + 60;
            }
        return green;
    };
    // More than 20 such pixels means the log level's green was actually drawn.
    QVERIFY(greenPixels() > 20);
    receiveBoxItem(window, "Barvy terminálu (ANSI)")->trigger();
    receiveBoxItem(window, "Windows-1250")->trigger();
    // With colours off and Windows-1250 read, the escape bytes show and the UTF-8 pair reads as
    // two characters, so every byte is visible.
    QCOMPARE(box->text(),
        QStringLiteral("\x1B[0;32mI (1234) wifi: pĹ\u2122ipojeno\x1B[0m\r\nplain\r\n"));
    QCOMPARE(greenPixels(), 0);
}

// Positions count the characters as shown: the hidden sequence is not
// there, ř is one.
void ReceiveReadingTest::shouldGiveScreenReadersTheTextAsShown()
{
    FakeSerialLine line;
    Terminal window(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    receiveBoxItem(window, "UTF-8")->trigger();
    receiveBoxItem(window, "Barvy terminálu (ANSI)")->trigger();
    // A second line in bold red with a four-byte character and no line break after it.
    receive(window, line, espLog + "\x1B[1;31mE (99) chyba \xF0\x9F\x98\x80!\x1B[0m");
    auto *box = control<ReceiveView>(window, "Text5");
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(box)->textInterface();
    QVERIFY(text);
    // CR LF reads as one "\n" and the escape sequences give nothing; the last character counts two
    // in a QString, so the count is 24 + 1 + 16 = 41.
    const QString shown = QStringLiteral("I (1234) wifi: připojeno\nE (99) chyba 😀!");
    QCOMPARE(text->characterCount(), shown.size());
    QCOMPARE(text->text(0, text->characterCount()), shown);
    int start = 0, end = 0;
    // Offset 17 lies inside "připojeno", which spans 15 to 24 in the shown text.
    QCOMPARE(text->textAtOffset(17, QAccessible::WordBoundary, &start, &end),
        QStringLiteral("připojeno"));
    QCOMPARE(start, 15);
    QCOMPARE(end, 24);
    QCOMPARE(text->textAtOffset(30, QAccessible::LineBoundary, &start, &end),
        QStringLiteral("E (99) chyba 😀!"));
    // The second line starts after the first line's 24 characters and its break.
    QCOMPARE(start, 25);
    // Selects 15 to 24, the word just found, as a screen reader would.
    text->setSelection(0, 15, 24);
    box->copy();
    QCOMPARE(box->selectedText(), QStringLiteral("připojeno"));
    // A hidden sequence goes with the character after it.
    QCOMPARE(
        box->received().bytes(box->anchor(), box->caret()), QByteArray("p\xC5\x99ipojeno\x1B[0m"));
    text->setCursorPosition(shown.size() - 1);
    // With the caret before the last '!', the bytes to the end are that character and the reset
    // sequence hidden after it.
    QCOMPARE(box->received().bytes(box->caret(), box->received().size()), QByteArray("!\x1B[0m"));
}

void ReceiveReadingTest::shouldKeepTheSixteenColoursReadable_data()
{
    QTest::addColumn<QColor>("base");
    // The rows cover light and dark bases, including the extremes white and black.
    QTest::newRow("light") << QColor(Qt::white);
    QTest::newRow("light grey") << QColor(0xF0, 0xF0, 0xF0);
    QTest::newRow("dark") << QColor(0x1E, 0x1E, 0x1E);
    QTest::newRow("black") << QColor(Qt::black);
}

// Each of a terminal's 16 colours stands out from the palette's base as
// ordinary text must (a contrast of 4.5 to 1).
void ReceiveReadingTest::shouldKeepTheSixteenColoursReadable()
{
    QFETCH(QColor, base);
    ReceivedDocument document;
    ReceiveView box(document);
    QPalette palette = box.palette();
    palette.setColor(QPalette::Base, base);
    box.setPalette(palette);
    // CharacterStyle::indexed combined with 0 to 15 asks the view for each of the sixteen indexed
    // colours as it would paint them on this base.
    for (quint32 index = 0; index < 16; ++index) {
        const double contrast = contrastOf(box.colourOf(CharacterStyle::indexed | index), base);
        QVERIFY2(contrast >= 4.5,
            qPrintable(QStringLiteral("colour %1: contrast %2").arg(index).arg(contrast)));
    }
}

// The margin's times stand out from its background as ordinary text must,
// on the default light palette and on a dark one, as drawn.
void ReceiveReadingTest::shouldKeepTheArrivalTimesReadable_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void ReceiveReadingTest::shouldKeepTheArrivalTimesReadable()
{
    QFETCH(bool, dark);
    ReceivedDocument document;
    ReceiveView box(document);
    // The dark palette sets the margin's background and the colours its times may be drawn in.
    if (dark) {
        QPalette palette = box.palette();
        palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        palette.setColor(QPalette::AlternateBase, QColor(0x2D, 0x2D, 0x2D));
        palette.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
        palette.setColor(QPalette::PlaceholderText, QColor(0x6C, 0x6C, 0x6C));
        box.setPalette(palette);
    }
    // The size of the window's receive box.
    box.resize(513, 153);
    // One line stamped now, so the margin has a time to draw.
    document.append("08:15\r", QDateTime::currentMSecsSinceEpoch());
    box.showArrivalTimes(true);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *margin = box.findChild<QWidget *>(QStringLiteral("ArrivalMargin"));
    QVERIFY(margin);
    const QImage drawn = margin->grab().toImage();
    const QColor background = margin->palette().color(QPalette::AlternateBase);
    // Starts at 1, the contrast of the background with itself; the check passes once any pixel of
    // the time's text reaches 4.5 against the margin's background.
    double strongest = 1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            strongest = std::max(strongest, contrastOf(drawn.pixelColor(x, y), background));
    QVERIFY2(strongest >= 4.5, qPrintable(QStringLiteral("contrast %1").arg(strongest)));
}

QTEST_MAIN(ReceiveReadingTest)
#include "tst_receivereading.moc"
