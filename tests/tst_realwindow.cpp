// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program in a real X11 window, under Xvfb and a window manager,
// used only by keyboard and mouse from outside, as a person would.
#include "Fixtures.h"
#include "LogRecord.h"
#include "PtyPair.h"
#include "serial/Windows1250.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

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

// A screen reader's view of one text box of the program, over AT-SPI.
class ScreenReader {
public:
    bool start(qint64 programId, const QString &boxName)
    {
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(ACCESSIBLE_TEXT_READER, {QString::number(programId), boxName});
        return reader.waitForStarted() && answer().toObject().value("ready").toBool();
    }
    QString text() { return ask("text").toObject().value("text").toString(); }
    QJsonArray events() { return ask("events").toArray(); }
    ~ScreenReader()
    {
        reader.closeWriteChannel();
        if (!reader.waitForFinished(3000))
            reader.kill();
        reader.waitForFinished();
    }

private:
    QJsonValue ask(const char *command)
    {
        reader.write(QByteArray(command) + "\n");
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

QByteArray primarySelection()
{
    QProcess xclip;
    xclip.start("xclip", {"-out", "-selection", "primary"});
    return xclip.waitForFinished(10000) ? xclip.readAllStandardOutput()
                                        : QByteArray("(xclip failed)");
}

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shouldOpenExchangeSaveAndCloseByMouseAndKeyboard();
    void shouldReadTheReceiveBoxToAScreenReaderAndOfferItsSelection();
    void shouldAnswerHelpAndVersionWithoutADisplay_data();
    void shouldAnswerHelpAndVersionWithoutADisplay();

private:
    void startTerminal(const QStringList &arguments = {});
    void closeByTheCloseBox();
    void click(int left, int top);
    int modemLines() const;

    QTemporaryDir directory;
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

void RealWindowTest::cleanupTestCase()
{
    if (terminal.state() != QProcess::NotRunning) {
        terminal.kill();
        terminal.waitForFinished();
    }
    windowManager.terminate();
    windowManager.waitForFinished();
}

void RealWindowTest::click(int left, int top)
{
    QCOMPARE(xdotool(QStringList{"mousemove", "--sync", "--window", window} + at(left, top)
                 + QStringList{"click", "1"}),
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
    environment.insert("XDG_CONFIG_HOME", directory.filePath("settings"));
    terminal.setProcessEnvironment(environment);
    terminal.setWorkingDirectory(directory.path());
    terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    terminal.start(COMTERM_PROGRAM, arguments);
    QVERIFY(terminal.waitForStarted());
    window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Sériový terminál"});
    QVERIFY2(!window.contains("failed"), qPrintable(window));
    window = window.section('\n', 0, 0);
    QTest::qWait(300);
}

// The window manager's close box, at the right end of the title bar.
void RealWindowTest::closeByTheCloseBox()
{
    const QString width = QString::number(7995 / 15 - 11);
    QCOMPARE(xdotool({"mousemove", "--sync", "--window", window, width, "-11", "click", "1"}),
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
    // Started on the pty by its mode string. Typing into the mode string box
    // would list the machine's serial ports for completion, which a test
    // must not do; the offscreen tests type into it with ports of their own.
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

// --help and --version answer without a window, so without a display too;
// without one the program says in one Czech line that it needs it.
void RealWindowTest::shouldAnswerHelpAndVersionWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Použití: comterm [REŽIM]\n";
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
