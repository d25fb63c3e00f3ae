// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Fixtures.h"
#include "receive/FindField.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "text/Windows1250.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <tuple>

namespace {

constexpr int margin = 4; // where the view starts its text

// A view of the size of the window's receive box, shown, with its font.
class ShownView {
public:
    // A fixed pixel size makes the widths and line heights computed here match those the view lays
    // out with.
    ShownView()
    {
        QFont font("Arial");
        font.setPixelSize(13);
        view.setFont(font);
        view.resize(513, 153);
        view.show();
    }
    // Measures with kerning and shaping off, so a string's width is the sum of its characters'
    // advances; the checks expect the view to place characters by these widths.
    double width(const QString &text) const
    {
        QFont unshaped = view.font();
        unshaped.setKerning(false);
        unshaped.setStyleStrategy(QFont::PreferNoShaping);
        return QFontMetricsF(unshaped).horizontalAdvance(text);
    }
    // The top of a row in viewport coordinates: with a font height of 16, row 2 starts at 4 + 32 =
    // 36.
    int lineTop(int line) const { return margin + line * QFontMetricsF(view.font()).height(); }
    QWidget *viewport() const { return view.viewport(); }

    // The document is declared first, so it exists before the view is built on it and is destroyed
    // after it.
    ReceivedDocument document;
    ReceiveView view{document};
};

// Decorations as the watch rules give them, and the lines asked for.
class Decorations : public LineDecorations {
public:
    // Records every range asked for, then gives the decorated lines whose start lies in it, so a
    // check can see how much the view asked about.
    QList<Line> linesIn(qsizetype from, qsizetype to) const override
    {
        asked.append({from, to});
        QList<Line> found;
        for (const Line &line : lines)
            if (line.start >= from && line.start < to)
                found.append(line);
        return found;
    }
    // The starts of hidden lines in the half-open range from to to.
    QList<qsizetype> hiddenIn(qsizetype from, qsizetype to) const override
    {
        QList<qsizetype> found;
        for (const qsizetype start : hidden)
            if (start >= from && start < to)
                found.append(start);
        return found;
    }
    QList<Line> lines;
    QList<qsizetype> hidden;
    // Mutable because the const overrides append to it.
    mutable QList<std::pair<qsizetype, qsizetype>> asked;
};

QRgb pixelAt(QWidget *widget, QPoint point)
{
    // Drops the alpha byte so pixels compare as RGB only.
    return widget->grab().toImage().pixel(point) & 0xFFFFFF;
}

} // namespace

class ReceiveViewTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepEveryByteAsText();
    void shouldSelectWithTheMouseAndCopy();
    void shouldSelectAllAndCopyFromTheKeyboard();
    void shouldExtendTheSelectionFromTheKeyboard();
    void shouldShowTheEndOfAVeryLongLine();
    void shouldHitTheRightCharacterFarAlongALongLine();
    void shouldStartAfreshWhenCleared();
    void shouldPageThroughALongText();
    void shouldSelectAWordOnDoubleClickAndALineOnTripleClick();
    void shouldScrollWhileADragIsHeldPastAnEdge();
    void shouldPlaceTabsAtTabStopsAndShowOtherControls_data();
    void shouldPlaceTabsAtTabStopsAndShowOtherControls();
    void shouldPaintInThePaletteColours();
    void shouldMarkALineLeftOfItsText_data();
    void shouldMarkALineLeftOfItsText();
    void shouldPaintALinesBackgroundAcrossTheView();
    void shouldAskOnlyForTheLinesInView();
    void shouldReadToAScreenReaderAsItArrived_data();
    void shouldReadToAScreenReaderAsItArrived();
    void shouldLetAScreenReaderMoveTheCaretAndSelect();
    void shouldLetAMagnifierFindEachCharacter();
    void shouldPlaceCharactersFarAlongALongLine_data();
    void shouldPlaceCharactersFarAlongALongLine();
    void shouldScrollSidewaysPastWhatAnIntHolds();
    void shouldTellOnceWhenTheOverflowFileCannotGrow();
    void shouldFindWhatArrived_data();
    void shouldFindWhatArrived();
    void shouldSearchALargeBoxInSlices();
    void shouldGiveNoRowToAHiddenLine();
    void shouldPassOverHiddenLinesUnlessAsked_data();
    void shouldPassOverHiddenLinesUnlessAsked();
};

void ReceiveViewTest::shouldKeepEveryByteAsText()
{
    ReceivedDocument document;
    ReceiveView view(document);
    QByteArray everyByte;
    // Every byte value but CR, which would end the line: 255 bytes.
    for (int byte = 0; byte < 256; ++byte)
        if (byte != '\r')
            everyByte.append(char(byte));
    // Appended in two pieces so the join between appends is crossed too.
    document.append(everyByte.left(100));
    document.append(everyByte.mid(100) + "\rnext");
    // A lone LF breaks no line unless the box is told it does: it shows as
    // nothing.
    QCOMPARE(view.text(), Windows1250::decode(QByteArray(everyByte).remove(10, 1)) + "\r\nnext");
    // The stored bytes keep the LF and everything else unchanged.
    QCOMPARE(view.received().bytes(0, everyByte.size()), everyByte);
}

void ReceiveViewTest::shouldSelectWithTheMouseAndCopy()
{
    ShownView shown;
    shown.document.append("hello world\rsecond line\rthird");
    // Five pixels below a row's top aims inside that row.
    const int line0 = shown.lineTop(0) + 5;
    const int line1 = shown.lineTop(1) + 5;

    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, QPoint(margin + 1, line0));
    // One pixel past "second", inside the blank after it, still ends the selection at the word's
    // end.
    QTest::mouseMove(shown.viewport(), QPoint(margin + int(shown.width("second")) + 1, line1));
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {},
        QPoint(margin + int(shown.width("second")) + 1, line1));
    // The CR between the lines comes out as "\n" in the selected text.
    QCOMPARE(shown.view.selectedText(), QStringLiteral("hello world\nsecond"));

    // Shift extends from where the selection began.
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, Qt::ShiftModifier,
        QPoint(margin + int(shown.width("hello")) + 1, line0));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("hello"));

    shown.view.copy();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hello"));
}

void ReceiveViewTest::shouldSelectAllAndCopyFromTheKeyboard()
{
    ShownView shown;
    shown.document.append("AT\rOK\r\xE8\x9A");
    QTest::keyClick(&shown.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    // Select all and copy from the keyboard put the text on the clipboard with "\n" breaks, bytes
    // above 127 read through the code page.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AT\nOK\nčš"));
}

void ReceiveViewTest::shouldExtendTheSelectionFromTheKeyboard()
{
    ShownView shown;
    // Digits are equally wide, so a line above or below is aimed at the same
    // column.
    shown.document.append("123\r45678\r90");
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ShiftModifier) {
        QTest::keyClick(&shown.view, key, modifiers);
        return shown.view.selectedText();
    };
    // The caret starts at 0 and is the anchor for every shifted key; each press returns the
    // selection so far.
    QCOMPARE(press(Qt::Key_Right), QStringLiteral("1"));
    QCOMPARE(press(Qt::Key_Right), QStringLiteral("12"));
    // Down keeps column 2 on the next line, ending after "45".
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("123\n45"));
    QCOMPARE(press(Qt::Key_End), QStringLiteral("123\n45678"));
    // The last line has two characters, so Down from the end of "45678" ends at the end of "90".
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("123\n45678\n90"));
    QCOMPARE(press(Qt::Key_Left), QStringLiteral("123\n45678\n9"));
    // Up from column 1 on the last line goes to column 1 of "45678".
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("123\n4"));
    QCOMPARE(press(Qt::Key_Home), QStringLiteral("123\n"));
    QCOMPARE(press(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier),
        QStringLiteral("123\n45678\n90"));
    // Ctrl+Shift+Home brings the caret back onto the anchor, leaving nothing selected.
    QCOMPARE(press(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier), QString());
}

void ReceiveViewTest::shouldShowTheEndOfAVeryLongLine()
{
    ShownView shown;
    QScrollBar *sideways = shown.view.horizontalScrollBar();
    QScrollBar *vertical = shown.view.verticalScrollBar();
    // Both scroll bars show even before any text arrives.
    QCOMPARE(sideways->isVisible() && vertical->isVisible(), true);

    const QByteArray megabyteLine(1 << 20, 'x');
    // A thousand x's, then a mebibyte more on the same line: 1,049,576 characters without a break.
    shown.document.append(megabyteLine.left(1000));
    shown.document.append(megabyteLine);
    // The range covers at least the megabyte's width less 1000 pixels, and the view follows the
    // line's end.
    QVERIFY(sideways->maximum() > shown.width(QString(1 << 20, 'x')) - 1000);
    QCOMPARE(sideways->value(), sideways->maximum());

    // A new line brings the view back to its start.
    shown.document.append("\rshort");
    QCOMPARE(sideways->value(), 0);
    QCOMPARE(vertical->value(), vertical->maximum());

    // Scrolled away, it stays where the operator put it.
    sideways->setValue(500);
    shown.document.append(megabyteLine);
    QCOMPARE(sideways->value(), 500);
}

void ReceiveViewTest::shouldHitTheRightCharacterFarAlongALongLine()
{
    ShownView shown;
    // 200,000 a's then "XYZ" on one line; following the end scrolls far right.
    shown.document.append(QByteArray(200'000, 'a') + "XYZ");
    const QScrollBar *sideways = shown.view.horizontalScrollBar();
    QCOMPARE(sideways->value(), sideways->maximum());
    // The line's end in viewport coordinates: the text's width from the margin, less the sideways
    // scroll.
    const double endOfLine
        = margin + shown.width(QString(200'000, 'a') + "XYZ") - sideways->value();
    const int top = shown.lineTop(0) + 5;

    // A click 3 pixels past the end puts the caret at the end; a shifted click 1 pixel into 'X'
    // extends back to it, so a wrong position far along the line would select something else.
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, QPoint(int(endOfLine) + 3, top));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, Qt::ShiftModifier,
        QPoint(int(endOfLine - shown.width("XYZ")) + 1, top));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("XYZ"));
}

void ReceiveViewTest::shouldStartAfreshWhenCleared()
{
    ShownView shown;
    // A hundred lines, more than the 153-pixel view holds, give the vertical bar a range.
    for (int i = 0; i < 100; ++i)
        shown.document.append("line\r");
    QVERIFY(shown.view.verticalScrollBar()->maximum() > 0);
    shown.view.selectAll();
    // Clearing empties the text and drops the selection and the scroll range, and later bytes
    // start again at offset 0.
    shown.document.clear();
    QCOMPARE(shown.view.text(), QString());
    QCOMPARE(shown.view.selectedText(), QString());
    QCOMPARE(shown.view.verticalScrollBar()->maximum(), 0);
    shown.document.append("B");
    QCOMPARE(shown.view.text(), QStringLiteral("B"));
}

void ReceiveViewTest::shouldPageThroughALongText()
{
    ShownView shown;
    for (int i = 0; i < 100; ++i)
        shown.document.append("line\r");
    QScrollBar *vertical = shown.view.verticalScrollBar();
    QTest::keyClick(&shown.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(vertical->value(), 0);

    // One page is the number of rows the bar moves by; it must be more than 1 for the offsets
    // below to tell pages apart.
    const int page = vertical->pageStep();
    QVERIFY(page > 1);
    QTest::keyClick(&shown.view, Qt::Key_PageDown);
    // With a page of 8 rows, PageDown puts the caret at offset 40 and the view at row 8.
    QCOMPARE(shown.view.caret(), page * 5); // "line\r" is five characters
    QCOMPARE(vertical->value(), page);
    // Shift+PageDown keeps the anchor where the caret was and moves the caret a page further.
    QTest::keyClick(&shown.view, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(shown.view.caret(), 2 * page * 5);
    QCOMPARE(shown.view.anchor(), page * 5);
    // Two PageUps bring the caret and the view back to the start.
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QCOMPARE(shown.view.caret(), 0);
    QCOMPARE(vertical->value(), 0);
}

void ReceiveViewTest::shouldSelectAWordOnDoubleClickAndALineOnTripleClick()
{
    ShownView shown;
    shown.document.append("hello world, again\rsecond line");
    // Aimed at the end of "hello wo", inside "world".
    const QPoint inWorld(margin + int(shown.width("hello wo")), shown.lineTop(0) + 5);
    QWidget *viewport = shown.viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, {}, inWorld);
    // The double click selects the word under the pointer, without the comma.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, inWorld);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inWorld);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("world"));

    // A click right after the double click counts as a third and selects the whole line, without
    // its break.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inWorld);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("hello world, again"));

    // Past a line's end the last word is meant; a later click starts afresh.
    const QPoint pastTheEnd(shown.viewport()->width() - 20, shown.lineTop(1) + 5);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pastTheEnd);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, pastTheEnd);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, pastTheEnd);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line"));
    // Waiting past the double-click interval makes the next click a single one, which clears the
    // selection.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, pastTheEnd);
    QCOMPARE(shown.view.selectedText(), QString());
}

void ReceiveViewTest::shouldScrollWhileADragIsHeldPastAnEdge()
{
    ShownView shown;
    for (int i = 0; i < 100; ++i)
        shown.document.append("line\r");
    QScrollBar *vertical = shown.view.verticalScrollBar();
    vertical->setValue(0);
    QWidget *viewport = shown.viewport();

    // Pressed at the first row's start, then moved 20 pixels below the viewport and held still.
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(margin, shown.lineTop(0) + 5));
    const QPoint below(20, viewport->height() + 20);
    QTest::mouseMove(viewport, below);
    // Held still past the edge, it goes on scrolling and selecting.
    QTRY_VERIFY_WITH_TIMEOUT(vertical->value() > 5, 3000);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);
    const int stoppedAt = vertical->value();
    QVERIFY(shown.view.selectedText().startsWith("line\nline\nline\nline\nline\n"));
    // After the release the view must stay put, so the scrolling stopped with the button.
    QTest::qWait(200);
    QCOMPARE(vertical->value(), stoppedAt);
}

void ReceiveViewTest::shouldPlaceTabsAtTabStopsAndShowOtherControls_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<double>("left"); // of that character, from the text's start

    ShownView shown; // for the font's widths
    // Tab stops fall every 80 pixels from the start of a line.
    QTest::newRow("after a tab") << QByteArray("a\tb") << 2 << 80.0;
    QTest::newRow("a tab at the start") << QByteArray("\tb") << 1 << 80.0;
    // Each tab goes to the next stop, so two give 160.
    QTest::newRow("two tabs") << QByteArray("\t\tb") << 2 << 160.0;
    QTest::newRow("a tab past the first stop")
        << QByteArray(12, 'W') + "\tb" << 13 << (shown.width(QString(12, 'W')) < 80 ? 80.0 : 160.0);
    // Stops count from each line's start: 'b' at offset 6 follows "aaaa", CR and a tab, so it sits
    // at 80 again.
    QTest::newRow("a tab on the next line") << QByteArray("aaaa\r\tb") << 6 << 80.0;
    // 0x01 is drawn as its control picture, U+2401, so the next character starts at that picture's
    // width; DEL shows as U+2421 likewise.
    QTest::newRow("a control picture") << QByteArray("\x01x") << 1 << shown.width(QChar(0x2401));
    QTest::newRow("DEL's picture") << QByteArray("\x7Fx") << 1 << shown.width(QChar(0x2421));
}

void ReceiveViewTest::shouldPlaceTabsAtTabStopsAndShowOtherControls()
{
    QFETCH(QByteArray, text);
    QFETCH(int, offset);
    QFETCH(double, left);

    ShownView shown;
    shown.document.append(text);
    // characterRect is in whole pixels, so the expected left is floored.
    QCOMPARE(shown.view.characterRect(offset).left(), margin + qFloor(left));
    // Copying gives the real characters.
    shown.view.selectAll();
    // Copying gives the bytes themselves, tabs and control bytes included, with only CR turned
    // into "\n"; all these bytes are ASCII, so Latin-1 reads them the same.
    QCOMPARE(shown.view.selectedText(), QString::fromLatin1(text).replace('\r', '\n'));
}

void ReceiveViewTest::shouldPaintInThePaletteColours()
{
    ShownView shown;
    QPalette dark;
    dark.setColor(QPalette::Base, Qt::black);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0, 0, 200));
    dark.setColor(QPalette::HighlightedText, Qt::yellow);
    shown.view.setPalette(dark);
    shown.document.append("HHHH HHHH\rHHHH HHHH");
    // Offsets 10 to 14 are the first "HHHH" of the second line: the first line takes 0 to 8 and
    // its CR 9.
    shown.view.select(10, 14);

    const QImage image = shown.viewport()->grab().toImage();
    const auto colours = [&](QRect area) {
        QSet<QRgb> found;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                found.insert(image.pixel(x, y) & 0xFFFFFF);
        return found;
    };
    const QRect unselected = shown.view.characterRect(0).united(shown.view.characterRect(3));
    const QRect selected = shown.view.characterRect(10).united(shown.view.characterRect(13));
    // The bottom-right corner holds no text, so it shows the base colour, black.
    QCOMPARE(image.pixel(image.width() - 2, image.height() - 2) & 0xFFFFFF, 0u); // base
    // Unselected text shows white glyphs and no highlight; selected text shows both the highlight
    // blue and yellow glyphs.
    QVERIFY(colours(unselected).contains(0xFFFFFF));
    QVERIFY(!colours(unselected).contains(QColor(0, 0, 200).rgb() & 0xFFFFFF));
    QVERIFY(colours(selected).contains(QColor(0, 0, 200).rgb() & 0xFFFFFF));
    QVERIFY(colours(selected).contains(QColor(Qt::yellow).rgb() & 0xFFFFFF));
}

void ReceiveViewTest::shouldMarkALineLeftOfItsText_data()
{
    QTest::addColumn<bool>("timesShown");
    QTest::newRow("in the margin of times") << true;
    QTest::newRow("before the text") << false;
}

void ReceiveViewTest::shouldMarkALineLeftOfItsText()
{
    QFETCH(bool, timesShown);
    ShownView shown;
    Decorations decorations;
    // Only the line starting at offset 4, "two", is decorated, with the last field set and no
    // background colour.
    decorations.lines = {{4, {}, 0, true}};
    shown.document.append("one\rtwo\rthree");
    shown.view.showArrivalTimes(timesShown);
    shown.view.setDecorations(&decorations);
    // With the times shown, the mark is expected in the margin widget; otherwise it is at the
    // viewport's left edge.
    QWidget *left
        = timesShown ? shown.view.findChild<QWidget *>("ArrivalMargin") : shown.viewport();
    const QRgb mark = shown.view.palette().color(QPalette::Highlight).rgb() & 0xFFFFFF;
    // Half a row's height below a row's top aims at that row's middle.
    const int middle = QFontMetricsF(shown.view.font()).height() / 2;
    QCOMPARE(pixelAt(left, QPoint(1, shown.lineTop(1) + middle)), mark);
    QVERIFY(pixelAt(left, QPoint(1, shown.lineTop(0) + middle)) != mark);
    QVERIFY(pixelAt(left, QPoint(1, shown.lineTop(2) + middle)) != mark);
    // The mark adds no characters to the text.
    QCOMPARE(shown.view.text(), "one\r\ntwo\r\nthree"); // no text for the mark
}

void ReceiveViewTest::shouldPaintALinesBackgroundAcrossTheView()
{
    ShownView shown;
    Decorations decorations;
    const quint32 green = CharacterStyle::indexed | 2;
    // Line "two" gets indexed colour 2 as its background and no mark.
    decorations.lines = {{4, {}, green, false}};
    shown.document.append("one\rtwo\rthree");
    shown.view.setDecorations(&decorations);
    const int middle = QFontMetricsF(shown.view.font()).height() / 2;
    // Two pixels from the viewport's right edge, far beyond the word "two", so the background must
    // run across the whole view.
    const QPoint farRight(shown.viewport()->width() - 2, shown.lineTop(1) + middle);
    QCOMPARE(pixelAt(shown.viewport(), farRight), shown.view.colourOf(green).rgb() & 0xFFFFFF);
    // The same column one row higher, in the first row, keeps the base colour.
    QCOMPARE(pixelAt(shown.viewport(), farRight - QPoint(0, shown.lineTop(1))),
        shown.view.palette().color(QPalette::Base).rgb() & 0xFFFFFF);
}

// However much arrived, painting asks only for the lines that show.
void ReceiveViewTest::shouldAskOnlyForTheLinesInView()
{
    ShownView shown;
    Decorations decorations;
    QByteArray lines;
    for (int line = 0; line < 1000; ++line)
        lines += QByteArray::number(line).rightJustified(4, '0') + '\r';
    shown.document.append(lines);
    shown.view.setDecorations(&decorations);
    shown.view.verticalScrollBar()->setValue(500);
    decorations.hidden = {0, 5 * 600};
    shown.view.decorationsChanged();
    QCOMPARE(shown.view.verticalScrollBar()->value(), 499); // the same line at the top
    decorations.asked.clear();
    shown.viewport()->grab();
    QVERIFY(!decorations.asked.isEmpty());
    for (const auto &[from, to] : std::as_const(decorations.asked))
        QVERIFY2(from >= 500 * 5 && to <= (500 + 21) * 5,
            qPrintable(QStringLiteral("%1..%2").arg(from).arg(to)));
}

namespace {

QAccessibleTextInterface *accessibleText(ReceiveView &view)
{
    // Null when no accessible interface exists, so callers QVERIFY the result.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    return accessible ? accessible->textInterface() : nullptr;
}

} // namespace

// What a screen reader asks of a text box: the text of a range, and the
// character, word, sentence or line before, at or after an offset.
void ReceiveViewTest::shouldReadToAScreenReaderAsItArrived_data()
{
    QTest::addColumn<QString>("ask");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");

    // The box holds "Dobrý den. Jak je?\nOK\n" (CR arrives, "\n" is read).
    const int character = QAccessible::CharBoundary;
    const int word = QAccessible::WordBoundary;
    const int sentence = QAccessible::SentenceBoundary;
    const int line = QAccessible::LineBoundary;
    QTest::newRow("a character") << "at" << character << 4 << "ý" << 4;
    QTest::newRow("the character before") << "before" << character << 4 << "r" << 3;
    QTest::newRow("the character after") << "after" << character << 4 << " " << 5;
    // Offset 18 is the break after "je?", which reads as "\n".
    QTest::newRow("the line break") << "at" << character << 18 << "\n" << 18;
    QTest::newRow("a word") << "at" << word << 2 << "Dobrý" << 0;
    QTest::newRow("the blank after it") << "after" << word << 2 << " " << 5;
    QTest::newRow("the word before") << "before" << word << 7 << " " << 5;
    // Punctuation is a word of its own.
    QTest::newRow("punctuation alone") << "at" << word << 9 << "." << 9;
    // With nothing before, the answer is empty and both ends are -1.
    QTest::newRow("no word before the first") << "before" << word << 0 << "" << -1;
    QTest::newRow("a sentence") << "at" << sentence << 3 << "Dobrý den. " << 0;
    QTest::newRow("the next sentence") << "after" << sentence << 3 << "Jak je?\n" << 11;
    QTest::newRow("the sentence before") << "before" << sentence << 12 << "Dobrý den. " << 0;
    QTest::newRow("a line with its break") << "at" << line << 5 << "Dobrý den. Jak je?\n" << 0;
    QTest::newRow("the next line") << "after" << line << 5 << "OK\n" << 19;
    // Offset 22 is past the last break, on an empty line.
    QTest::newRow("the empty last line") << "at" << line << 22 << "" << 22;
    QTest::newRow("nothing after the end") << "after" << line << 22 << "" << -1;
    // The range row uses the boundary column as the start and the offset as the end: characters 6
    // to 15.
    QTest::newRow("a range") << "range" << 6 << 15 << "den. Jak " << 6;
}

void ReceiveViewTest::shouldReadToAScreenReaderAsItArrived()
{
    QFETCH(QString, ask);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(QString, text);
    QFETCH(int, from);

    ShownView shown;
    // Two appends split "Jak", so a word crossing the join between chunks must still read whole;
    // 0xFD reads as 'ý'.
    shown.document.append("Dobr\xFD den. Ja");
    shown.document.append("k je?\rOK\r");
    QAccessibleTextInterface *accessible = accessibleText(shown.view);
    QVERIFY(accessible);
    // The 18 characters of "Dobrý den. Jak je?", a break, "OK" and a break make 22.
    QCOMPARE(accessible->characterCount(), 22);
    QCOMPARE(accessible->text(0, 22), QStringLiteral("Dobrý den. Jak je?\nOK\n"));

    const auto type = QAccessible::TextBoundaryType(boundary);
    // Set to -2, which no answer gives, so an end left unwritten shows up.
    int start = -2, end = -2;
    QString read;
    if (ask == "at")
        read = accessible->textAtOffset(offset, type, &start, &end);
    else if (ask == "before")
        read = accessible->textBeforeOffset(offset, type, &start, &end);
    else if (ask == "after")
        read = accessible->textAfterOffset(offset, type, &start, &end);
    else
        std::tie(read, start, end)
            = std::tuple(accessible->text(boundary, offset), boundary, offset);
    QCOMPARE(read, text);
    QCOMPARE(start, from);
    // end is from plus the text's length, or -1 when there is no answer.
    QCOMPARE(end, from < 0 ? -1 : from + int(text.size()));
}

void ReceiveViewTest::shouldLetAScreenReaderMoveTheCaretAndSelect()
{
    ShownView shown;
    // The size is given because of the NUL byte, which would otherwise end the string after 7
    // bytes.
    shown.document.append(QByteArray("AT\rOK\r\x1B\x00\t\x7F\x81", 11));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&shown.view);
    QVERIFY(accessible && accessible->textInterface());
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(accessible->state().readOnly && accessible->state().multiLine);
    // Control characters read as they show, as pictures; copying gives them.
    QCOMPARE(text->text(0, 11), QStringLiteral("AT\nOK\n\u241B\u2400\t\u2421\uFFFD"));

    text->setCursorPosition(4);
    QCOMPARE(shown.view.caret(), 4);
    QCOMPARE(text->cursorPosition(), 4);
    QCOMPARE(text->selectionCount(), 0);

    // Offsets 1 to 4 are 'T', the CR read as "\n", and 'O'.
    text->setSelection(0, 1, 4);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("T\nO"));
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(1, 4));
    QCOMPARE(text->selectionCount(), 1);

    // The operator's own selection reads back the same way.
    shown.view.select(5, 0);
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(0, 5));
    QCOMPARE(text->cursorPosition(), 0);

    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(shown.view.selectedText(), QString());
}

// A magnifier asks where a character is on the screen and which character
// is at a point; the two agree, on a long line scrolled sideways too.
void ReceiveViewTest::shouldLetAMagnifierFindEachCharacter()
{
    ShownView shown;
    // Lines start at 0, 6 and 10; the tab is offset 7, so 'y' at 8 sits after it; "END" takes 5010
    // to 5012.
    shown.document.append("first\rx\ty\r" + QByteArray(5000, 'a') + "END");
    QAccessibleTextInterface *text = accessibleText(shown.view);
    QVERIFY(text);
    QVERIFY(shown.view.horizontalScrollBar()->value() > 0); // following the end

    const int endOffset = 10 + 5000;
    for (const int offset : {endOffset, endOffset + 1, endOffset + 2}) {
        const QRect rect = text->characterRect(offset);
        QVERIFY2(rect.width() > 0 && rect.height() > 0, qPrintable(QString::number(offset)));
        // A quarter width left of the centre stays inside the character, so the offset found must
        // be that character's own.
        QCOMPARE(text->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), offset);
    }
    shown.view.verticalScrollBar()->setValue(0);
    shown.view.horizontalScrollBar()->setValue(0);
    const QRect afterTab = text->characterRect(8);
    // Screen coordinates less the viewport's place on the screen: 'y' after the tab sits at the
    // first stop, margin + 80.
    QCOMPARE(afterTab.left() - shown.viewport()->mapToGlobal(QPoint(0, 0)).x(), margin + 80);
    QCOMPARE(text->offsetAtPoint(afterTab.center()), 8);
    // A point above and left of the viewport holds no character.
    QCOMPARE(text->offsetAtPoint(shown.viewport()->mapToGlobal(QPoint(-5, -5))), -1);

    // After scrolling to the start, asking for "END" must bring it back into view.
    text->scrollToSubstring(endOffset, endOffset + 3);
    QVERIFY(shown.viewport()->rect().contains(shown.view.characterRect(endOffset + 2).center()));
}

// Far along a line longer than the spacing of its width marks, a character
// is where the widths before it put it, and the point there finds it.
void ReceiveViewTest::shouldPlaceCharactersFarAlongALongLine_data()
{
    QTest::addColumn<int>("offset");
    // Offsets just before, at and after multiples of 4096, and far along, up to the line's last
    // position.
    for (const int offset : {0, 4095, 4096, 4097, 8192, 100'001, 299'999, 300'000})
        QTest::newRow(qPrintable(QString::number(offset))) << offset;
}

void ReceiveViewTest::shouldPlaceCharactersFarAlongALongLine()
{
    QFETCH(int, offset);

    ShownView shown;
    QByteArray line(300'000, 'x');
    // A tab every 7919 bytes from offset 1000, so the tab stops land at varying positions along
    // the line.
    for (int i = 1000; i < line.size(); i += 7919)
        line[i] = '\t';
    shown.document.append("short\r" + line);

    // The plain way: each x as wide as the view measures it, a tab to the
    // next multiple of 80 pixels.
    QFont unshaped = shown.view.font();
    unshaped.setKerning(false);
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    // Widths in 64ths of a pixel: an advance of 7.5 pixels becomes 480.
    const qint64 xWidth = qRound64(QFontMetricsF(unshaped).horizontalAdvance('x') * 64);
    qint64 x = 0;
    for (int i = 0; i < offset; ++i)
        x = line[i] == '\t' ? (x / (80 * 64) + 1) * (80 * 64) : x + xWidth;

    // The line begins after "short" and its CR, at offset 6.
    shown.view.ensureVisible(6 + offset);
    const QRect rect = shown.view.characterRect(6 + offset);
    const int scrolled = shown.view.horizontalScrollBar()->value();
    // Adding the sideways scroll back gives the character's place from the text's start, truncated
    // to whole pixels.
    QCOMPARE(rect.left() + scrolled, margin + int(x / 64));
    QVERIFY(shown.viewport()->rect().contains(rect.center()));
    // A point 1 pixel inside the character finds that same offset again.
    QCOMPARE(shown.view.offsetAt(QPoint(rect.left() + 1, rect.center().y())), 6 + offset);
}

// A line wider than an int counts pixels: the scroll bar takes steps of
// several pixels, and the view still reaches the line's end to the pixel.
void ReceiveViewTest::shouldScrollSidewaysPastWhatAnIntHolds()
{
    ShownView shown;
    QFont huge = shown.view.font();
    huge.setPixelSize(400);
    shown.view.setFont(huge);
    // 8,388,608 W's at a pixel size of 400.
    const QByteArray line(8 << 20, 'W');
    shown.document.append(line);
    QScrollBar *sideways = shown.view.horizontalScrollBar();
    // Over 2.2e9 pixels, past the 2,147,483,647 an int holds.
    QVERIFY(shown.width("W") * line.size() > 2.2e9);
    QVERIFY(sideways->maximum() > 0);

    // Following the end: the last character is in view.
    const QRect last = shown.view.characterRect(line.size() - 1);
    QVERIFY(shown.viewport()->rect().intersects(last));
    QCOMPARE(shown.view.offsetAt(QPoint(last.left() + 1, last.center().y())), line.size() - 1);

    // Home goes back to the start, End to the end again.
    QTest::keyClick(&shown.view, Qt::Key_Home);
    QCOMPARE(sideways->value(), 0);
    // Home shows the first character right at the margin.
    QCOMPARE(shown.view.characterRect(0).left(), margin);
    QTest::keyClick(&shown.view, Qt::Key_End);
    // After End, the position after the last character is in view.
    QVERIFY(shown.viewport()->rect().contains(shown.view.characterRect(line.size()).topLeft()));

    // Dragging the scroll bar to its end shows the end.
    sideways->setValue(sideways->maximum());
    QVERIFY(shown.viewport()->rect().intersects(shown.view.characterRect(line.size() - 1)));
}

void ReceiveViewTest::shouldTellOnceWhenTheOverflowFileCannotGrow()
{
    ShownView shown;
    // Counts each overflowFailed signal together with its reason.
    QSignalSpy failures(&shown.document, &ReceivedDocument::overflowFailed);
    FileSizeLimit sizeLimit;
    // With the 512 KiB limit in place, 40 MiB pass in 40 appends of 1 MiB each, so the failure
    // could be met many times.
    sizeLimit.set(512 * 1024);
    const QByteArray received = randomBytes(40 << 20);
    for (qsizetype from = 0; from < received.size(); from += 1 << 20)
        shown.document.append(received.mid(from, 1 << 20));
    sizeLimit.restore();
    // Pending events run first, so a queued report is counted as well.
    QCoreApplication::processEvents();
    QCOMPARE(failures.size(), 1);
    const QString reason = failures[0][0].toString();
    // The reason names the problem in Czech as "příliš velký".
    QVERIFY2(reason.contains("příliš velký"), qPrintable(reason));
    // All 40 MiB still read back byte for byte despite the failure.
    QVERIFY(shown.view.received().bytes(0, received.size()) == received);
}

namespace {

// Ctrl+F on the focused view opens the find field; answers null if it is missing or hidden.
FindField *openFind(ShownView &shown)
{
    shown.view.setFocus();
    QTest::keyClick(&shown.view, Qt::Key_F, Qt::ControlModifier);
    auto *field = shown.view.findChild<FindField *>("FindField");
    return field && field->isVisible() ? field : nullptr;
}

// The "nenalezeno" label shows when a search found nothing.
bool showsNotFound(const FindField *field)
{
    const auto *label = field->findChild<QLabel *>();
    return label && label->isVisible() && label->text() == QStringLiteral("nenalezeno");
}

} // namespace

// Ctrl+F, a word, and Enter or F3 find the next match and Shift+F3 the one
// before, round the end, whatever the case, Czech letters too.
void ReceiveViewTest::shouldFindWhatArrived_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("sought");
    QTest::addColumn<QList<int>>("keys"); // Enter, F3 or -F3 (Shift+F3)
    QTest::addColumn<QList<int>>("found"); // where each press selects; -1: not found

    // "AT OK" takes 0 to 4, "ok" starts at 6 and "Ok" at 9, with CRs at 5 and 8.
    const QByteArray okText = "AT OK\rok\rOk";
    // From offset 0 the matches come at 3, 6 and 9, then round the end to 3 again.
    QTest::newRow("Enter, round the end")
        << okText << "ok" << QList<int>{Qt::Key_Return, Qt::Key_F3, Qt::Key_Return, Qt::Key_Return}
        << QList<int>{3, 6, 9, 3};
    // After the first find at 3, going back passes the start and wraps round to 9, then 6.
    QTest::newRow("Shift+F3 goes back")
        << okText << "OK" << QList<int>{Qt::Key_Return, -Qt::Key_F3, -Qt::Key_F3}
        << QList<int>{3, 9, 6};
    // A search in small letters finds the capitals at offset 8.
    QTest::newRow("Czech capitals") << QByteArray("P\xD8\xCDJEM: \xC8TEN\xCD") << "čtení"
                                    << QList<int>{Qt::Key_Return} << QList<int>{8};
    QTest::newRow("Czech small letters")
        << QByteArray("\xC8TEN\xCD TEXT") << "ČTENÍ" << QList<int>{Qt::Key_Return} << QList<int>{0};
    QTest::newRow("not there") << okText << "ERROR" << QList<int>{Qt::Key_Return} << QList<int>{-1};
    // A sought text longer than the whole box is not found.
    QTest::newRow("longer than the text")
        << QByteArray("ok") << "okay" << QList<int>{Qt::Key_F3} << QList<int>{-1};
}

void ReceiveViewTest::shouldFindWhatArrived()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, sought);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, found);

    ShownView shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.view));
    shown.document.append(text);
    // Collapses the selection at offset 0 so the first search starts from the top.
    shown.view.select(0, 0);
    FindField *field = openFind(shown);
    QVERIFY(field);
    field->insert(sought); // Qt Test types only ASCII
    for (int i = 0; i < keys.size(); ++i) {
        QTest::keyClick(
            field, Qt::Key(std::abs(keys[i])), keys[i] < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        // A search may run on after the key returns; its result is read only once it ends.
        QTRY_VERIFY(!field->searching());
        if (found[i] < 0) {
            QVERIFY(showsNotFound(field));
            // Nothing found leaves no selection.
            QCOMPARE(shown.view.anchor(), shown.view.caret());
        } else {
            QVERIFY(!showsNotFound(field));
            QCOMPARE(shown.view.anchor(), found[i]);
            // The selection matches the sought text, case aside.
            QCOMPARE(shown.view.selectedText().toLower(), sought.toLower());
        }
    }
    // Escape hides the field and hands focus back to the view.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!field->isVisible());
    QVERIFY(shown.view.hasFocus());
}

// A search through tens of megabytes where every byte could start a match
// goes on in slices: the window answers meanwhile, and the match at the
// far end is found.
void ReceiveViewTest::shouldSearchALargeBoxInSlices()
{
    ShownView shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.view));
    // 41,943,040 x's, then 'Y': every x starts a partial match of "xxxy", and the only full one
    // ends at the Y.
    shown.document.append(QByteArray(40 << 20, 'x') + "Y");
    shown.view.select(0, 0);
    FindField *field = openFind(shown);
    QVERIFY(field);
    QTest::keyClicks(field, "xxxy");
    bool answered = false;
    // The zero-delay timer runs only when the event loop turns; had the whole search run inside
    // the key handler, searching would already be false by then.
    QTimer::singleShot(0, [&] { answered = field->searching(); });
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(field->searching());
    QTRY_VERIFY_WITH_TIMEOUT(!field->searching(), 30000);
    QVERIFY(answered);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("xxxY"));
    // The match begins three x's before the Y: 41,943,040 - 3.
    QCOMPARE(shown.view.anchor(), (40 << 20) - 3);
}

// The line stays in the text; the rows, the mouse and the caret pass it by.
void ReceiveViewTest::shouldGiveNoRowToAHiddenLine()
{
    ShownView shown;
    Decorations decorations;
    decorations.hidden = {2};
    // Lines start at 0, 2, 4 and 6; "b" at 2 is hidden.
    shown.document.append("a\rb\rc\rd");
    shown.view.setDecorations(&decorations);
    QCOMPARE(shown.view.text(), "a\r\nb\r\nc\r\nd");
    QVERIFY(shown.view.hides(2) && !shown.view.hides(4));
    const QRect first = shown.view.characterRect(0);
    const auto rowTop = [&](int row) { return first.top() + row * first.height(); };
    // With "b" hidden, "c" takes the second row.
    QCOMPARE(shown.view.characterRect(4).top(), rowTop(1));
    QCOMPARE(shown.view.offsetAt(QPoint(margin + 1, rowTop(1) + 2)), 4);
    shown.view.setFocus();
    shown.view.select(0, 0);
    QTest::keyClick(&shown.view, Qt::Key_Down);
    QCOMPARE(shown.view.caret(), 4);
    QTest::keyClick(&shown.view, Qt::Key_Left);
    // Left from the start of "c" passes over "b" and its CR to the end of "a".
    QCOMPARE(shown.view.caret(), 1); // the end of "a"
    QTest::keyClick(&shown.view, Qt::Key_Right);
    QCOMPARE(shown.view.caret(), 4);
    // More arrives: the view finds what it hides there too.
    decorations.hidden.append(6);
    shown.document.append("\re");
    // "e" at 8 takes row 2, after "a" and "c".
    QCOMPARE(shown.view.characterRect(8).top(), rowTop(2));
    decorations.hidden.clear();
    shown.view.decorationsChanged();
    // With nothing hidden, "e" drops to the fifth row.
    QCOMPARE(shown.view.characterRect(8).top(), rowTop(4));
}

void ReceiveViewTest::shouldPassOverHiddenLinesUnlessAsked_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("hiddenToo");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("found");

    const int enter = Qt::Key_Return;
    const int back = -Qt::Key_F3;
    // Lines start at 0, 3 and 6, the one at 3 hidden: Enter finds 0, skips 3 for 6, then wraps to
    // 0.
    QTest::newRow("passed over") << QByteArray("ab\rab\rab") << false << QList{enter, enter, enter}
                                 << QList{0, 6, 0};
    // Going back from the start wraps to 6, then 0, never 3.
    QTest::newRow("passed over going back")
        << QByteArray("ab\rab\rab") << false << QList{back, back} << QList{6, 0};
    QTest::newRow("asked for") << QByteArray("ab\rab\rab") << true << QList{enter, enter, enter}
                               << QList{0, 3, 6};
    // The only "ab" sits on the hidden line, so nothing is found.
    QTest::newRow("only hidden ones")
        << QByteArray("x\rab\ry") << false << QList{enter} << QList{-1};
}

// The second line is hidden.
void ReceiveViewTest::shouldPassOverHiddenLinesUnlessAsked()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, hiddenToo);
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, found);

    ShownView shown;
    QVERIFY(QTest::qWaitForWindowActive(&shown.view));
    Decorations decorations;
    // The line after the first CR is the hidden one.
    decorations.hidden = {qsizetype(text.indexOf('\r') + 1)};
    shown.document.append(text);
    shown.view.setDecorations(&decorations);
    shown.view.select(0, 0);
    FindField *field = openFind(shown);
    QVERIFY(field);
    auto *hidden = field->findChild<QToolButton *>("findHidden");
    QVERIFY(hidden && hidden->isVisible());
    // The findHidden button chooses whether hidden lines are searched too.
    hidden->setChecked(hiddenToo);
    field->insert("ab");
    for (int i = 0; i < keys.size(); ++i) {
        QTest::keyClick(
            field, Qt::Key(std::abs(keys[i])), keys[i] < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(!field->searching());
        QCOMPARE(showsNotFound(field), found[i] < 0);
        if (found[i] >= 0)
            QCOMPARE(shown.view.anchor(), found[i]);
    }
}

QTEST_MAIN(ReceiveViewTest)
#include "tst_receiveview.moc"
