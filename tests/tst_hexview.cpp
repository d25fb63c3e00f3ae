// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "receive/HexRows.h"
#include "receive/HexView.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "terminal/Terminal.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray firstBytes(int count)
{
    // Each byte's value equals its offset, so any row's expected dump is easy to work out.
    QByteArray bytes;
    for (int byte = 0; byte < count; ++byte)
        bytes.append(char(byte));
    return bytes;
}

QAction *choiceNamed(Terminal &window, const QString &name)
{
    // Looks for the receive box's action by its shown text and returns null when none matches.
    for (QAction *action : control<ReceiveView>(window, "Text5")->actions())
        if (action->text() == name)
            return action;
    return nullptr;
}

QAction *hexChoice(Terminal &window)
{
    return choiceNamed(window, QStringLiteral("Šestnáctkově"));
}

// The received lines of a recording, each ended by '|'.
QString receivedLinesIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no recording)");
    QString lines;
    // Splitting at '\n' leaves an empty piece after the last entry, which mid() empties and the
    // prefix check then drops.
    for (QByteArray entry : file.readAll().split('\n')) {
        // Skips the 23-character "yyyy-MM-dd HH:mm:ss.zzz" stamp and the blank after it, so a
        // received entry starts with "<".
        entry = entry.mid(24);
        if (entry.endsWith('\r'))
            entry.chop(1);
        // Only entries starting with '<' or '+' are kept, and all other entries are ignored.
        if (entry.startsWith('<') || entry.startsWith('+'))
            lines += QString::fromLatin1(entry) + u'|';
    }
    return lines;
}

} // namespace

class HexViewTest : public QObject {
    Q_OBJECT

private slots:
    void shouldSwitchBackAndForthWithoutLosingAByte();
    void shouldShowEveryByteTheDeviceSent_data();
    void shouldShowEveryByteTheDeviceSent();
    void shouldCopyTheRowsAsShown();
    void shouldReadTheRowsToAScreenReader();
    void shouldMoveByWordsInUtf8AsBytesComeAndAfterAClear();
};

// Bytes that arrive while the dump shows are there when the text shows
// again, in order; the choice is remembered for the next run.
void HexViewTest::shouldSwitchBackAndForthWithoutLosingAByte()
{
    // The fake line outlives the first window, so the second window is built on the same line
    // after the first is gone.
    FakeSerialLine line;
    {
        Terminal window(line);
        window.show();
        auto *box = control<ReceiveView>(window, "Text5");
        auto *hex = qobject_cast<HexView *>(control<QWidget>(window, "HexView"));
        QVERIFY(hex);
        // "AB\r\n", arriving while the text view shows.
        line.received = {65, 66, 13, 10};
        // Calls the window's polling slot by name, so the queued bytes are taken in at once.
        QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
        QVERIFY(hexChoice(window));
        hexChoice(window)->setChecked(true);
        QVERIFY(hex->isVisible() && !box->isVisible());
        // 232 is 0xE8, which the text view later shows as č.
        line.received = {67, 68, 232};
        QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
        // 32 characters cover the offset, two blanks and seven pairs: 10 + 2 + 20.
        QCOMPARE(QAccessible::queryAccessibleInterface(hex)->textInterface()->text(0, 32),
            QStringLiteral("0000000000  41 42 0D 0A 43 44 E8"));
        hexChoice(window)->setChecked(false);
        QVERIFY(box->isVisible() && !hex->isVisible());
        QCOMPARE(box->text(), QStringLiteral("AB\r\nCDč"));
        // Left checked, so the next window should open on the dump.
        hexChoice(window)->setChecked(true);
    }
    Terminal again(line);
    again.show();
    QVERIFY(control<QWidget>(again, "HexView")->isVisible());
    // Unchecked again, so the remembered choice does not carry into later tests.
    hexChoice(again)->setChecked(false);
}

// The dump shows every byte as it came, LF included; the text reads LF by
// the menu's choice from the moment it is made, and what arrived before
// keeps its lines.
void HexViewTest::shouldShowEveryByteTheDeviceSent_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("lineFeedBreaks");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("dump");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("recorded");

    // The dump is compared from the first pair on. The double blank in "0D  0A" is the gap after
    // the eighth pair.
    QTest::newRow("CR LF is one line break")
        << QByteArray("A\r\nB\r\n") << false << QByteArray("C\r\n") << "41 0D 0A 42 0D 0A 43 0D  0A"
        << "A\r\nB\r\nC\r\n"
        << "< A|< B|< C|";
    // Unchosen, a lone LF is dropped from the text and from the recorded lines, but it stays in
    // the dump.
    QTest::newRow("a lone LF breaks no line")
        << QByteArray("A\nB\r") << false << QByteArray("X\nC\r") << "41 0A 42 0D 58 0A 43 0D"
        << "AB\r\nXC\r\n"
        << "< AB|< XC|";
    // The LF choice is made only between the polls, so "A\nB" still joins to AB. In the later
    // bytes, the LF right after B's CR completes that line break rather than adding one, and
    // "\n\r\n" gives an empty line.
    QTest::newRow("a lone LF breaks a line once chosen")
        << QByteArray("A\nB\r") << true << QByteArray("\nC\n\r\nD\r")
        << "41 0A 42 0D 0A 43 0A 0D  0A 44 0D"
        << "AB\r\nC\r\n\r\nD\r\n"
        << "< AB|< C|< |< D|";
    // A CR at the end of one poll and an LF at the start of the next make one break, not two.
    QTest::newRow("a CR LF split between polls")
        << QByteArray("A\r") << true << QByteArray("\nB\n") << "41 0D 0A 42 0A"
        << "A\r\nB\r\n"
        << "< A|< B|";
}

void HexViewTest::shouldShowEveryByteTheDeviceSent()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, lineFeedBreaks);
    QFETCH(QByteArray, after);
    QFETCH(QString, dump);
    QFETCH(QString, text);
    QFETCH(QString, recorded);
    QTemporaryDir folder;
    const QString recording = folder.filePath("recording.txt");
    FakeSerialLine line;
    {
        Terminal window(line);
        window.show();
        auto *box = control<ReceiveView>(window, "Text5");
        auto *hex = control<QWidget>(window, "HexView");
        QAction *lineFeedChoice = choiceNamed(window, QStringLiteral("Nový řádek i po LF"));
        QVERIFY(lineFeedChoice);
        // Unchecked first, whatever an earlier run remembered, so the bytes from before are read
        // without LF breaks.
        lineFeedChoice->setChecked(false);
        window.startRecording(recording);
        line.arrive(before, QDateTime::currentMSecsSinceEpoch());
        QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
        // Changed between the two polls, so only `after` is read by the new choice.
        lineFeedChoice->setChecked(lineFeedBreaks);
        line.arrive(after, QDateTime::currentMSecsSinceEpoch());
        QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
        QCOMPARE(box->text(), text);
        hexChoice(window)->setChecked(true);
        // Column 12 is where the first hex pair starts, so the compared range skips the offset.
        QCOMPARE(QAccessible::queryAccessibleInterface(hex)->textInterface()->text(
                     12, 12 + int(dump.size())),
            dump);
        hexChoice(window)->setChecked(false);
        // Both choices are reset so they do not carry into the next data row or test.
        lineFeedChoice->setChecked(false);
    }
    QCOMPARE(receivedLinesIn(recording), recorded);
}

void HexViewTest::shouldCopyTheRowsAsShown()
{
    ReceivedDocument document;
    HexView hex(document);
    document.append(firstBytes(50));
    // A fixed size makes the rows' places on screen, and so the clicks below, the same on every
    // run.
    hex.resize(513, 153);
    hex.show();
    QTest::keyClick(&hex, Qt::Key_Right);
    QTest::keyClick(&hex, Qt::Key_Down, Qt::ShiftModifier);
    // Right moves the caret to byte 1, and Shift+Down moves it one 16-byte row on to 17, keeping
    // the anchor at 1.
    QCOMPARE(std::pair(hex.anchor(), hex.caret()), std::pair(qsizetype(1), qsizetype(17)));
    QTest::keyClick(&hex, Qt::Key_C, Qt::ControlModifier);
    // Bytes 1 to 17 touch rows 0 and 1, and the copy is those whole rows as the dump shows them,
    // not the raw bytes.
    QCOMPARE(QApplication::clipboard()->text(), HexRows::rows(document.text(), 0, 2, 50));
    QTest::keyClick(&hex, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End puts the caret after the last byte, at 50 rather than 49.
    QCOMPARE(hex.caret(), 50);
    QTest::keyClick(&hex, Qt::Key_Home);
    // Home goes to the start of the caret's row: 50 lies in the row that starts at 48.
    QCOMPARE(hex.caret(), 48);

    // A click on a byte's hex digits or on its character puts the caret there.
    QTest::keyClick(&hex, Qt::Key_Home, Qt::ControlModifier);
    const QRect fifth = hex.characterRect(5);
    QTest::mouseClick(hex.viewport(), Qt::LeftButton, {}, fifth.center());
    QCOMPARE(hex.caret(), 5);
}

void HexViewTest::shouldReadTheRowsToAScreenReader()
{
    ReceivedDocument document;
    HexView hex(document);
    document.append(firstBytes(20));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&hex);
    QVERIFY(accessible && accessible->textInterface());
    QAccessibleTextInterface *text = accessible->textInterface();
    // 20 bytes make 2 rows, each 78 characters plus "\n", so 158 characters in all.
    QCOMPARE(text->characterCount(), 2 * 79);
    QCOMPARE(text->text(0, 158), HexRows::rows(document.text(), 0, 2, 20));
    int start = 0, end = 0;
    QCOMPARE(text->textAtOffset(100, QAccessible::LineBoundary, &start, &end),
        HexRows::row(document.text(), 1, 20) + "\n");
    // Offset 100 falls in the second line, which spans 79 to 158.
    QCOMPARE(std::pair(start, end), std::pair(79, 158));
    // Offset 13 is the second digit of the first pair, so the word there is "00".
    QCOMPARE(text->textAtOffset(13, QAccessible::WordBoundary, &start, &end), QStringLiteral("00"));
    QCOMPARE(
        text->textAfterOffset(13, QAccessible::WordBoundary, &start, &end), QStringLiteral(" "));
    hex.select(17, 17);
    // Byte 17 is the second byte of row 1, whose first digit is at column 12 + 3 of that row, 79
    // characters in.
    QCOMPARE(text->cursorPosition(), 79 + 12 + 3);
    // A selection set by columns maps back to the bytes at those columns, here 2 to 5.
    text->setSelection(0, HexRows::hexColumn(2), HexRows::hexColumn(5));
    QCOMPARE(std::pair(hex.anchor(), hex.caret()), std::pair(qsizetype(2), qsizetype(5)));
}

// Words of several bytes each, read in UTF-8 as they come, past the
// points where the dump keeps its place in them, while hidden and shown,
// and again from nothing after a clear.
void HexViewTest::shouldMoveByWordsInUtf8AsBytesComeAndAfterAClear()
{
    ReceivedDocument document;
    HexView hex(document);
    document.setReading({CodePage::Utf8, false});
    hex.resize(513, 153);
    // č and á take 2 bytes each, and r, k, a and the blank take 1 each, so each word is 8 bytes.
    const QByteArray word = QStringLiteral("čárka ").toUtf8(); // 8 bytes
    document.append(word.repeated(3000)); // hidden meanwhile
    hex.show();
    document.append(word.repeated(3000));
    // Word starts at 0, at 20000 in the bytes added while hidden, and at 40000 in those added
    // after showing. Ctrl+Right goes from one word's start to the next, 8 bytes on.
    for (const qsizetype from : {qsizetype(0), qsizetype(8 * 2500), qsizetype(8 * 5000)}) {
        hex.select(from, from);
        QTest::keyClick(&hex, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(hex.caret(), from + 8);
        QTest::keyClick(&hex, Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(hex.caret(), from);
    }
    // Byte 40003 is the second byte of á. A double click there selects the whole word, 40000 to
    // 40007, without its trailing blank.
    QTest::mouseDClick(
        hex.viewport(), Qt::LeftButton, {}, hex.characterRect(8 * 5000 + 3).center());
    QCOMPARE(std::pair(hex.anchor(), hex.caret()),
        std::pair(qsizetype(8 * 5000), qsizetype(8 * 5000 + 7)));

    document.clear();
    // After the clear, "ab " takes bytes 0 to 2, ř takes 3 and 4, and d takes 5.
    document.append("ab \xC5\x99"
                    "d");
    hex.select(0, 0);
    QTest::keyClick(&hex, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(hex.caret(), 3);
    QTest::keyClick(&hex, Qt::Key_Right, Qt::ControlModifier);
    // From 3, the next stop is the end at 6, so ř and d read as one three-byte word.
    QCOMPARE(hex.caret(), 6);
}

QTEST_MAIN(HexViewTest)
#include "tst_hexview.moc"
