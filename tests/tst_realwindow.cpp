// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program in a real X11 window, under Xvfb and a window manager,
// used only by keyboard and mouse from outside, as a person would.
#include "Fixtures.h"
#include "LogRecord.h"
#include "PtyPair.h"

#include <QDir>
#include <QFile>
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

} // namespace

class RealWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void shouldOpenExchangeSaveAndCloseByMouseAndKeyboard();

private:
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

void RealWindowTest::shouldOpenExchangeSaveAndCloseByMouseAndKeyboard()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    ModemLinesFile(directory.filePath("lines")).set(0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("LD_PRELOAD", MODEMLINES_SHIM);
    environment.insert("MODEM_LINES_FILE", directory.filePath("lines"));
    terminal.setProcessEnvironment(environment);
    terminal.setWorkingDirectory(directory.path());
    terminal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    terminal.start(COMTERM_PROGRAM);
    QVERIFY(terminal.waitForStarted());
    window = xdotool({"search", "--sync", "--onlyvisible", "--name", "Sériový terminál"});
    QVERIFY2(!window.contains("failed"), qPrintable(window));
    window = window.section('\n', 0, 0);
    QTest::qWait(300);

    // The mode string: select what is there and type the pty's path over it.
    click(2040, 480);
    xdotool({"key", "--window", window, "ctrl+a"});
    xdotool({"type", "--delay", "5", pty.portPath() + ":115200,N,8,1"});
    click(5640, 1080); // "OTEVŘÍT COM"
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
    QFile log(directory.filePath("DATA.TXT"));
    QTRY_VERIFY_WITH_TIMEOUT(log.exists(), 3000);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray record = log.readAll();
    QVERIFY(record.contains("Z\xC1PIS TEXT :\r\nATZ\r\nAT&V\r\n"));
    QVERIFY(receiveSection(record) == asLogged(fromDevice));

    QDir().mkpath(ARTIFACTS_DIR);
    QVERIFY(QGuiApplication::primaryScreen()
                ->grabWindow(0, 90, 30, 620, 560)
                .save(QStringLiteral(ARTIFACTS_DIR "/terminal.png")));

    // The window manager's close box, at the right end of the title bar.
    const QString width = QString::number(7995 / 15 - 11);
    QCOMPARE(xdotool({"mousemove", "--sync", "--window", window, width, "-11", "click", "1"}),
        QString());
    QVERIFY(terminal.waitForFinished(5000));
    QCOMPARE(terminal.exitStatus(), QProcess::NormalExit);
    QCOMPARE(terminal.exitCode(), 0);
    QCOMPARE(modemLines(), 0); // DTR and RTS dropped on the way out
    qInfo("received %lld bytes, sent 9, saved %lld bytes", qlonglong(fromDevice.size()),
        qlonglong(record.size()));
}

QTEST_MAIN(RealWindowTest)
#include "tst_realwindow.moc"
