// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program in a real X11 window, under Xvfb and a window manager,
// used only by keyboard and mouse from outside, as a person would.
#include "Fixtures.h"
#include "LogRecord.h"
#include "PtyPair.h"
#include "Ser2Net.h"
#include "text/Windows1250.h"

#include <QDateTime>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFile>
#include <QGlyphRun>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QThread>
#include <QWidget>

#include <memory>
#include <thread>

#include <sys/ioctl.h>

namespace {

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// Window-relative positions of the controls: their design place in twips
// over 15, and a point well inside.
QStringList at(int left, int top)
{
    return {QString::number(left / 15 + 8), QString::number(top / 15 + 8)};
}

// The text a screen reader should read for received bytes: LF dropped, CR
// as a line break, and control characters as the pictures the box shows.
QString asShown(const QByteArray &received)
{
    QString shown;
    for (const char value : received) {
        const auto byte = static_cast<unsigned char>(value);
        if (byte == '\n')
            continue;
        const QChar character = Windows1250::decodeByte(byte);
        if (byte == '\r')
            shown += u'\n';
        else if (byte == '\t')
            shown += u'\t';
        else if (byte < 0x20)
            shown += QChar(char16_t(0x2400 + byte));
        else if (byte == 0x7F)
            shown += QChar(char16_t(0x2421));
        else
            shown += character.category() == QChar::Other_Control ? QChar(0xFFFD) : character;
    }
    return shown;
}

// A screen reader's view of the program over AT-SPI: of one text box, if
// named, and of the menus the program opens.
class ScreenReader {
public:
    bool start(qint64 programId, const QString &boxName = {})
    {
        QStringList arguments{QString::number(programId)};
        if (!boxName.isEmpty())
            arguments << boxName;
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(ACCESSIBLE_TEXT_READER, arguments);
        return reader.waitForStarted() && answer().toObject().value("ready").toBool();
    }
    QString text() { return textAnswer().value("text").toString(); }
    // As much of the box as one question answers, or the error that came.
    QJsonObject textAnswer() { return ask("text").toObject(); }
    int characterCount() { return ask("count").toObject().value("count").toInt(-1); }
    // The line at an offset with where it starts and ends, or the error.
    QJsonObject lineAt(int offset) { return ask("line " + QByteArray::number(offset)).toObject(); }
    QPair<int, int> selection()
    {
        const QJsonObject selected = ask("selection").toObject();
        return {selected.value("start").toInt(), selected.value("end").toInt()};
    }
    QJsonArray events() { return ask("events").toArray(); }
    // The items of the next menu to open, once it has opened; none when no
    // menu opens within a while.
    QJsonArray openedMenu() { return ask("opened").toArray(); }
    // The items of that menu as they are now.
    QJsonArray menuItems() { return ask("items").toArray(); }
    // The program's buttons in all its windows: name, role, checked.
    QJsonArray buttons() { return ask("buttons").toArray(); }
    QString description(const QString &name)
    {
        return ask(("description " + name).toUtf8()).toObject().value("description").toString();
    }
    ~ScreenReader()
    {
        reader.closeWriteChannel();
        if (!reader.waitForFinished(3000))
            reader.kill();
        reader.waitForFinished();
    }

private:
    QJsonValue ask(const QByteArray &command)
    {
        reader.write(command + "\n");
        return answer();
    }
    QJsonValue answer()
    {
        while (!reader.canReadLine() && reader.waitForReadyRead(25000)) { }
        const QJsonDocument document = QJsonDocument::fromJson(reader.readLine());
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    QProcess reader;
};

// A menu's items as a screen reader tells them, for a failure's message.
QString described(const QJsonArray &items)
{
    QStringList told;
    for (const QJsonValue &item : items) {
        if (item["role"].toString() == QStringLiteral("separator"))
            told << QStringLiteral("(separator)");
        else
            told << QStringLiteral("\"%1\"%2%3")
                        .arg(item["name"].toString(),
                            item["enabled"].toBool() ? QString() : QStringLiteral(" disabled"),
                            item["checked"].toBool() ? QStringLiteral(" checked") : QString());
    }
    return told.isEmpty() ? QStringLiteral("no menu opened") : told.join(QStringLiteral(", "));
}

QString focusedName(const QJsonArray &items)
{
    for (const QJsonValue &item : items)
        if (item["focused"].toBool())
            return item["name"].toString();
    return {};
}

QByteArray primarySelection()
{
    QProcess xclip;
    xclip.start("xclip", {"-out", "-selection", "primary"});
    return xclip.waitForFinished(10000) ? xclip.readAllStandardOutput()
                                        : QByteArray("(xclip failed)");
}

// The receive box's font, as the box sets it up.
QFont receiveBoxFont(bool fallBack)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setKerning(false);
    font.setStyleStrategy(fallBack
            ? QFont::PreferNoShaping
            : QFont::StyleStrategy(QFont::PreferNoShaping | QFont::NoFontMerging));
    return font;
}

// Black where a pixel is darker than half, cut to the box around that ink.
QImage inkOf(const QImage &image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    QImage cut(ink.size(), QImage::Format_Mono);
    for (int y = 0; y < ink.height(); ++y)
        for (int x = 0; x < ink.width(); ++x)
            cut.setPixel(x, y, qGray(image.pixel(ink.left() + x, ink.top() + y)) < 128 ? 1 : 0);
    return cut;
}

// The share of inked pixels that only one of the two has; 1 when the two
// differ in size by more than a pixel.
double inkDifference(const QImage &one, const QImage &other)
{
    if (std::abs(one.width() - other.width()) > 1 || std::abs(one.height() - other.height()) > 1)
        return 1;
    int either = 0, onlyOne = 0;
    for (int y = 0; y < std::max(one.height(), other.height()); ++y)
        for (int x = 0; x < std::max(one.width(), other.width()); ++x) {
            const bool a = one.valid(x, y) && one.pixelIndex(x, y) == 1;
            const bool b = other.valid(x, y) && other.pixelIndex(x, y) == 1;
            either += a || b;
            onlyOne += a != b;
        }
    return either == 0 ? 1 : double(onlyOne) / either;
}

// Text drawn black on white in a font, as the box draws a run of it.
QImage drawn(const QString &text, const QFont &font)
{
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(4, 20), text);
    return image;
}

// A window of the test's own that drags a file as a file manager does,
// when pressed.
class FileDragSource : public QWidget {
public:
    explicit FileDragSource(const QString &file)
        : file(file)
    {
    }
    Qt::DropAction dropped = Qt::IgnoreAction;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file)});
        drag->setMimeData(data);
        dropped = drag->exec(Qt::CopyAction);
    }

private:
    QString file;
};

// Everything the device end of a pty has been sent, within a time.
QByteArray readAll(PtyPair &pty, qsizetype count)
{
    return pty.readAsDevice(count, 10000);
}

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void shouldOpenExchangeSaveAndCloseByMouseAndKeyboard();
    void shouldReadTheReceiveBoxToAScreenReaderAndOfferItsSelection();
    void shouldStayOnTheBusWhenAScreenReaderAsksForAllOfAHugeBox();
    void shouldOpenWhatIsTypedWithTheFirstClickListOrNoList();
    void shouldOpenAPortOnAnotherMachineTypedIntoTheModeBox();
    void shouldFindTakeShortcutsAndLeaveANewPtyAlone();
    void shouldShowHexAndBreakAtLineFeedsFromTheMenu();
    void shouldDrawControlCharactersAsTheirPictures();
    void shouldRecordFromTheCommandLineThroughAKill();
    void shouldRecordFromTheStatusLinesMenu();
    void shouldSendHexFilesAndTextsSentBeforeFromTheSendBox();
    void shouldSendAFileDroppedOnTheSendBox();
    void shouldReadAColouredUtf8LogChosenFromTheMenu();
    void shouldRunAScriptFromTheMenuAndStopItWithEscape();
    void shouldAnswerByAReplyRuleSetInItsDialogAndRememberIt();
    void shouldOpenAMenuAtOnceAfterADialogCloses_data();
    void shouldOpenAMenuAtOnceAfterADialogCloses();
    void shouldPlotReadingsFromTheMenuAndSaveThem();
    void shouldAnswerHelpAndVersionWithoutADisplay_data();
    void shouldAnswerHelpAndVersionWithoutADisplay();

private:
    void startTerminal(const QStringList &arguments = {});
    QStringList visibleWindows();
    void chooseFromMenu(int left, int top, const QStringList &names);
    void reachMenuItem(ScreenReader &menus, const QString &name);
    void closeByTheCloseBox();
    void click(int left, int top);
    int modemLines() const;

    QTemporaryDir directory;
    QString settingsFolder = directory.filePath("settings");
    QString workingFolder = directory.path();
    QProcess windowManager;
    QProcess terminal;
    QString window;
};

void RealWindowTest::initTestCase()
{
    QVERIFY(directory.isValid());
    const QString ready = directory.filePath("window-manager-ready");
    windowManager.start("openbox", {"--startup", "touch " + ready});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), 10000);
}

// A test that failed with the program still running ends it, so that the
// next one starts its own.
void RealWindowTest::cleanup()
{
    if (terminal.state() != QProcess::NotRunning) {
        terminal.kill();
        terminal.waitForFinished();
    }
}

void RealWindowTest::cleanupTestCase()
{
    if (terminal.state() != QProcess::NotRunning) {
        terminal.kill();
        terminal.waitForFinished();
    }
    windowManager.terminate();
    windowManager.waitForFinished();
}

// The pointer goes by the window's corner first, so that the move to the
// control is a move that --sync can wait for, also to where it already is.
void RealWindowTest::click(int left, int top)
{
    QCOMPARE(xdotool(QStringList{"mousemove", "--window", window, "1", "1", "mousemove", "--sync",
                         "--window", window}
                 + at(left, top) + QStringList{"click", "1"}),
        QString());
    QTest::qWait(100);
}

int RealWindowTest::modemLines() const
{
    return ModemLinesFile(directory.filePath("lines")).bits();
}

void RealWindowTest::startTerminal(const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    environment.insert("LD_PRELOAD", MODEMLINES_SHIM);
    environment.insert("MODEM_LINES_FILE", directory.filePath("lines"));
    environment.insert("XDG_CONFIG_HOME", settingsFolder);
    terminal.setProcessEnvironment(environment);
    terminal.setWorkingDirectory(workingFolder);
    terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    terminal.start(COMTERM_PROGRAM, arguments);
    QVERIFY(terminal.waitForStarted());
    window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Sériový terminál"});
    QVERIFY2(!window.contains("failed"), qPrintable(window));
    window = window.section('\n', 0, 0);
    QTest::qWait(300);
}

// The program's windows that show: the terminal's, and the mode string
// box's list while it is open.
QStringList RealWindowTest::visibleWindows()
{
    const QString found
        = xdotool({"search", "--onlyvisible", "--pid", QString::number(terminal.processId())});
    return found.isEmpty() || found.startsWith("failed") ? QStringList() : found.split('\n');
}

// The context menu of the control at that place, used from the keyboard as
// with a screen reader: each item named is reached among the items the
// reader tells, the last chosen with Return and those before it opened as
// submenus with Right.
void RealWindowTest::chooseFromMenu(int left, int top, const QStringList &names)
{
    ScreenReader menus;
    QVERIFY(menus.start(terminal.processId()));
    QTest::qWait(200); // the program hears of the new listener before its menu opens
    QCOMPARE(xdotool(QStringList{"mousemove", "--window", window} + at(left, top)
                 + QStringList{"click", "3"}),
        QString());
    for (qsizetype level = 0; level < names.size(); ++level) {
        reachMenuItem(menus, names[level]);
        if (QTest::currentTestFailed())
            return;
        xdotool({"key", level + 1 < names.size() ? "Right" : "Return"});
    }
    QTest::qWait(300);
}

// Down or Up from the focused item, or into the menu when none is, to the
// named one: the keys stop at enabled items only, and Up from nothing
// reaches the last of them.
void RealWindowTest::reachMenuItem(ScreenReader &menus, const QString &name)
{
    const QJsonArray items = menus.openedMenu();
    QStringList stops;
    qsizetype from = -1;
    for (const QJsonValue &item : items) {
        if (!item["enabled"].toBool() || item["role"].toString() == QStringLiteral("separator"))
            continue;
        if (item["focused"].toBool())
            from = stops.size();
        stops << item["name"].toString();
    }
    const qsizetype to = stops.indexOf(name);
    QVERIFY2(to >= 0,
        qPrintable(
            QStringLiteral("no enabled item \"%1\" in the menu: %2").arg(name, described(items))));
    const bool up = from < 0 ? stops.size() - to < to + 1 : to < from;
    const qsizetype presses = from >= 0 ? std::abs(to - from) : up ? stops.size() - to : to + 1;
    for (qsizetype i = 0; i < presses; ++i)
        xdotool({"key", up ? "Up" : "Down"});
    QTRY_COMPARE_WITH_TIMEOUT(focusedName(menus.menuItems()), name, 3000);
}

// The window manager's close box, at the right end of the title bar.
void RealWindowTest::closeByTheCloseBox()
{
    const QString width = QString::number(7995 / 15 - 11);
    QCOMPARE(xdotool({"mousemove", "--window", window, "1", "1", "mousemove", "--sync", "--window",
                 window, width, "-11", "click", "1"}),
        QString());
    QVERIFY(terminal.waitForFinished(5000));
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
    QCOMPARE(terminal.exitCode(), 0);
}

void RealWindowTest::shouldOpenExchangeSaveAndCloseByMouseAndKeyboard()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    // Started on the pty by its mode string, as `comterm MODE` does; typing
    // it into the box is shouldOpenWhatIsTypedWithTheFirstClickListOrNoList.
    startTerminal({pty.portPath() + ":115200,N,8,1"});
    click(1920, 1920); // DTR
    click(3000, 1920); // RTS
    QTRY_COMPARE_WITH_TIMEOUT(modemLines(), TIOCM_DTR | TIOCM_RTS, 3000);

    QByteArray fromDevice = "Dobr\xFD den\r\n";
    fromDevice.append(randomBytes(4096));
    fromDevice.append("\r\nkonec");
    pty.writeAsDevice(fromDevice);

    click(2000, 3500); // the send box
    xdotool({"type", "--delay", "5", "ATZ"});
    xdotool({"key", "Return"});
    xdotool({"type", "--delay", "5", "AT&V"});
    click(120, 1920); // "ODESLAT ZÁPIS TEXT"
    QCOMPARE(pty.readAsDevice(9), QByteArray("ATZ\r\nAT&V"));

    QTest::qWait(300); // a few polls, so the device's bytes are in the box
    click(4320, 1080); // "uložit zápis/čtení"
    // The save goes on while the window answers; the record is whole once it
    // ends with its empty line.
    const auto logged = [this] {
        QFile log(directory.filePath("DATA.TXT"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged().endsWith("konec\r\n\r\n"), 5000);
    const QByteArray record = logged();
    QVERIFY(record.contains("Z\xC1PIS TEXT :\r\nATZ\r\nAT&V\r\n"));
    QVERIFY(receiveSection(record) == asLogged(fromDevice));

    QDir().mkpath(ARTIFACTS_DIR);
    QVERIFY(QGuiApplication::primaryScreen()
                ->grabWindow(0, 90, 30, 620, 560)
                .save(QStringLiteral(ARTIFACTS_DIR "/terminal.png")));

    closeByTheCloseBox();
    QCOMPARE(modemLines(), 0); // DTR and RTS dropped on the way out
    qInfo("received %lld bytes, sent 9, saved %lld bytes", qlonglong(fromDevice.size()),
        qlonglong(record.size()));
}

// A screen reader reads the receive box over AT-SPI as it shows, hears of
// what each poll appended and of the box being cleared; a selection made in
// it is pasted by another program from the primary selection.
void RealWindowTest::shouldReadTheReceiveBoxToAScreenReaderAndOfferItsSelection()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    // Started on the port by its mode string, as `comterm MODE` does.
    startTerminal({pty.portPath() + ":115200,N,8,1"});
    ScreenReader reader;
    QVERIFY(reader.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT")));
    QCOMPARE(reader.text(), QString());

    QByteArray fromDevice = "Dobr\xFD den\r\n\tAT\x1B[0m\r\n";
    fromDevice.append(randomBytes(8192, 7));
    fromDevice.append("\r\nkonec");
    QElapsedTimer sending;
    sending.start();
    pty.writeAsDevice(fromDevice.left(3000));
    QTest::qWait(250);
    pty.writeAsDevice(fromDevice.mid(3000));
    const QString expected = asShown(fromDevice);
    QTRY_COMPARE_WITH_TIMEOUT(reader.text(), expected, 5000);

    // Each insertion follows the last, and together they are the text; a
    // poll tells at most once.
    const QJsonArray events = reader.events();
    QString inserted;
    for (const QJsonValue &event : events) {
        QCOMPARE(event["kind"].toString(), QStringLiteral("insert"));
        QCOMPARE(event["start"].toInt(), int(inserted.size()));
        QCOMPARE(event["length"].toInt(), int(event["text"].toString().size()));
        inserted += event["text"].toString();
    }
    QCOMPARE(inserted, expected);
    QVERIFY2(events.size() >= 2 && events.size() <= sending.elapsed() / 100 + 1,
        qPrintable(QString::number(events.size())));

    click(2000, 5500); // the receive box
    xdotool({"key", "--window", window, "ctrl+a"});
    QByteArray copied = fromDevice;
    copied.replace("\n", "").replace('\r', '\n');
    QTRY_COMPARE_WITH_TIMEOUT(
        QString::fromUtf8(primarySelection()), Windows1250::decode(copied), 3000);

    click(2880, 1080); // "smazat čtení text"
    QTRY_COMPARE_WITH_TIMEOUT(reader.text(), QString(), 3000);
    const QJsonArray cleared = reader.events();
    QCOMPARE(cleared.size(), 1);
    QCOMPARE(cleared[0]["kind"].toString(), QStringLiteral("delete"));
    QCOMPARE(cleared[0]["start"].toInt(), 0);
    QCOMPARE(cleared[0]["length"].toInt(), int(expected.size()));
    closeByTheCloseBox();
}

// A screen reader that asks for all of a receive box larger than the
// accessibility bus carries in one message (128 MiB) gets its beginning,
// and the program stays on the bus: a line asked for after it still comes.
void RealWindowTest::shouldStayOnTheBusWhenAScreenReaderAsksForAllOfAHugeBox()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    startTerminal({pty.portPath() + ":115200"});
    // A mebibyte of numbered lines of 126 characters and CR LF, read as
    // 127 characters each: 140 of them are 145 million characters.
    QByteArray lines;
    for (int line = 0; line < 8192; ++line)
        lines += QByteArray::number(line).rightJustified(126, '.') + "\r\n";
    const int mebibytes = 140;
    for (int written = 0; written < mebibytes; ++written)
        pty.writeAsDevice(lines);
    const int characters = mebibytes * 8192 * 127;

    // Started once the box has nearly all, so that it hears few insertions.
    ScreenReader reader;
    QVERIFY(reader.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT")));
    QTRY_COMPARE_WITH_TIMEOUT(reader.characterCount(), characters, 20000);
    const QJsonObject all = reader.textAnswer();
    QVERIFY2(!all.contains("error"), qPrintable(all["error"].toString()));
    const QString beginning = all["text"].toString();
    QVERIFY2(beginning.size() < characters && beginning.startsWith(QString(126 - 1, u'.') + "0\n"),
        qPrintable(QString::number(beginning.size())));

    const QJsonObject last = reader.lineAt(characters - 10);
    QVERIFY2(!last.contains("error"), qPrintable(last["error"].toString()));
    QCOMPARE(last["text"].toString(), QString(126 - 4, u'.') + "8191\n");
    QCOMPARE(last["start"].toInt(), characters - 127);
    closeByTheCloseBox();
}

// The operator types mode strings into the box (listing the ports present,
// which opens none) and opens each with one click; a second start offers
// the mode strings that opened, and a click on "OTEVŘÍT COM" while that
// list shows closes it and opens the port at once.
// A serial port behind a ser2net the test started, typed into the box as
// the operator does: the status line connects and opens, the DTR box
// reaches the far device's line, and the send box's text its input.
void RealWindowTest::shouldOpenAPortOnAnotherMachineTypedIntoTheModeBox()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    Ser2Net server(pty.portPath(), directory.filePath("lines"));
    QVERIFY2(server.start(), server.output().constData());
    const QString mode
        = QStringLiteral("rfc2217://127.0.0.1:%1:115200,N,8,1").arg(server.rfc2217Port());
    startTerminal();
    ScreenReader status;
    QVERIFY(status.start(terminal.processId(), QStringLiteral("sériový port \"com\"")));
    click(2040, 480); // the mode string box
    xdotool({"key", "--window", window, "ctrl+a"});
    xdotool({"type", "--delay", "5", mode});
    click(5640, 1080); // "OTEVŘÍT COM"
    QTRY_COMPARE_WITH_TIMEOUT(status.text(), mode + " : OTEVŘEN", 5000);
    click(1920, 1920); // DTR
    QTRY_VERIFY_WITH_TIMEOUT(modemLines() & TIOCM_DTR, 3000);
    click(2000, 3500); // the send box
    xdotool({"type", "--delay", "5", "AT"});
    click(120, 1920); // "ODESLAT ZÁPIS TEXT"
    QCOMPARE(pty.readAsDevice(2), QByteArray("AT"));
    closeByTheCloseBox();
}

void RealWindowTest::shouldOpenWhatIsTypedWithTheFirstClickListOrNoList()
{
    QTemporaryDir settings;
    settingsFolder = settings.path();
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    const QString shortMode = pty.portPath() + ":9600";
    const QString longMode = pty.portPath() + ":9600,N,8,1";
    const auto typeMode = [this](const QString &mode) {
        click(2040, 480); // the mode string box
        xdotool({"key", "--window", window, "ctrl+a"});
        xdotool({"type", "--delay", "5", mode});
        QTest::qWait(200);
    };
    for (int start = 0; start < 2; ++start) {
        startTerminal();
        ScreenReader status;
        QVERIFY(status.start(terminal.processId(), QStringLiteral("sériový port \"com\"")));
        if (start == 0) {
            for (const QString &mode : {shortMode, longMode}) {
                typeMode(mode);
                click(5640, 1080); // "OTEVŘÍT COM"
                QTRY_COMPARE_WITH_TIMEOUT(status.text(), mode + " : OTEVŘEN", 3000);
            }
        } else {
            // Both remembered: the short one lists both, the long one only
            // itself, which is no list at all.
            typeMode(longMode);
            QCOMPARE(visibleWindows().size(), 1);
            typeMode(shortMode);
            QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 2, 3000);
            click(5640, 1080); // "OTEVŘÍT COM", once
            QTRY_COMPARE_WITH_TIMEOUT(status.text(), shortMode + " : OTEVŘEN", 3000);
            QCOMPARE(visibleWindows().size(), 1);
        }
        closeByTheCloseBox();
    }
    settingsFolder = directory.filePath("settings");
}

// A device known by a link, as by a stable name: the window started on it
// sends with Ctrl+Enter, finds with Ctrl+F and saves with Ctrl+S. When the
// device goes away and another pty takes its place behind the link, that
// pty is left alone: a pty has nothing that says it is the same device.
void RealWindowTest::shouldFindTakeShortcutsAndLeaveANewPtyAlone()
{
    QTemporaryDir links;
    const QString link = links.filePath("usb-adapter");
    auto pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->portPath(), link));
    ModemLinesFile(directory.filePath("lines")).set(0);
    QFile::remove(directory.filePath("DATA.TXT"));
    const QString mode = link + ":115200";
    startTerminal({mode});
    ScreenReader status, received;
    QVERIFY(status.start(terminal.processId(), QStringLiteral("sériový port \"com\"")));
    QVERIFY(received.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT")));
    QTRY_COMPARE_WITH_TIMEOUT(status.text(), mode + " : OTEVŘEN", 5000);

    pty->writeAsDevice("prvn\xED\r\nhledan\xE9 slovo\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(received.text(), QStringLiteral("první\nhledané slovo\n"), 5000);

    click(2000, 3500); // the send box
    xdotool({"type", "--delay", "5", "AT"});
    xdotool({"key", "ctrl+Return"});
    QCOMPARE(pty->readAsDevice(2), QByteArray("AT"));

    click(2000, 5500); // the receive box
    xdotool({"key", "ctrl+f"});
    xdotool({"type", "--delay", "5", "HLEDAN"});
    xdotool({"key", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(received.selection(), (QPair<int, int>(6, 12)), 3000);
    xdotool({"key", "Escape"});

    xdotool({"key", "ctrl+s"});
    const auto logged = [this] {
        QFile log(directory.filePath("DATA.TXT"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged().endsWith("slovo\r\n\r\n\r\n"), 5000);
    QVERIFY(logged().contains("Z\xC1PIS TEXT :\r\nAT\r\n"));

    pty->hangUp();
    QFile::remove(link);
    QTRY_COMPARE_WITH_TIMEOUT(status.text(), mode + " : ZAVŘEN – port odpojen", 5000);
    pty = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(pty->portPath(), link));
    pty->writeAsDevice("ciz\xED\r\n");
    QTest::qWait(2500);
    QCOMPARE(status.text(), mode + " : ZAVŘEN – port odpojen");
    QVERIFY(!received.text().contains(QStringLiteral("cizí")));
    closeByTheCloseBox();
}

// The receive box's context menu, used from the keyboard, shows the bytes
// in hex, every one as the device sent it, and breaks lines at LF too.
void RealWindowTest::shouldShowHexAndBreakAtLineFeedsFromTheMenu()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    startTerminal({pty.portPath() + ":115200"});
    ScreenReader text, hex;
    QVERIFY(text.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT")));

    chooseFromMenu(2000, 5500, {"Nový řádek i po LF"});
    pty.writeAsDevice("AT\nOK\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(text.text(), QStringLiteral("AT\nOK\n"), 5000);

    chooseFromMenu(2000, 5500, {"Šestnáctkově"});
    QVERIFY(hex.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT šestnáctkově")));
    QTRY_VERIFY_WITH_TIMEOUT(
        hex.text().startsWith(QStringLiteral("0000000000  41 54 0A 4F 4B 0D 0A  ")), 5000);
    pty.writeAsDevice("!");
    QTRY_VERIFY_WITH_TIMEOUT(
        hex.text().startsWith(QStringLiteral("0000000000  41 54 0A 4F 4B 0D 0A 21  ")), 5000);
    // The reader heard the row change: the old row went and the new one came.
    QList<QJsonObject> heard;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QJsonValue &event : hex.events())
                heard << event.toObject();
            return heard.size() >= 2;
        }(),
        5000);
    QCOMPARE(heard.size(), 2);
    QCOMPARE(heard[0]["kind"].toString(), QStringLiteral("delete"));
    QCOMPARE(heard[0]["start"].toInt(), 0);
    QCOMPARE(heard[0]["length"].toInt(), 79);
    QCOMPARE(heard[1]["kind"].toString(), QStringLiteral("insert"));
    QCOMPARE(heard[1]["start"].toInt(), 0);
    QCOMPARE(heard[1]["text"].toString(), hex.text());

    chooseFromMenu(2000, 5500, {"Šestnáctkově"}); // back to the text, nothing lost
    chooseFromMenu(2000, 5500, {"Nový řádek i po LF"}); // and LF back as it was
    QTRY_COMPARE_WITH_TIMEOUT(text.text(), QStringLiteral("AT\nOK\n!"), 5000);
    pty.writeAsDevice("\nX");
    QTRY_COMPARE_WITH_TIMEOUT(text.text(), QStringLiteral("AT\nOK\n!X"), 5000);
    closeByTheCloseBox();
}

// A device's ESC, NUL and DEL show as their control pictures, drawn by a
// font that has them: the ink in the receive box is the pictures' shape,
// not the box of a missing glyph.
void RealWindowTest::shouldDrawControlCharactersAsTheirPictures()
{
    const QString pictures = QStringLiteral("\u241B\u2400\u2421");
    QTextLayout layout(pictures, receiveBoxFont(true));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun &run : layout.glyphRuns())
        for (const quint32 glyph : run.glyphIndexes()) {
            QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName())); // 0: missing
            ++glyphs;
        }
    QCOMPARE(glyphs, 3);

    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    startTerminal({pty.portPath() + ":115200"});
    ScreenReader received;
    QVERIFY(received.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT")));
    pty.writeAsDevice(QByteArray("\x1B\x00\x7F", 3));
    QTRY_COMPARE_WITH_TIMEOUT(received.text(), pictures, 5000);
    QTest::qWait(200); // painted

    // The first line of the receive box, inside its frame.
    const QImage line = QGuiApplication::primaryScreen()
                            ->grabWindow(window.toULongLong(), 8 + 3, 320 + 3, 200, 20)
                            .toImage();
    QDir().mkpath(ARTIFACTS_DIR);
    QVERIFY(line.save(QStringLiteral(ARTIFACTS_DIR "/control-pictures.png")));
    const QImage shown = inkOf(line);
    const double fromPictures = inkDifference(shown, inkOf(drawn(pictures, receiveBoxFont(true))));
    const double fromMissing = inkDifference(shown, inkOf(drawn(pictures, receiveBoxFont(false))));
    QVERIFY2(fromPictures < 0.2 && fromMissing > 0.3,
        qPrintable(QStringLiteral("differs from the pictures by %1, from missing glyphs by %2")
                       .arg(fromPictures)
                       .arg(fromMissing)));
    closeByTheCloseBox();
}

// Started with a recording, the program is killed: every line that arrived
// is in the file, the one without its line break too, with its time.
void RealWindowTest::shouldRecordFromTheCommandLineThroughAKill()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    const QString recording = directory.filePath("weekend.txt");
    const QString mode = pty.portPath() + ":115200";
    startTerminal({"--record", recording, mode});
    ScreenReader received;
    QVERIFY(received.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT")));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    pty.writeAsDevice("prvn\xED\r\nbez konce");
    QTRY_COMPARE_WITH_TIMEOUT(received.text(), QStringLiteral("první\nbez konce"), 3000);
    QTest::qWait(1200);
    terminal.kill(); // SIGKILL: nothing of the program's own runs
    QVERIFY(terminal.waitForFinished(5000));

    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArrayList entries = file.readAll().split('\n');
    QCOMPARE(entries.size(), 4); // three, and what follows the last line break
    QVERIFY2(entries[0].endsWith(" * " + mode.toLatin1()
                 + " : OTEV\xD8"
                   "EN\r"),
        entries[0].constData());
    QVERIFY2(entries[1].endsWith(" < prvn\xED\r"), entries[1].constData());
    QVERIFY2(entries[2].endsWith(" < bez konce\r"), entries[2].constData());
    const QDateTime stamped = QDateTime::fromString(
        QString::fromLatin1(entries[1].left(23)), "yyyy-MM-dd HH:mm:ss.zzz");
    QVERIFY(stamped.isValid());
    QVERIFY(std::abs(stamped.toMSecsSinceEpoch() - before) < 2000);
}

// The status line's menu starts a recording into the file the dialog
// offers in the working folder, and stops it again.
void RealWindowTest::shouldRecordFromTheStatusLinesMenu()
{
    QTemporaryDir working;
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    workingFolder = working.path();
    startTerminal({pty.portPath() + ":115200"});
    workingFolder = directory.path();
    chooseFromMenu(5000, 2400, {"Průběžný záznam…"});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 2, 5000); // the file dialog
    QDir().mkpath(ARTIFACTS_DIR);
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        QStringLiteral(ARTIFACTS_DIR "/recording-dialog.png"));
    xdotool({"key", "Return"}); // the file it offers
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 5000);
    pty.writeAsDevice("OK\r\n");
    const auto recordings
        = [&] { return QDir(working.path()).entryList({"zaznam-*.txt"}, QDir::Files); };
    QTRY_COMPARE_WITH_TIMEOUT(recordings().size(), 1, 3000);
    const QString recording = working.filePath(recordings().first());
    const auto recorded = [&] {
        QFile file(recording);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY_WITH_TIMEOUT(recorded().endsWith(" < OK\r\n"), 3000);

    chooseFromMenu(5000, 2400, {"Průběžný záznam…"}); // stops it
    pty.writeAsDevice("later\r\n");
    QTest::qWait(500);
    QVERIFY(!recorded().contains("later"));
    closeByTheCloseBox();
}

// The send box's menu, from the keyboard: hex bytes go out as bytes; a file
// chosen in the Czech file dialog goes out as it is. The next start walks
// back to the texts sent with Ctrl+Up.
void RealWindowTest::shouldSendHexFilesAndTextsSentBeforeFromTheSendBox()
{
    QTemporaryDir settings;
    settingsFolder = settings.path();
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    startTerminal({pty.portPath() + ":115200"});
    chooseFromMenu(2000, 3500, {"Šestnáctkově"});
    click(2000, 3500); // the send box
    xdotool({"type", "--delay", "5", "1B 5B 32 4A"});
    click(120, 1920); // "ODESLAT ZÁPIS TEXT"
    QCOMPARE(readAll(pty, 4), QByteArray("\x1B[2J"));
    chooseFromMenu(2000, 3500, {"Šestnáctkově"}); // back to text
    click(2000, 3500);
    xdotool({"key", "--window", window, "ctrl+a"});
    xdotool({"type", "--delay", "5", "ATI"});
    click(120, 1920);
    QCOMPARE(readAll(pty, 3), QByteArray("ATI"));

    const QString path = directory.filePath("firmware.hex");
    QByteArray contents = everyByteValue() + ":10010000214601360121470136007EFE09D2190140\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    }
    chooseFromMenu(2000, 3500, {"Odeslat soubor…"});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 2, 5000); // the file dialog
    xdotool({"type", "--delay", "5", path});
    xdotool({"key", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 5000);
    QCOMPARE(readAll(pty, contents.size()), contents);
    closeByTheCloseBox();

    startTerminal({pty.portPath() + ":115200"});
    const auto typeAndWalk = [&](const QStringList &keys) {
        click(2000, 3500);
        xdotool({"key", "--window", window, "ctrl+a"});
        xdotool({"type", "--delay", "5", "AT"});
        for (const QString &key : keys)
            xdotool({"key", "--window", window, key});
        click(120, 1920);
    };
    typeAndWalk({"ctrl+Up", "ctrl+Up"}); // past "ATI" to the hex text, sent as text now
    QCOMPARE(readAll(pty, 11), QByteArray("1B 5B 32 4A"));
    typeAndWalk({"ctrl+Up", "ctrl+Up", "ctrl+Down", "ctrl+Down"}); // back to what was typed
    QCOMPARE(readAll(pty, 2), QByteArray("AT"));
    closeByTheCloseBox();
    settingsFolder = directory.filePath("settings");
}

// A file dragged from another program and dropped on the send box goes out
// as it is, over X11's drag and drop.
void RealWindowTest::shouldSendAFileDroppedOnTheSendBox()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    const QString path = directory.filePath("config.txt");
    const QByteArray contents = "set baud 115200\r\nsave\r\n";
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    }
    startTerminal({pty.portPath() + ":115200"});
    FileDragSource source(path);
    source.setWindowTitle("zdroj");
    source.setGeometry(760, 600, 120, 100);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    QTest::qWait(300);
    // The drag runs its own loop once pressed: the pointer is moved and
    // let go from outside meanwhile.
    const QStringList target = at(2000, 3500);
    std::thread pointer([this, target] {
        QThread::msleep(700);
        xdotool(QStringList{"mousemove", "--window", window} + target);
        QThread::msleep(300);
        xdotool({"mousemove_relative", "5", "5"});
        QThread::msleep(300);
        xdotool({"mouseup", "1"});
    });
    xdotool({"mousemove", "--sync", "820", "650", "mousedown", "1"});
    QTRY_VERIFY_WITH_TIMEOUT(source.dropped != Qt::IgnoreAction, 5000);
    pointer.join();
    QCOMPARE(source.dropped, Qt::CopyAction);
    QCOMPARE(readAll(pty, contents.size()), contents);
    source.hide();
    closeByTheCloseBox();
}

// A board's log in UTF-8 with its levels in colour, read as the operator
// chooses UTF-8 and colours from the receive box's menu: a screen reader
// gets the text as shown and the green line is green; with both options
// off again, every byte shows as before.
void RealWindowTest::shouldReadAColouredUtf8LogChosenFromTheMenu()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    startTerminal({pty.portPath() + ":115200"});
    ScreenReader reader;
    QVERIFY(reader.start(terminal.processId(), QStringLiteral("ČTENÍ TEXT")));
    chooseFromMenu(2000, 5500, {"Barvy terminálu (ANSI)"});
    chooseFromMenu(2000, 5500, {"Kódování", "UTF-8"});

    const QByteArray log = "\x1B[0;32mI (1234) wifi: p\xC5\x99ipojeno\x1B[0m\r\n"
                           "\x1B[0;33mW (1300) wifi: slab\xC3\xBD sign\xC3\xA1l\x1B[0m\r\n"
                           "\x1B[0;31mE (1400) \xC4\x8Didlo: chyba\x1B[0m\r\n";
    pty.writeAsDevice(log.left(20)); // the sequences and a letter split between polls
    QTest::qWait(250);
    pty.writeAsDevice(log.mid(20));
    QTRY_COMPARE_WITH_TIMEOUT(reader.text(),
        QStringLiteral("I (1234) wifi: připojeno\nW (1300) wifi: slabý signál\n"
                       "E (1400) čidlo: chyba\n"),
        5000);
    QTest::qWait(200); // painted

    // The three lines of the receive box, inside its frame.
    const QImage lines = QGuiApplication::primaryScreen()
                             ->grabWindow(window.toULongLong(), 8 + 3, 320 + 3, 260, 60)
                             .toImage();
    QDir().mkpath(ARTIFACTS_DIR);
    QVERIFY(lines.save(QStringLiteral(ARTIFACTS_DIR "/terminal-colours.png")));
    // Ink of each line's colour, in that line's band.
    const auto inkIn = [&](int top, auto isColour) {
        int count = 0;
        for (int y = top; y < std::min(top + 18, lines.height()); ++y)
            for (int x = 0; x < lines.width(); ++x)
                count += isColour(lines.pixelColor(x, y));
        return count;
    };
    const auto green
        = [](QColor c) { return c.green() > c.red() + 50 && c.green() > c.blue() + 50; };
    const auto red = [](QColor c) { return c.red() > c.green() + 80 && c.red() > c.blue() + 80; };
    const int lineHeight = lines.height() / 3;
    QVERIFY2(inkIn(0, green) > 20, "no green in the first line");
    QVERIFY2(inkIn(2 * lineHeight, red) > 20, "no red in the third line");
    QCOMPARE(inkIn(0, red), 0);

    chooseFromMenu(2000, 5500, {"Barvy terminálu (ANSI)"}); // colours off
    chooseFromMenu(2000, 5500, {"Kódování", "Windows-1250"});
    QTRY_COMPARE_WITH_TIMEOUT(reader.text(), asShown(log), 5000);
    closeByTheCloseBox();
}

// A script chosen in the send box's menu logs in while the status line
// says what it waits for; Escape stops it where it is.
void RealWindowTest::shouldRunAScriptFromTheMenuAndStopItWithEscape()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    const QString path = directory.filePath("prihlaseni.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# přihlášení\ndtr on\nsend \"\\r\"\nexpect \"login:\" timeout 30s\n"
                   "send \"root\\r\"\nexpect \"# \" timeout 30s\nsend \"nikdy\"\n");
    }
    const QString mode = pty.portPath() + ":115200";
    startTerminal({mode});
    ScreenReader status;
    QVERIFY(status.start(terminal.processId(), QStringLiteral("sériový port \"com\"")));
    chooseFromMenu(2000, 3500, {"Spustit skript…"});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 2, 5000); // the file dialog
    xdotool({"type", "--delay", "5", path});
    xdotool({"key", "Return"});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 5000);
    QCOMPARE(readAll(pty, 1), QByteArray("\r"));
    QTRY_COMPARE_WITH_TIMEOUT(
        status.text(), mode + " : SKRIPT – řádek 4 – čeká na „login:“ (nejvýš 30 s)", 5000);
    QCOMPARE(modemLines(), TIOCM_DTR);

    pty.writeAsDevice("\r\nlogin: ");
    QCOMPARE(readAll(pty, 5), QByteArray("root\r"));
    QTRY_COMPARE_WITH_TIMEOUT(
        status.text(), mode + " : SKRIPT – řádek 6 – čeká na „# “ (nejvýš 30 s)", 5000);
    xdotool({"key", "--window", window, "Escape"});
    QTRY_COMPARE_WITH_TIMEOUT(status.text(), mode + " : SKRIPT ZASTAVEN na řádku 6", 5000);
    pty.writeAsDevice("# ");
    QCOMPARE(pty.readAsDevice(1, 500), QByteArray()); // nothing more goes out
    closeByTheCloseBox();
}

// A reply rule made in its dialog from the keyboard answers the device, and
// the next start remembers it.
void RealWindowTest::shouldAnswerByAReplyRuleSetInItsDialogAndRememberIt()
{
    QTemporaryDir settings;
    settingsFolder = settings.path();
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    const QString mode = pty.portPath() + ":115200";
    startTerminal({mode});
    chooseFromMenu(2000, 5500, {"Pravidla odpovědí…"});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 2, 5000);
    xdotool({"key", "Tab", "space"}); // from the empty table to "Přidat pravidlo"
    QTest::qWait(200);
    xdotool({"type", "--delay", "5", "[a/n]"}); // the new rule's trigger
    xdotool({"key", "Tab", "Tab"}); // past the reply's kind to its text
    xdotool({"type", "--delay", "5", "a\\r"});
    xdotool({"key", "Return"}); // OK
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 5000);

    pty.writeAsDevice("Smazat vse? [a/n]");
    QCOMPARE(readAll(pty, 2), QByteArray("a\r"));
    closeByTheCloseBox();

    startTerminal({mode});
    pty.writeAsDevice("Znovu? [a/n]");
    QCOMPARE(readAll(pty, 2), QByteArray("a\r"));
    closeByTheCloseBox();
    settingsFolder = directory.filePath("settings");
}

// A dialog opened from a box's menu and closed leaves the box's menu to
// open at the next right-click, at once, though the closed dialog and menu
// are kept a while for the keys still on their way to them.
void RealWindowTest::shouldOpenAMenuAtOnceAfterADialogCloses_data()
{
    QTest::addColumn<QPoint>("box");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("closingKey");
    const auto row = [](const char *name, QPoint box, const char *item, const char *typed,
                         const char *closingKey) {
        QTest::newRow(name) << box << QString::fromUtf8(item) << QString::fromUtf8(typed)
                            << QString::fromUtf8(closingKey);
    };
    const QPoint sendBox(2000, 3500);
    const QPoint receiveBox(2000, 5500);
    row("file to send", sendBox, "Odeslat soubor…", "skript.txt", "Return");
    row("file to send, cancelled", sendBox, "Odeslat soubor…", "", "Escape");
    row("script", sendBox, "Spustit skript…", "skript.txt", "Return");
    row("recording", receiveBox, "Průběžný záznam…", "zaznam.txt", "Return");
    row("reply rules", receiveBox, "Pravidla odpovědí…", "", "Escape");
}

void RealWindowTest::shouldOpenAMenuAtOnceAfterADialogCloses()
{
    QFETCH(QPoint, box);
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, closingKey);

    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    {
        QFile script(directory.filePath("skript.txt"));
        QVERIFY(script.open(QIODevice::WriteOnly) && script.write("send \"AT\\r\"\n") > 0);
    }
    startTerminal({pty.portPath() + ":115200"});
    chooseFromMenu(box.x(), box.y(), {item});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 2, 5000); // the dialog
    ScreenReader menus;
    QVERIFY(menus.start(terminal.processId()));
    QTest::qWait(200); // the program hears of the new listener before its menu opens
    if (!typed.isEmpty())
        xdotool({"type", "--delay", "5", directory.filePath(typed)});
    xdotool({"key", closingKey});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 5000);

    QCOMPARE(xdotool(QStringList{"mousemove", "--window", window} + at(box.x(), box.y())
                 + QStringList{"click", "3"}),
        QString());
    const QJsonArray items = menus.openedMenu();
    QVERIFY2(described(items).contains(item), qPrintable(described(items)));
    xdotool({"key", "Escape"});
    QTRY_COMPARE_WITH_TIMEOUT(visibleWindows().size(), 1, 5000);
    closeByTheCloseBox();
}

// The plot opened from the receive box's menu: its legend read by a
// screen reader, its curves in their colours on the screen, its keyboard
// cursor heard, and a picture and the values saved through its menu.
void RealWindowTest::shouldPlotReadingsFromTheMenuAndSaveThem()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);
    startTerminal({pty.portPath() + ":115200"});
    QByteArray readings = "teplota;vlhkost\n";
    for (int i = 0; i < 400; ++i)
        readings += QByteArray::number(20 + (i % 40) / 4.0) + ';' + QByteArray::number(60 - i % 25)
            + (i % 100 == 0 ? ",5\n" : "\n");
    pty.writeAsDevice(readings + "E (1234) wifi: connect failed\r\n");
    chooseFromMenu(2000, 5500, {"Graf"});
    const QString plot = xdotool({"search", "--sync", "--onlyvisible", "--name", "^Graf – "});
    QVERIFY2(!plot.contains("failed") && !plot.isEmpty(), qPrintable(plot));

    ScreenReader reader;
    QVERIFY(reader.start(terminal.processId()));
    const auto legend = [&] {
        QStringList entries;
        for (const QJsonValue &button : reader.buttons())
            if (button["name"].toString().contains(u"počet"))
                entries << button["name"].toString() + (button["checked"].toBool() ? "" : " (off)");
        return entries;
    };
    const QStringList expected{"teplota: 29,75 (min 20, max 29,75, počet 400)",
        "vlhkost: 36 (min 36, max 60,5, počet 400)"};
    QTRY_COMPARE_WITH_TIMEOUT(legend(), expected, 10000);

    // the readings spread over the width, as they came one after another
    for (const QStringList &choice :
        {QStringList{"Vodorovná osa", "pořadí"}, QStringList{"Rozsah", "vše"}}) {
        ScreenReader menus;
        QVERIFY(menus.start(terminal.processId()));
        QTest::qWait(200);
        QCOMPARE(xdotool({"mousemove", "--window", plot, "200", "150", "click", "3"}), QString());
        for (qsizetype level = 0; level < choice.size(); ++level) {
            reachMenuItem(menus, choice[level]);
            xdotool({"key", level + 1 < choice.size() ? "Right" : "Return"});
        }
        QTest::qWait(300);
    }
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(plot.toULongLong()).toImage();
    for (const QRgb colour : {0x1E4FC8u, 0xB21818u}) {
        int pixels = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width() / 2; ++x) // the curves, left of the legend
                pixels += (shown.pixel(x, y) & 0xFFFFFF) == colour;
        if (pixels <= 50)
            shown.save(QDir(ARTIFACTS_DIR).filePath("plot.png"));
        QVERIFY2(
            pixels > 50, qPrintable(QString::number(colour, 16) + " seen on artifacts/plot.png"));
    }

    QCOMPARE(xdotool({"mousemove", "--window", plot, "200", "150", "click", "1"}), QString());
    xdotool({"key", "End"});
    QTRY_VERIFY_WITH_TIMEOUT(
        reader.description(QStringLiteral("Graf")).contains(u"teplota: 29,75; vlhkost: 36"), 5000);

    for (const QString &save :
        {QStringLiteral("Uložit obrázek…"), QStringLiteral("Uložit hodnoty…")}) {
        ScreenReader menus;
        QVERIFY(menus.start(terminal.processId()));
        QTest::qWait(200);
        QCOMPARE(xdotool({"mousemove", "--window", plot, "200", "150", "click", "3"}), QString());
        reachMenuItem(menus, save);
        xdotool({"key", "Return"});
        // searched again while a closing menu makes a search fail
        QString dialog;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(dialog = xdotool({"search", "--onlyvisible", "--name", "Uložit .* grafu"})).isEmpty()
                && !dialog.contains("failed"),
            10000);
        QTest::qWait(300);
        xdotool({"key", "Return"}); // the name offered, in the working folder
    }
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(workingFolder).filePath("graf.csv")), 5000);
    const QImage picture(QDir(workingFolder).filePath("graf.png"));
    QVERIFY(!picture.isNull());
    QFile values(QDir(workingFolder).filePath("graf.csv"));
    QVERIFY(values.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = values.readAll().split('\n');
    QCOMPARE(rows[0],
        QByteArray("\xEF\xBB\xBF\xC4\x8D"
                   "as;teplota;vlhkost\r"));
    QVERIFY2(rows.size() > 10, rows.join('|').left(300).constData());
    QVERIFY2(rows[rows.size() - 2].endsWith(";29,75;36\r"), rows[rows.size() - 2].constData());
    closeByTheCloseBox();
}

// --help and --version answer without a window, so without a display too;
// without one the program says in one Czech line that it needs it.
void RealWindowTest::shouldAnswerHelpAndVersionWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << "Použití: comterm [--record SOUBOR] [--plot] [--watch PRAVIDLA] [REŽIM]\n";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "comterm 0.1\n";
    QTest::newRow("a mode string")
        << QStringList{"COM1:9600,N,8,1"} << 1 << "comterm: okno není kde ukázat";
}

void RealWindowTest::shouldAnswerHelpAndVersionWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(COMTERM_PROGRAM, arguments);
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitCode(), exitCode);
    const QString printed = QString::fromUtf8(
        exitCode == 0 ? program.readAllStandardOutput() : program.readAllStandardError());
    QVERIFY2(printed.startsWith(output), qPrintable(printed));
}

QTEST_MAIN(RealWindowTest)
#include "tst_realwindow.moc"
