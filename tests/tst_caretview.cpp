// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the text view and the hex dump share: the caret and the selection,
// moved by one table of keys, and what screen readers hear of them and of
// the bytes that come and go.
#include "receive/HexRows.h"
#include "receive/HexView.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"

#include <QAccessible>
#include <QTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <climits>
#include <memory>
#include <tuple>
#include <vector>

namespace {

// A text view, with a hex dump over its bytes, of the window's box size.
struct Views {
    Views()
    {
        QFont font("Arial");
        font.setPixelSize(13);
        for (QAbstractScrollArea *view :
            std::initializer_list<QAbstractScrollArea *>{&text, &hex}) {
            view->setFont(font);
            view->resize(513, 153);
            view->show();
        }
    }
    CaretView &named(const QString &name)
    {
        return name == "hex" ? static_cast<CaretView &>(hex) : text;
    }

    ReceivedDocument document;
    ReceiveView text{document};
    HexView hex{document};
};

// What screen readers are told, recorded instead of sent. Without a screen
// reader the platform's accessibility is off and nothing is told at all, so
// it is turned on while events are recorded.
struct ToldEvent {
    QAccessible::Event type;
    int position;
    QString removed;
    QString inserted;
};

class ScreenReaderEvents {
public:
    ScreenReaderEvents()
    {
        told = &events;
        previous = QAccessible::installUpdateHandler([](QAccessibleEvent *event) {
            ToldEvent recorded{event->type(), -1, {}, {}};
            if (event->type() == QAccessible::TextInserted) {
                const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
                recorded
                    = {event->type(), inserted->changePosition(), {}, inserted->textInserted()};
            } else if (event->type() == QAccessible::TextUpdated) {
                const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
                recorded = {event->type(), updated->changePosition(), updated->textRemoved(),
                    updated->textInserted()};
            } else if (event->type() == QAccessible::TextCaretMoved) {
                recorded.position
                    = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
            } else if (event->type() == QAccessible::TextSelectionChanged) {
                const auto *selected = static_cast<QAccessibleTextSelectionEvent *>(event);
                recorded.position = selected->selectionStart();
                recorded.inserted = QString::number(selected->selectionEnd());
            }
            told->push_back(recorded);
        });
        platformAccessibility()->setActive(true);
    }
    ~ScreenReaderEvents()
    {
        platformAccessibility()->setActive(false);
        QAccessible::installUpdateHandler(previous);
    }
    std::vector<ToldEvent> take() { return std::exchange(events, {}); }
    std::vector<ToldEvent> ofType(QAccessible::Event type)
    {
        std::vector<ToldEvent> found;
        for (const ToldEvent &event : take())
            if (event.type == type)
                found.push_back(event);
        return found;
    }

private:
    static QPlatformAccessibility *platformAccessibility()
    {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }

    static inline std::vector<ToldEvent> *told = nullptr;
    std::vector<ToldEvent> events;
    QAccessible::UpdateHandler previous = nullptr;
};

} // namespace

class CaretViewTest : public QObject {
    Q_OBJECT

private slots:
    void shouldMoveTheCaretLikeATextBox_data();
    void shouldMoveTheCaretLikeATextBox();
    void shouldTellScreenReadersOfTheCaretAndTheSelection_data();
    void shouldTellScreenReadersOfTheCaretAndTheSelection();
    void shouldTellScreenReadersWhatEachPollBrought();
    void shouldTellScreenReadersOfAClearWithoutCopyingTheBox();
    void shouldTellNothingWhileHidden();
    void shouldAnswerAScreenReaderWithABoundedPiece_data();
    void shouldAnswerAScreenReaderWithABoundedPiece();
};

// Movement keys move the caret as in a read-only text box that can be
// selected from the keyboard; with Shift they select from where it was.
// The text view moves along its lines, the dump along its rows of 16 bytes.
void CaretViewTest::shouldMoveTheCaretLikeATextBox_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("anchor");

    const int none = Qt::NoModifier;
    const int control = Qt::ControlModifier;
    const int shift = Qt::ShiftModifier;
    // "12 345\r6789\r0": lines start at 0, 7 and 12.
    const QByteArray lines = "12 345\r6789\r0";
    const auto text
        = [&](const char *name, int from, int key, int modifiers, int caret, int anchor) {
              QTest::newRow(name) << "text" << lines << from << key << modifiers << caret << anchor;
          };
    text("right", 0, Qt::Key_Right, none, 1, 1);
    text("left at the start", 0, Qt::Key_Left, none, 0, 0);
    text("right over a line break", 6, Qt::Key_Right, none, 7, 7);
    text("end", 1, Qt::Key_End, none, 6, 6);
    text("home", 4, Qt::Key_Home, none, 0, 0);
    text("down to the same column", 2, Qt::Key_Down, none, 9, 9);
    text("up to the same column", 9, Qt::Key_Up, none, 2, 2);
    text("down to a shorter line", 5, Qt::Key_Down, none, 11, 11);
    text("down from the last line", 12, Qt::Key_Down, none, 13, 13);
    text("up from the first line", 3, Qt::Key_Up, none, 0, 0);
    text("next word", 0, Qt::Key_Right, control, 3, 3);
    text("next word stops at a line's end", 3, Qt::Key_Right, control, 6, 6);
    text("next word on the next line", 6, Qt::Key_Right, control, 7, 7);
    text("previous word", 5, Qt::Key_Left, control, 3, 3);
    text("previous word over a blank", 3, Qt::Key_Left, control, 0, 0);
    text("end of the text", 2, Qt::Key_End, control, 13, 13);
    text("start of the text", 9, Qt::Key_Home, control, 0, 0);
    text("shift selects", 2, Qt::Key_Right, shift, 3, 2);
    text("shift selects a line down", 2, Qt::Key_Down, shift, 9, 2);
    text("shift selects to the end", 2, Qt::Key_End, shift | control, 13, 2);
    text("shift selects a word back", 5, Qt::Key_Left, shift | control, 3, 5);

    // Rows of 16 bytes: 0-15, 16-31 and 32-43.
    const QByteArray words = "one two three four five six seven eight nine";
    const auto hex
        = [&](const char *name, int from, int key, int modifiers, int caret, int anchor) {
              QTest::newRow(qPrintable(QStringLiteral("hex: ") + name))
                  << "hex" << words << from << key << modifiers << caret << anchor;
          };
    hex("right", 0, Qt::Key_Right, none, 1, 1);
    hex("right from a row's last byte", 15, Qt::Key_Right, none, 16, 16);
    hex("left at the start", 0, Qt::Key_Left, none, 0, 0);
    hex("down a row", 2, Qt::Key_Down, none, 18, 18);
    hex("up a row", 18, Qt::Key_Up, none, 2, 2);
    hex("down past the last byte", 30, Qt::Key_Down, none, 44, 44);
    hex("down from the last row", 34, Qt::Key_Down, none, 44, 44);
    hex("up from the first row", 3, Qt::Key_Up, none, 0, 0);
    hex("home", 20, Qt::Key_Home, none, 16, 16);
    hex("end: the row's last byte", 17, Qt::Key_End, none, 31, 31);
    hex("end of the last row", 33, Qt::Key_End, none, 44, 44);
    hex("next word", 0, Qt::Key_Right, control, 4, 4);
    hex("previous word", 6, Qt::Key_Left, control, 4, 4);
    hex("end of the text", 5, Qt::Key_End, control, 44, 44);
    hex("start of the text", 30, Qt::Key_Home, control, 0, 0);
    hex("shift selects a row down", 2, Qt::Key_Down, shift, 18, 2);
    hex("shift selects to the row's end", 17, Qt::Key_End, shift, 31, 17);
}

void CaretViewTest::shouldMoveTheCaretLikeATextBox()
{
    QFETCH(QString, view);
    QFETCH(QByteArray, text);
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, caret);
    QFETCH(int, anchor);

    Views views;
    views.document.append(text);
    CaretView &shown = views.named(view);
    shown.select(from, from);
    QTest::keyClick(&shown, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(shown.caret(), caret);
    QCOMPARE(shown.anchor(), anchor);
}

// A caret move and a selection are told in the view's own characters: the
// text view's are the bytes, the dump's are its rows (a byte at its hex
// digits).
void CaretViewTest::shouldTellScreenReadersOfTheCaretAndTheSelection_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("caretAt17");
    QTest::addColumn<int>("byte2");
    QTest::addColumn<int>("byte5");
    QTest::newRow("text") << "text" << 17 << 2 << 5;
    QTest::newRow("hex") << "hex" << HexRows::rowWithBreak + HexRows::hexColumn(1)
                         << HexRows::hexColumn(2) << HexRows::hexColumn(5);
}

void CaretViewTest::shouldTellScreenReadersOfTheCaretAndTheSelection()
{
    QFETCH(QString, view);
    QFETCH(int, caretAt17);
    QFETCH(int, byte2);
    QFETCH(int, byte5);

    Views views;
    views.document.append(QByteArray(40, 'a'));
    CaretView &shown = views.named(view);
    ScreenReaderEvents events;
    shown.select(17, 17);
    std::vector<ToldEvent> told = events.ofType(QAccessible::TextCaretMoved);
    QCOMPARE(told.size(), size_t(1));
    QCOMPARE(told[0].position, caretAt17);

    shown.select(2, 5);
    told = events.ofType(QAccessible::TextSelectionChanged);
    QCOMPARE(told.size(), size_t(1));
    QCOMPARE(told[0].position, byte2);
    QCOMPARE(told[0].inserted, QString::number(byte5));
}

// What a poll brought is told once, after it: the text view inserts it; in
// the dump the last row changes in place and rows follow it.
void CaretViewTest::shouldTellScreenReadersWhatEachPollBrought()
{
    Views views;
    views.document.append("AT\r");
    QCoreApplication::processEvents();
    ScreenReaderEvents events;
    views.document.append("OK");
    views.document.append(QByteArray(14, '!'));
    QVERIFY(events.take().empty()); // not before the poll is over
    QCoreApplication::processEvents();

    std::vector<ToldEvent> told = events.take();
    std::vector<ToldEvent> text, hex;
    for (const ToldEvent &event : told) {
        if (event.type == QAccessible::TextInserted)
            text.push_back(event);
        else if (event.type == QAccessible::TextUpdated)
            hex.push_back(event);
    }
    QCOMPARE(text.size(), size_t(1));
    QCOMPARE(text[0].position, 3);
    QCOMPARE(text[0].inserted, "OK" + QString(14, u'!'));

    const ReceivedText &received = views.text.received();
    QCOMPARE(hex.size(), size_t(1));
    QCOMPARE(hex[0].type, QAccessible::TextUpdated);
    QCOMPARE(hex[0].position, 0);
    QCOMPARE(hex[0].removed, HexRows::row(received, 0, 3) + "\n");
    QCOMPARE(hex[0].inserted, HexRows::rows(received, 0, 2, 19));
}

// A clear tells how much went, in blanks, but never more than a bounded
// count, however large the box.
void CaretViewTest::shouldTellScreenReadersOfAClearWithoutCopyingTheBox()
{
    Views views;
    views.document.append(QByteArray(300, 'x'));
    QCoreApplication::processEvents();
    ScreenReaderEvents events;
    views.document.clear();
    std::vector<ToldEvent> told = events.ofType(QAccessible::TextUpdated);
    QCOMPARE(told.size(), size_t(2));
    QCOMPARE(told[0].removed, QString(300, u' '));
    QCOMPARE(told[0].inserted, QString());
    QCOMPARE(told[1].removed, QString(19 * HexRows::rowWithBreak, u' '));
    QCOMPARE(told[1].inserted, HexRows::rows(views.text.received(), 0, 1, 0));

    views.document.append(QByteArray(8 << 20, 'x'));
    QCoreApplication::processEvents();
    events.take();
    views.document.clear();
    told = events.ofType(QAccessible::TextUpdated);
    QCOMPARE(told.size(), size_t(2));
    for (const ToldEvent &event : told)
        QCOMPARE(event.removed.size(), 1 << 16);
}

// The dump hidden behind the text view makes nothing for screen readers.
void CaretViewTest::shouldTellNothingWhileHidden()
{
    Views views;
    views.hex.hide();
    ScreenReaderEvents events;
    views.document.append("AT\r");
    QCoreApplication::processEvents();
    std::vector<ToldEvent> changes;
    for (const ToldEvent &event : events.take())
        if (event.type == QAccessible::TextInserted || event.type == QAccessible::TextUpdated)
            changes.push_back(event);
    QCOMPARE(changes.size(), size_t(1));
    QCOMPARE(changes[0].type, QAccessible::TextInserted);
}

// However much a screen reader asks for, an answer holds at most the
// bound: a range beyond it gives its beginning, a line or the whole text
// beyond it the piece that holds the offset, and the pieces before and
// after it read on. The text view holds "first", a line of twice the bound
// and a hundred characters, and "last".
void CaretViewTest::shouldAnswerAScreenReaderWithABoundedPiece_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("ask");
    QTest::addColumn<int>("boundary");
    QTest::addColumn<int>("offset"); // where a range starts
    QTest::addColumn<int>("to"); // where a range ends
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("end");

    const int most = int(CaretView::mostCharactersAnswered);
    const int line = QAccessible::LineBoundary;
    const int range = -1;
    const int giant = 6; // where the long line starts
    const int last = giant + 2 * most + 101; // where "last\n" starts
    const auto text = [](const char *name, const char *ask, int boundary, int offset, int to,
                          int from, int end) {
        QTest::newRow(name) << "text" << ask << boundary << offset << to << from << end;
    };
    text("a range beyond the bound: its beginning", "range", range, 0, INT_MAX, 0, most);
    text("a range from within, beyond the bound", "range", range, 5, last, 5, 5 + most);
    text("a range of the bound: whole", "range", range, 7, 7 + most, 7, 7 + most);
    text("a range below the bound: whole", "range", range, 10, 1010, 10, 1010);
    text("the rest of the text: whole", "range", range, 2 * most, INT_MAX, 2 * most, last + 5);
    text("a long line's first piece", "at", line, giant + 10, 0, giant, giant + most);
    text("the piece holding the offset", "at", line, giant + most + 5, 0, giant + most,
        giant + 2 * most);
    text("the line's last piece", "at", line, giant + 2 * most + 50, 0, giant + 2 * most, last);
    text("the piece after", "after", line, giant + 10, 0, giant + most, giant + 2 * most);
    text("the piece before", "before", line, giant + most + 5, 0, giant, giant + most);
    text("the line before the first piece", "before", line, giant + 10, 0, 0, giant);
    text("the line after the last piece", "after", line, last - 1, 0, last, last + 5);
    text("a paragraph's piece", "at", QAccessible::ParagraphBoundary, giant + 10, 0, giant,
        giant + most);
    text("the whole text's piece", "at", QAccessible::NoBoundary, most + 3, 0, most, 2 * most);

    const int row = HexRows::rowWithBreak;
    QTest::newRow("hex: a range beyond the bound") << "hex"
                                                   << "range" << range << 0 << INT_MAX << 0 << most;
    QTest::newRow("hex: the whole dump's piece")
        << "hex"
        << "at" << int(QAccessible::NoBoundary) << 3 * most + 7 << 0 << 3 * most << 4 * most;
    QTest::newRow("hex: a row, whole")
        << "hex"
        << "at" << line << 100 * row + 9 << 0 << 100 * row << 101 * row;
}

void CaretViewTest::shouldAnswerAScreenReaderWithABoundedPiece()
{
    QFETCH(QString, view);
    QFETCH(QString, ask);
    QFETCH(int, boundary);
    QFETCH(int, offset);
    QFETCH(int, to);
    QFETCH(int, from);
    QFETCH(int, end);

    Views views;
    views.document.append(
        "first\r" + QByteArray(2 * CaretView::mostCharactersAnswered + 100, 'x') + "\rlast\r");
    CaretView &shown = views.named(view);
    QAccessibleTextInterface *accessible
        = QAccessible::queryAccessibleInterface(&shown)->textInterface();
    const QString whole = shown.shownText(0, shown.shownLength());
    QCOMPARE(accessible->characterCount(), int(whole.size()));

    const auto type = QAccessible::TextBoundaryType(boundary);
    int start = -2, stop = -2;
    QString read;
    if (ask == "at")
        read = accessible->textAtOffset(offset, type, &start, &stop);
    else if (ask == "before")
        read = accessible->textBeforeOffset(offset, type, &start, &stop);
    else if (ask == "after")
        read = accessible->textAfterOffset(offset, type, &start, &stop);
    else
        std::tie(read, start) = std::pair(accessible->text(offset, to), offset);
    if (ask == "range")
        stop = start + int(read.size());
    QCOMPARE(start, from);
    QCOMPARE(stop, end);
    QCOMPARE(read.size(), qsizetype(end - from));
    QVERIFY(read == whole.mid(from, end - from));
}

QTEST_MAIN(CaretViewTest)
#include "tst_caretview.moc"
