// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial/Windows1250.h"
#include "terminal/ReceiveView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

namespace {

constexpr int margin = 4; // where the view starts its text

// A view of the size of the window's receive box, shown, with its font.
class ShownView {
public:
    ShownView()
    {
        QFont font("Arial");
        font.setPixelSize(13);
        view.setFont(font);
        view.resize(513, 153);
        view.show();
    }
    double width(const QString &text) const
    {
        QFont unshaped = view.font();
        unshaped.setKerning(false);
        unshaped.setStyleStrategy(QFont::PreferNoShaping);
        return QFontMetricsF(unshaped).horizontalAdvance(text);
    }
    int lineTop(int line) const { return margin + line * QFontMetricsF(view.font()).height(); }
    QWidget *viewport() const { return view.viewport(); }

    ReceiveView view;
};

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
    void shouldGiveItsTextToAccessibilityTools();
    void shouldStartAfreshWhenCleared();
};

void ReceiveViewTest::shouldKeepEveryByteAsText()
{
    ReceiveView view;
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        if (byte != '\r')
            everyByte.append(char(byte));
    view.append(everyByte.left(100));
    view.append(everyByte.mid(100) + "\rnext");
    QCOMPARE(view.text(), Windows1250::decode(everyByte) + "\r\nnext");
}

void ReceiveViewTest::shouldSelectWithTheMouseAndCopy()
{
    ShownView shown;
    shown.view.append("hello world\rsecond line\rthird");
    const int line0 = shown.lineTop(0) + 5;
    const int line1 = shown.lineTop(1) + 5;

    QTest::mousePress(shown.viewport(), Qt::LeftButton, {}, QPoint(margin + 1, line0));
    QTest::mouseMove(shown.viewport(), QPoint(margin + int(shown.width("second")) + 1, line1));
    QTest::mouseRelease(shown.viewport(), Qt::LeftButton, {},
        QPoint(margin + int(shown.width("second")) + 1, line1));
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
    shown.view.append("AT\rOK\r\xE8\x9A");
    QTest::keyClick(&shown.view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("AT\nOK\nčš"));
}

void ReceiveViewTest::shouldExtendTheSelectionFromTheKeyboard()
{
    ShownView shown;
    shown.view.append("abc\rdefgh\rij");
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ShiftModifier) {
        QTest::keyClick(&shown.view, key, modifiers);
        return shown.view.selectedText();
    };
    QCOMPARE(press(Qt::Key_Right), QStringLiteral("a"));
    QCOMPARE(press(Qt::Key_Right), QStringLiteral("ab"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("abc\nde"));
    QCOMPARE(press(Qt::Key_End), QStringLiteral("abc\ndefgh"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("abc\ndefgh\nij"));
    QCOMPARE(press(Qt::Key_Left), QStringLiteral("abc\ndefgh\ni"));
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("abc\nd"));
    QCOMPARE(press(Qt::Key_Home), QStringLiteral("abc\n"));
    QCOMPARE(press(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier),
        QStringLiteral("abc\ndefgh\nij"));
    QCOMPARE(press(Qt::Key_Home, Qt::ShiftModifier | Qt::ControlModifier), QString());
}

void ReceiveViewTest::shouldShowTheEndOfAVeryLongLine()
{
    ShownView shown;
    QScrollBar *sideways = shown.view.horizontalScrollBar();
    QScrollBar *vertical = shown.view.verticalScrollBar();
    QCOMPARE(sideways->isVisible() && vertical->isVisible(), true);

    const QByteArray megabyteLine(1 << 20, 'x');
    shown.view.append(megabyteLine.left(1000));
    shown.view.append(megabyteLine);
    QVERIFY(sideways->maximum() > shown.width(QString(1 << 20, 'x')) - 1000);
    QCOMPARE(sideways->value(), sideways->maximum());

    // A new line brings the view back to its start.
    shown.view.append("\rshort");
    QCOMPARE(sideways->value(), 0);
    QCOMPARE(vertical->value(), vertical->maximum());

    // Scrolled away, it stays where the operator put it.
    sideways->setValue(500);
    shown.view.append(megabyteLine);
    QCOMPARE(sideways->value(), 500);
}

void ReceiveViewTest::shouldHitTheRightCharacterFarAlongALongLine()
{
    ShownView shown;
    shown.view.append(QByteArray(200'000, 'a') + "XYZ");
    const QScrollBar *sideways = shown.view.horizontalScrollBar();
    QCOMPARE(sideways->value(), sideways->maximum());
    const double endOfLine
        = margin + shown.width(QString(200'000, 'a') + "XYZ") - sideways->value();
    const int top = shown.lineTop(0) + 5;

    QTest::mouseClick(shown.viewport(), Qt::LeftButton, {}, QPoint(int(endOfLine) + 3, top));
    QTest::mouseClick(shown.viewport(), Qt::LeftButton, Qt::ShiftModifier,
        QPoint(int(endOfLine - shown.width("XYZ")) + 1, top));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("XYZ"));
}

void ReceiveViewTest::shouldGiveItsTextToAccessibilityTools()
{
    ShownView shown;
    shown.view.append("Dobr\xFD den\r");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&shown.view);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Dobrý den\r\n"));
    QVERIFY(accessible->state().readOnly);
}

void ReceiveViewTest::shouldStartAfreshWhenCleared()
{
    ShownView shown;
    for (int i = 0; i < 100; ++i)
        shown.view.append("line\r");
    QVERIFY(shown.view.verticalScrollBar()->maximum() > 0);
    shown.view.selectAll();
    shown.view.clear();
    QCOMPARE(shown.view.text(), QString());
    QCOMPARE(shown.view.selectedText(), QString());
    QCOMPARE(shown.view.verticalScrollBar()->maximum(), 0);
    shown.view.append("B");
    QCOMPARE(shown.view.text(), QStringLiteral("B"));
}

QTEST_MAIN(ReceiveViewTest)
#include "tst_receiveview.moc"
