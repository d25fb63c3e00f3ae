// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "plot/PlotLegend.h"
#include "plot/PlotReadings.h"
#include "plot/PlotView.h"
#include "plot/PlotWindow.h"
#include "receive/ReceivedDocument.h"
#include "terminal/Terminal.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// Base arrival time in milliseconds since the epoch. Tests add small offsets to it, so each row's
// time stamp is known in advance and can be formatted with QDateTime for the expected texts.
constexpr qint64 morning = 1781337600000; // arrival times the test gives

// The legend's entries as their buttons read, and as screen readers do.
QStringList legendOf(const PlotWindow &window)
{
    // Entries come out in channel order, one per button. Only channel numbers 0 to 63 are scanned,
    // and a channel with no button is skipped, so a gap in the numbering leaves no empty entry.
    QStringList entries;
    for (int channel = 0; channel < 64; ++channel) {
        const QToolButton *button = window.legend()->button(channel);
        if (!button)
            continue;
        entries << button->text();
        // A differing accessible name is added as an extra entry, so the comparison with the
        // expected list fails and prints both names.
        if (button->accessibleName() != button->text())
            entries << QStringLiteral("accessible name differs: ") + button->accessibleName();
    }
    return entries;
}

// Waits for a frame of the plot (at most 30 a second) that shows all that
// arrived: the plot reads it a while after it arrived.
void waitForFrame(PlotWindow &window)
{
    const auto *readings = window.findChild<PlotReadings *>();
    QVERIFY(readings);
    bool shown = false;
    // Each frame the view paints records whether the readings have caught up with the document.
    // The flag turns true only on a frame painted after everything appended was read.
    const QMetaObject::Connection frames = QObject::connect(window.view(), &PlotView::frame,
        &window, [&shown, readings] { shown = readings->caughtUp(); });
    // The event loop runs while this waits up to 2 s, and that is what lets the plot read the
    // document and paint. With no caught-up frame in that time the test fails here.
    QTRY_VERIFY_WITH_TIMEOUT(shown, 2000);
    // The lambda holds a reference to the local flag, so the connection has to go before the
    // function returns. Otherwise a later frame would write to a variable that no longer exists.
    QObject::disconnect(frames);
}

QAction *actionNamed(const QWidget &widget, const QString &text)
{
    for (QAction *action : widget.findChildren<QAction *>())
        if (action->text() == text)
            return action;
    // On no match the failure is recorded and a fresh QAction is returned instead of null, so the
    // caller's trigger or isChecked call does not crash.
    QTest::qFail(qPrintable(QStringLiteral("no action ") + text), __FILE__, __LINE__);
    return new QAction;
}

// How many pixels of that colour the picture holds.
int pixelsOf(const QImage &picture, const QColor &colour)
{
    int count = 0;
    // Converting to RGB32 gives every pixel full alpha, so an exact comparison with colour.rgb()
    // can match only an opaque colour. Blended edge pixels of another shade are not counted.
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour.rgb();
    return count;
}

// A header line with two names, then three rows of two readings. The first channel ends at 19 with
// minimum -4.25 and maximum 23.5; the second ends at 42 with minimum 40 and maximum 42.
const QByteArray weather = "teplota vlhkost\r\n23.5 40\r\n-4.25 41\r\n19 42\r\n";

} // namespace

// Qt Test case: QTEST_MAIN runs each private slot as a test, and each slot ending in _data fills
// the rows for the slot of the same name.
class tst_PlotWindow : public QObject {
    Q_OBJECT

private slots:
    void shouldListChannelsWithReadings_data();
    void shouldListChannelsWithReadings();
    void shouldHideAndShowAChannelFromItsEntry();
    void shouldReadTheValuesAtTheCursor();
    void shouldSaveTheValuesShown();
    void shouldSaveThePictureShown();
    void shouldClearWithTheReceiveBox();
    void shouldBeTitledWithThePortsMode();
    void shouldAskForAFixedRange();
    void shouldRememberItsSizeAndChoices();
    void shouldHoldTheSpanWhenDraggedAndFollowAgainOnDoubleClick();
};

void tst_PlotWindow::shouldListChannelsWithReadings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("counts");

    // Readings are shown with a decimal comma, so "23.5" is listed as "23,5". Each entry gives the
    // last reading, then the minimum, maximum and count.
    QTest::newRow("names, then readings")
        << weather
        << QStringList{"teplota: 19 (min -4,25, max 23,5, počet 3)",
               "vlhkost: 42 (min 40, max 42, počet 3)"}
        << "nečíselné řádky: 0";
    // The names on the first line get no readings, so none of them is listed. The name=value form
    // adds x, with 1.5e3 shown as 1500.
    QTest::newRow("a name without readings is not listed")
        << QByteArray("a b c\r\nx=1.5e3\r\n")
        << QStringList{"x: 1500 (min 1500, max 1500, počet 1)"} << "nečíselné řádky: 0";
    // Neither line yields a channel, so the legend stays empty and both lines are counted as
    // non-numeric.
    QTest::newRow("junk is only counted")
        << QByteArray("E (1234) wifi: connect failed\r\nboot 2\r\n") << QStringList()
        << "nečíselné řádky: 2";
}

void tst_PlotWindow::shouldListChannelsWithReadings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    QFETCH(QString, counts);

    ReceivedDocument document;
    // The window is built before the data arrives, so it receives the appended bytes as new
    // arrivals.
    PlotWindow window(document);
    document.append(bytes, morning);
    waitForFrame(window);
    QCOMPARE(legendOf(window), entries);
    QCOMPARE(control<QLabel>(window, "plotCounts")->text(), counts);
}

void tst_PlotWindow::shouldHideAndShowAChannelFromItsEntry()
{
    ReceivedDocument document;
    PlotWindow window(document);
    window.resize(900, 460);
    document.append(weather, morning);
    waitForFrame(window);
    PlotView &view = *window.view();
    // Channel 1 is the second name on the header line, and its colour is what the pixel counts
    // look for.
    const QColor humidity = view.colourOf(1);
    QVERIFY(pixelsOf(view.grab().toImage(), humidity) > 0);
    QToolButton *entry = window.legend()->button(1);
    QVERIFY(entry->isChecked());
    // The legend entry is a checkable button. Clicking it unchecks it and hides the channel, so
    // the next grab has no pixel of its colour while channel 0 is still drawn.
    entry->click();
    QVERIFY(!entry->isChecked());
    QVERIFY(!view.isChannelShown(1));
    QCOMPARE(pixelsOf(view.grab().toImage(), humidity), 0);
    QVERIFY(pixelsOf(view.grab().toImage(), view.colourOf(0)) > 0);
    entry->click();
    QVERIFY(view.isChannelShown(1));
    QVERIFY(pixelsOf(view.grab().toImage(), humidity) > 0);
}

void tst_PlotWindow::shouldReadTheValuesAtTheCursor()
{
    ReceivedDocument document;
    PlotWindow window(document);
    window.resize(900, 460);
    document.append(weather, morning);
    // A fourth row arrives 1250 ms later and carries only the second channel, so the cursor text
    // at that row lists just that one.
    document.append("vlhkost=43\r\n", morning + 1250);
    waitForFrame(window);
    PlotView &view = *window.view();
    view.setAxis(PlotView::Axis::Number);
    // Span 0 shows every row, as the drag test checks with rowsShown.
    view.setSpan(0);
    // End puts the cursor on the last row. Its text gives the row number counted from 1, the time
    // to the millisecond and that row's readings.
    QTest::keyClick(&view, Qt::Key_End);
    const QString time = QDateTime::fromMSecsSinceEpoch(morning + 1250).toString("HH:mm:ss.zzz");
    QCOMPARE(view.cursorText(), QStringLiteral("řádek 4, %1: vlhkost: 43").arg(time));
    // The accessible description follows the cursor text, so a screen reader hears the same
    // reading.
    QCOMPARE(view.accessibleDescription(), view.cursorText());
    QTest::keyClick(&view, Qt::Key_Home);
    const QString first = QDateTime::fromMSecsSinceEpoch(morning).toString("HH:mm:ss.zzz");
    QCOMPARE(
        view.cursorText(), QStringLiteral("řádek 1, %1: teplota: 23,5; vlhkost: 40").arg(first));
    // Shift with Right moves the cursor further than Right alone. The two keys together bring it
    // to column 11, and one Left takes it back a single column.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(view.cursorColumn(), 11);
    QTest::keyClick(&view, Qt::Key_Left);
    QCOMPARE(view.cursorColumn(), 10);
}

void tst_PlotWindow::shouldSaveTheValuesShown()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("hodnoty.csv");
    // The fixture is given the path the save action is expected to write, and the test reads the
    // file from there.
    AnsweredFileDialog dialog(path);
    ReceivedDocument document;
    PlotWindow window(document);
    document.append(weather, morning);
    // A new channel x arrives 61 ms later. It adds a column to the saved table and a row whose
    // other fields are empty.
    document.append("x=1.5\r\n", morning + 61);
    waitForFrame(window);
    window.view()->setSpan(0);
    actionNamed(window, "Uložit hodnoty…")->trigger();
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString at = QDateTime::fromMSecsSinceEpoch(morning).toString("yyyy-MM-dd HH:mm:ss.zzz");
    const QString later
        = QDateTime::fromMSecsSinceEpoch(morning + 61).toString("yyyy-MM-dd HH:mm:ss.zzz");
    const QByteArray csv = saved.readAll();
    // The file starts with the UTF-8 byte order mark. The text after it uses semicolons between
    // fields, a decimal comma, CRLF line ends and an empty field for each channel missing from a
    // row.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    QCOMPARE(QString::fromUtf8(csv.mid(3)),
        QStringLiteral("čas;teplota;vlhkost;x\r\n"
                       "%1;23,5;40;\r\n%1;-4,25;41;\r\n%1;19;42;\r\n%2;;;1,5\r\n")
            .arg(at, later));
}

void tst_PlotWindow::shouldSaveThePictureShown()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("graf.png");
    AnsweredFileDialog dialog(path);
    ReceivedDocument document;
    PlotWindow window(document);
    window.resize(900, 460);
    document.append(weather, morning);
    waitForFrame(window);
    actionNamed(window, "Uložit obrázek…")->trigger();
    const QImage saved(path);
    // The picture is saved in device pixels: its size is the view's widget size times the device
    // pixel ratio.
    QCOMPARE(saved.size(), window.view()->size() * window.view()->devicePixelRatio());
    QVERIFY(pixelsOf(saved, window.view()->colourOf(0)) > 0);
    QVERIFY(pixelsOf(saved, window.view()->colourOf(1)) > 0);
}

void tst_PlotWindow::shouldClearWithTheReceiveBox()
{
    FakeSerialLine line;
    Terminal terminal(line);
    // The plot window is created as a child of the terminal, so findChild reaches it and the
    // terminal's document named "received".
    terminal.openPlot();
    auto *window = terminal.findChild<PlotWindow *>();
    QVERIFY(window);
    auto &document = *terminal.findChild<ReceivedDocument *>(QStringLiteral("received"));
    // Each of the two buttons is tried on a filled plot. The data, with one junk line, is appended
    // again on each pass, so the clear has readings, a cursor and a count to empty.
    for (const char *clear : {"Command7", "Command2"}) {
        document.append(weather + "junk\r\n", morning);
        waitForFrame(*window);
        QCOMPARE(legendOf(*window).size(), 2);
        QTest::keyClick(window->view(), Qt::Key_End);
        QVERIFY(!window->view()->cursorText().isEmpty());
        // After the click, the legend, the non-numeric count and the cursor text are all back to
        // empty, checked after another frame.
        control<QPushButton>(terminal, clear)->click();
        waitForFrame(*window);
        QCOMPARE(legendOf(*window), QStringList());
        QCOMPARE(control<QLabel>(*window, "plotCounts")->text(), "nečíselné řádky: 0");
        QCOMPARE(window->view()->cursorText(), QString());
    }
}

// The plot opens from the receive box's menu; closing it leaves the
// terminal as it was.
void tst_PlotWindow::shouldBeTitledWithThePortsMode()
{
    FakeSerialLine line;
    Terminal terminal(line);
    QAction *plot = nullptr;
    for (QAction *action : control<QWidget>(terminal, "Text5")->actions())
        if (action->text() == u"Graf")
            plot = action;
    QVERIFY(plot);
    plot->trigger();
    QPointer<PlotWindow> window = terminal.findChild<PlotWindow *>();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Graf"));
    control<QLineEdit>(terminal, "Text1")->setText("COM3:19200,N,8,1");
    // Command8 opens the port with the mode string typed into Text1, and the title then carries
    // that string after a dash.
    control<QPushButton>(terminal, "Command8")->click();
    QCOMPARE(window->windowTitle(), QStringLiteral("Graf – COM3:19200,N,8,1"));
    control<QPushButton>(terminal, "Command9")->click();
    // The title goes back after Command9 only once the event loop runs, hence the retrying
    // compare.
    QTRY_COMPARE(window->windowTitle(), QStringLiteral("Graf"));
    window->close();
    // The QPointer turns null once the closed window is deleted, and the retry waits for that.
    QTRY_VERIFY(!window);
    auto &document = *terminal.findChild<ReceivedDocument *>(QStringLiteral("received"));
    // Data appended after the window is gone must not reach it. Triggering the action again then
    // makes a new window.
    document.append("1\r\n", morning); // nothing listens that is gone
    plot->trigger();
    QVERIFY(terminal.findChild<PlotWindow *>());
}

void tst_PlotWindow::shouldAskForAFixedRange()
{
    QString asked;
    // The question function is swapped for one that records the offered default and answers with a
    // range. The previous function is kept so it can be restored.
    const TextQuestionFunction previous = replaceTextQuestion(
        [&](QWidget *, const QString &, const QString &, const QString &offered) {
            asked = offered;
            return QStringLiteral("-10;40,5");
        });
    ReceivedDocument document;
    PlotWindow window(document);
    window.resize(900, 460);
    document.append(weather, morning);
    waitForFrame(window);
    actionNamed(window, "pevně…")->trigger();
    // With no fixed range set yet, the offered default is "0;100".
    QCOMPARE(asked, QStringLiteral("0;100"));
    // This picture shows the axis fixed to the first answer and serves as the reference below.
    const QImage picture = window.view()->grab().toImage();
    replaceTextQuestion(previous);
    RecordedMessages messages;
    // A range with its bounds reversed is refused: one message is recorded and the next grab
    // matches the reference, so the axis was left unchanged.
    replaceTextQuestion([](QWidget *, const QString &, const QString &, const QString &) {
        return QStringLiteral("40;-10");
    });
    actionNamed(window, "pevně…")->trigger();
    QCOMPARE(messages.texts.size(), 1);
    QCOMPARE(window.view()->grab().toImage(), picture); // the axis as it was
    replaceTextQuestion(previous);
}

void tst_PlotWindow::shouldRememberItsSizeAndChoices()
{
    ReceivedDocument document;
    {
        // The first window lives in its own scope, so it is destroyed before the second is made
        // from the same document. What it kept from its size and choices is what the second window
        // starts with.
        PlotWindow window(document);
        window.resize(640, 333);
        actionNamed(window, "pořadí")->trigger();
        actionNamed(window, "vše")->trigger();
    }
    PlotWindow window(document);
    QCOMPARE(window.size(), QSize(640, 333));
    // The choice "pořadí" shows up as the Number axis in the new window.
    QCOMPARE(window.view()->axis(), PlotView::Axis::Number);
    QVERIFY(actionNamed(window, "vše")->isChecked());
}

// Dragging pans away from the newest readings and holds the span, as
// "Pozastavit" says; the wheel zooms; a double click follows the newest
// again.
void tst_PlotWindow::shouldHoldTheSpanWhenDraggedAndFollowAgainOnDoubleClick()
{
    ReceivedDocument document;
    PlotWindow window(document);
    window.resize(900, 460);
    PlotView &view = *window.view();
    view.setAxis(PlotView::Axis::Number);
    view.setSpan(0);
    QByteArray lines;
    for (int i = 0; i < 1000; ++i)
        lines += QByteArray::number(i) + "\n";
    document.append(lines, morning);
    PlotReadings &readings = *window.findChild<PlotReadings *>();
    // Calling readArrived reads the document at once instead of waiting for a frame.
    readings.readArrived();
    QAction *pause = actionNamed(window, "Pozastavit");
    // Rows 0 to 999 were appended, and the pair is the first row and one past the last: 0 and
    // 1000.
    QCOMPARE(view.rowsShown(), (std::pair<qsizetype, qsizetype>{0, 1000}));

    // An upward angle delta of 240, two steps of 120, zooms in around the point (200, 100).
    QWheelEvent zoomIn(QPointF(200, 100), view.mapToGlobal(QPointF(200, 100)), {}, {0, 240},
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &zoomIn);
    // Zooming keeps the newest row at the right end, so the view still follows and is not paused.
    QVERIFY(!view.isPaused()); // zoomed at the newest end
    QCOMPARE(view.rowsShown().second, 1000);
    QVERIFY(view.rowsShown().first > 300);

    // Dragging 200 pixels to the right brings older rows in. The view then pauses, "Pozastavit"
    // shows checked, and the newest shown row falls below 1000.
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(300, 100));
    QTest::mouseMove(&view, QPoint(500, 100));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(500, 100));
    QVERIFY(view.isPaused());
    QVERIFY(pause->isChecked());
    const auto held = view.rowsShown();
    QVERIFY(held.second < 1000);
    // Two more rows arrive while the view is paused, and the shown rows stay exactly as they were.
    document.append("1000\n1001\n", morning + 5);
    readings.readArrived();
    QCOMPARE(view.rowsShown(), held);

    // A double click follows the newest rows again and also drops the zoom. With span 0 the shown
    // rows become 0 to 1002, which includes the two new rows.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(300, 100));
    QVERIFY(!view.isPaused());
    QVERIFY(!pause->isChecked());
    QCOMPARE(view.rowsShown(), (std::pair<qsizetype, qsizetype>{0, 1002}));
}

QTEST_MAIN(tst_PlotWindow)
#include "tst_plotwindow.moc"
