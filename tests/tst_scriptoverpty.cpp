// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// comterm --script run as a process with no display, against a device on a
// pseudo-terminal that prints a login prompt, a shell prompt and answers:
// its exit codes, what it says on standard error, what it writes out, its
// recording, its modem lines through the preloaded shim, the last send
// arriving whole, and the signals that end it.
#include "CoreFixtures.h"
#include "Fixtures.h"
#include "PtyPair.h"
#include "text/Windows1250.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A board's console: it wakes on a CR (after ignoring a number of them, as
// one still booting), asks for a login and a password, and then runs
// "echo" at its shell prompt.
class LoginDevice {
public:
    explicit LoginDevice(PtyPair &pty, int wakesIgnored = 0)
        : pty(pty)
        , wakesIgnored(wakesIgnored)
        , reader(pty.deviceDescriptor(), QSocketNotifier::Read)
    {
        QObject::connect(&reader, &QSocketNotifier::activated, &reader, [this] { read(); });
    }

    // The board goes away, as its adapter pulled out.
    void hangUp()
    {
        reader.setEnabled(false);
        pty.hangUp();
    }

    QByteArray heard;

private:
    void read()
    {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pty.deviceDescriptor(), buffer, sizeof buffer)) > 0;) {
            heard.append(buffer, n);
            pending.append(buffer, n);
        }
        for (qsizetype end; (end = pending.indexOf('\r')) >= 0;) {
            answer(pending.left(end));
            pending.remove(0, end + 1);
        }
    }

    void answer(const QByteArray &line)
    {
        switch (state) {
        case State::Asleep:
            if (wakesIgnored-- > 0)
                return;
            state = State::Login;
            return say("\r\nlogin: ");
        case State::Login:
            state = State::Password;
            user = line;
            return say("Password: ");
        case State::Password:
            state = user == "root" && line == "tajne" ? State::Shell : State::Login;
            return say(
                state == State::Shell ? "\r\nWelcome\r\n# " : "\r\nLogin incorrect\r\nlogin: ");
        case State::Shell:
            return say(line.startsWith("echo ") ? line.mid(5) + "\r\n# " : "?\r\n# ");
        }
    }

    void say(const QByteArray &bytes)
    {
        ::write(pty.deviceDescriptor(), bytes.constData(), bytes.size());
    }

    enum class State { Asleep, Login, Password, Shell };
    PtyPair &pty;
    int wakesIgnored;
    QSocketNotifier reader;
    State state = State::Asleep;
    QByteArray pending;
    QByteArray user;
};

const QByteArray logIn = "send \"\\r\"\n"
                         "expect \"login:\" timeout 2s\n"
                         "send \"root\\r\"\n"
                         "expect \"Password:\"\n"
                         "sendsecret \"tajne\\r\"\n"
                         "expect /^# /m\n"
                         "mark \"přihlášen\"\n";

// The program with a script, with no display to be had.
class ScriptProcess {
public:
    ScriptProcess(
        const QByteArray &script, const QStringList &arguments, const QStringList &environment = {})
    {
        QFile file(directory.filePath("skript.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(script);
        start(QStringList{"--script", file.fileName()} + arguments, environment);
    }

    // The program with these arguments alone.
    explicit ScriptProcess(const QStringList &arguments) { start(arguments, {}); }

    ~ScriptProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    bool finished() { return process.state() == QProcess::NotRunning; }
    // Standard error, as text.
    QString said() { return QString::fromUtf8(process.readAllStandardError()); }

    QTemporaryDir directory;
    QProcess process;

private:
    void start(const QStringList &arguments, const QStringList &environment)
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            variables.remove(name);
        for (const QString &variable : environment)
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        process.setProcessEnvironment(variables);
        process.start(COMTERM_PROGRAM, arguments);
    }
};

// The lock file Qt Serial Port keeps for an open port, named after the
// device, in the first of its folders that takes it; empty while there is
// none.
QString portLockFile(const QString &portPath)
{
    const QString name = "LCK.." + portPath.mid(QStringLiteral("/dev/").size()).replace(u'/', u'_');
    for (const QString &folder : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"),
             QStringLiteral("/tmp"), QDir::tempPath()})
        if (QFileInfo::exists(folder + u'/' + name))
            return folder + u'/' + name;
    return {};
}

} // namespace

class ScriptOverPtyTest : public QObject {
    Q_OBJECT

private slots:
    void shouldEndWithTheCodeOfWhatHappened_data();
    void shouldEndWithTheCodeOfWhatHappened();
    void shouldSayWhyItDidNotStart_data();
    void shouldSayWhyItDidNotStart();
    void shouldTakeAMistakeOnTheCommandLineForOne_data();
    void shouldTakeAMistakeOnTheCommandLineForOne();
    void shouldRefuseAScriptItCannotReadWhole_data();
    void shouldRefuseAScriptItCannotReadWhole();
    void shouldRecordEachStepBesideWhatArrived();
    void shouldRecordALineFeedOnlyDeviceAsTheWindowDoes();
    void shouldEndWithFiveWhenTheRecordingFails_data();
    void shouldEndWithFiveWhenTheRecordingFails();
    void shouldEndWithSixWhenThePortIsLost();
    void shouldEndOnASignalAsOnCtrlC_data();
    void shouldEndOnASignalAsOnCtrlC();
    void shouldLetTheLastSendArriveWhole();
    void shouldDriveModemLinesAndBreak();
};

void ScriptOverPtyTest::shouldEndWithTheCodeOfWhatHappened_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("wakesIgnored");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error"); // part of standard error
    QTest::addColumn<QByteArray>("output"); // part of standard output

    QTest::newRow("logs in and checks an answer")
        << logIn + "send \"echo ahoj\\r\"\nexpect /ahoj\\r\\n# /\n"
        << 0 << 0 << QString() << QByteArray("Welcome\r\n# ahoj\r\n# ");
    QTest::newRow("an expect out of time names its line")
        << QByteArray("send \"\\r\"\nexpect \"login:\"\nsend \"root\\r\"\nexpect \"Password:\"\n"
                      "send \"spatne\\r\"\nexpect \"Welcome\" timeout 300ms\nexit 9")
        << 0 << 1 << "skript, řádek 6: „Welcome“ nepřišlo do 300 ms"
        << QByteArray("Login incorrect");
    QTest::newRow("a pattern too costly for what came names its line")
        << logIn + "send \"echo " + QByteArray(40, 'a') + "b\\r\"\nexpect /(a|a)+b$/ timeout 2s\n"
        << 0 << 7 << "skript, řádek 9: /(a|a)+b$/: vzor je pro tento text příliš náročný"
        << QByteArray(40, 'a') + "b\r\n# ";
    QTest::newRow("retries a sleeping board through else and goto")
        << QByteArray("label budit\nsend \"\\r\"\nexpect \"login:\" timeout 200ms else budit\n")
            + logIn.mid(logIn.indexOf("send \"root"))
        << 2 << 0 << QString() << QByteArray("Welcome");
    QTest::newRow("the script's own exit code")
        << logIn + "exit 42" << 0 << 42 << QString() << QByteArray("# ");
    QTest::newRow("a script that ends at once")
        << QByteArray("# nic\n") << 0 << 0 << QString() << QByteArray();
    QTest::newRow("an exit at once") << QByteArray("exit 3") << 0 << 3 << QString() << QByteArray();
    QTest::newRow("a refused script touches no port")
        << QByteArray("send \"\\r\"\nexpect login\n") << 0 << 4
        << "odmítnut, řádek 2: expect chce text v uvozovkách nebo /regulární výraz/"
        << QByteArray();
}

void ScriptOverPtyTest::shouldEndWithTheCodeOfWhatHappened()
{
    QFETCH(QByteArray, script);
    QFETCH(int, wakesIgnored);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    QFETCH(QByteArray, output);

    PtyPair pty;
    LoginDevice device(pty, wakesIgnored);
    ScriptProcess run(script, {pty.portPath() + ":115200"});
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 20000);
    const QString said = run.said();
    QVERIFY2(said.contains(error), qPrintable(said));
    QCOMPARE(run.process.exitCode(), exitCode);
    QVERIFY(run.process.readAllStandardOutput().contains(output));
    if (exitCode == 4)
        QVERIFY(device.heard.isEmpty());
    if (wakesIgnored > 0)
        QVERIFY(device.heard.startsWith(QByteArray(wakesIgnored + 1, '\r') + "root\r"));
}

void ScriptOverPtyTest::shouldSayWhyItDidNotStart_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    QTest::newRow("no such port") << QStringList{"/nonexistent/ttyNIKDE:9600"} << 3
                                  << "/nonexistent/ttyNIKDE:9600 : NEOTEVŘEN – ";
    QTest::newRow("no mode string") << QStringList{} << 2 << "--script chce i řetězec režimu portu";
}

void ScriptOverPtyTest::shouldSayWhyItDidNotStart()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    ScriptProcess run("send \"x\"", arguments);
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    QCOMPARE(run.process.exitCode(), exitCode);
    const QString said = run.said();
    QVERIFY2(said.contains(error), qPrintable(said));
}

// Without a display as with one: exit code 2 and the usage, not a missing
// display.
void ScriptOverPtyTest::shouldTakeAMistakeOnTheCommandLineForOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    QTest::newRow("--script without a file")
        << QStringList{"--script"} << "comterm: --script chce jméno souboru se skriptem";
    QTest::newRow("a misspelt option")
        << QStringList{"--scrip", "skript.txt", "COM1"} << "comterm: neznámý argument „--scrip“";
    QTest::newRow("an argument too many") << QStringList{"--script", "skript.txt", "COM1", "COM2"}
                                          << "comterm: neznámý argument „COM2“";
}

void ScriptOverPtyTest::shouldTakeAMistakeOnTheCommandLineForOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    ScriptProcess run(arguments);
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    const QString said = run.said();
    QCOMPARE(run.process.exitCode(), 2);
    QVERIFY2(said.startsWith(error), qPrintable(said));
    QVERIFY2(said.contains("Použití: comterm"), qPrintable(said));
}

// Refused at once, with a Czech reason: a device or a pipe in the script's
// place (its arguments swapped) would be read for ever or wait for ever, an
// endless file would fill the memory.
void ScriptOverPtyTest::shouldRefuseAScriptItCannotReadWhole_data()
{
    QTest::addColumn<QString>("script"); // a path, or what the test makes in its folder
    QTest::addColumn<QString>("reason");

    const QString notAFile = "není to obyčejný soubor (je to zařízení nebo roura)";
    QTest::newRow("an endless device") << "/dev/zero" << notAFile;
    QTest::newRow("a pipe") << "pipe" << notAFile;
    QTest::newRow("a file of comments over 4 MiB") << "large"
                                                   << "soubor je větší než 4 MiB";
    QTest::newRow("no such file") << "missing"
                                  << "soubor nebo složka neexistuje";
    QTest::newRow("a folder") << "folder"
                              << "je to složka";
}

void ScriptOverPtyTest::shouldRefuseAScriptItCannotReadWhole()
{
    QFETCH(QString, script);
    QFETCH(QString, reason);

    PtyPair pty;
    LoginDevice device(pty);
    QTemporaryDir directory;
    QString path = directory.filePath(script);
    if (script == u"pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (script == u"large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray comments = QByteArray("# poznámka\n").repeated(64 << 10);
        while (file.size() <= 4 << 20)
            QVERIFY(file.write(comments) == comments.size());
    } else if (script == u"folder") {
        QVERIFY(QDir(directory.path()).mkdir(script));
    } else if (script != u"missing") {
        path = script;
    }
    ScriptProcess run({"--script", path, pty.portPath()});
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    const QString said = run.said();
    QCOMPARE(run.process.exitCode(), 4);
    QVERIFY2(said.contains(QStringLiteral("skript %1 nelze číst: %2").arg(path, reason)),
        qPrintable(said));
    QVERIFY(device.heard.isEmpty());
}

void ScriptOverPtyTest::shouldRecordEachStepBesideWhatArrived()
{
    PtyPair pty;
    LoginDevice device(pty);
    QTemporaryDir directory;
    const QString record = directory.filePath("zaznam.txt");
    ScriptProcess run(logIn, {"--record", record, pty.portPath()});
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 20000);
    QCOMPARE(run.process.exitCode(), 0);

    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray recorded = file.readAll();
    QVERIFY(device.heard.contains("tajne\r"));
    QVERIFY2(!recorded.contains("tajne"), recorded.constData()); // the password, nowhere
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QStringList entries; // without their times
    for (const QByteArray &line : recorded.split('\n'))
        if (line.size() > 24)
            entries << Windows1250::decode(line.mid(24).chopped(1));
    const QStringList expected{"* " + pty.portPath() + " : OTEVŘEN",
        "# skript, řádek 1: send \"\\r\"", "# skript, řádek 2: expect \"login:\" timeout 2s",
        "< login: ", "> root\r", "+ Password: ", "# skript, řádek 5: sendsecret \"******\"",
        "> ******", "< Welcome", "# skript, řádek 7: mark \"přihlášen\"", "# značka: přihlášen",
        "* " + pty.portPath() + " : ZAVŘEN"};
    qsizetype at = 0;
    for (const QString &entry : expected) {
        at = entries.indexOf(entry, at);
        QVERIFY2(at >= 0, qPrintable(entry + " not in order in:\n" + entries.join(u'\n')));
    }
}

// A device that ends its lines with an LF alone: recorded as the window
// records it with "Nový řádek i po LF" off, its LFs breaking no line
// (tst_recording holds the window to the same entry). The script ends on
// a match in a line still waiting for its break: the line goes before the
// port's close.
void ScriptOverPtyTest::shouldRecordALineFeedOnlyDeviceAsTheWindowDoes()
{
    PtyPair pty;
    QTemporaryDir directory;
    const QString record = directory.filePath("zaznam.txt");
    ScriptProcess run("send \"x\"\nexpect \"zwei\"\n", {"--record", record, pty.portPath()});
    QCOMPARE(pty.readAsDevice(1, 10000), "x");
    pty.writeAsDevice("eins\nzwei\n");
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    QCOMPARE(run.process.exitCode(), 0);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList entries; // without their times and the script's steps
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.size() > 24 && line[24] != '#')
            entries << Windows1250::decode(line.mid(24).chopped(1));
    QCOMPARE(entries,
        (QStringList{"* " + pty.portPath() + " : OTEVŘEN", "> x", "< einszwei",
            "* " + pty.portPath() + " : ZAVŘEN"}));
}

void ScriptOverPtyTest::shouldEndWithSixWhenThePortIsLost()
{
    PtyPair pty;
    LoginDevice device(pty);
    ScriptProcess run("send \"x\"\nexpect \"nikdy\" timeout 20s", {pty.portPath()});
    QTRY_VERIFY_WITH_TIMEOUT(device.heard == "x", 10000);
    device.hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    QCOMPARE(run.process.exitCode(), 6);
    QVERIFY(run.said().contains(pty.portPath() + " : ZAVŘEN – port odpojen"));
}

// A full disk stops the run, said on standard error with how much the
// file holds, and the exit code says it, whatever the script did.
void ScriptOverPtyTest::shouldEndWithFiveWhenTheRecordingFails_data()
{
    QTest::addColumn<QString>("record"); // a path, or "limit": a file that stops growing
    QTest::addColumn<QString>("error");

    QTest::newRow("a full disk") << "/dev/full"
                                 << "průběžný záznam zastaven, do souboru /dev/full už nelze "
                                    "zapisovat: disk je plný; v souboru je 0 B";
    QTest::newRow("a file that stops growing midway")
        << "limit"
        << "už nelze zapisovat: soubor je příliš velký; v souboru je 300 B";
}

void ScriptOverPtyTest::shouldEndWithFiveWhenTheRecordingFails()
{
    QFETCH(QString, record);
    QFETCH(QString, error);

    PtyPair pty;
    LoginDevice device(pty);
    QTemporaryDir directory;
    const QString path = record == u"limit" ? directory.filePath("zaznam.txt") : record;
    FileSizeLimit limit; // the program inherits it, as it would a full disk's quota
    if (record == u"limit")
        limit.set(300);
    ScriptProcess run(logIn + "exit 0", {"--record", path, pty.portPath()});
    limit.restore();
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 20000);
    const QString said = run.said();
    QCOMPARE(run.process.exitCode(), 5);
    QVERIFY2(said.contains(error), qPrintable(said));
    if (record == u"limit")
        QCOMPARE(QFileInfo(path).size(), 300);
}

// SIGTERM and SIGHUP end the run as Ctrl+C does: said, the port closed and
// its lock file gone, with 128 and the signal's number.
void ScriptOverPtyTest::shouldEndOnASignalAsOnCtrlC_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    QTest::newRow("Ctrl+C") << int(SIGINT) << 130 << "přerušeno na řádku 3";
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143 << "ukončeno signálem SIGTERM na řádku 3";
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129 << "ukončeno signálem SIGHUP na řádku 3";
}

void ScriptOverPtyTest::shouldEndOnASignalAsOnCtrlC()
{
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    QFETCH(QString, error);

    PtyPair pty;
    LoginDevice device(pty);
    ScriptProcess run("send \"x\"\n# čeká\nwait 30", {pty.portPath()});
    QTRY_VERIFY_WITH_TIMEOUT(device.heard == "x", 10000);
    const QString lockFile = portLockFile(pty.portPath());
    QVERIFY(!lockFile.isEmpty());
    ::kill(pid_t(run.process.processId()), signalNumber);
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), exitCode);
    QVERIFY(run.said().contains(error));
    QVERIFY(!QFileInfo::exists(lockFile));
}

// The device takes nothing until well after the script has ended: the
// program waits for its output to leave before it closes the port.
void ScriptOverPtyTest::shouldLetTheLastSendArriveWhole()
{
    PtyPair pty;
    QByteArray script;
    QByteArray expected;
    for (int line = 0; line < 256; ++line) {
        const QByteArray text
            = QByteArray::number(line).rightJustified(4, '0') + QByteArray(1020, 'a' + line % 26);
        script += "send \"" + text + "\"\n";
        expected += text;
    }
    ScriptProcess run(script, {pty.portPath()});
    QTest::qWait(1000);
    QVERIFY(!run.finished());
    QCOMPARE(pty.readAsDevice(expected.size(), 20000), expected);
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    QCOMPARE(run.process.exitCode(), 0);
}

void ScriptOverPtyTest::shouldDriveModemLinesAndBreak()
{
    PtyPair pty;
    QTemporaryDir directory;
    ModemLinesFile lines(directory.filePath("lines"));
    lines.set(0);
    ScriptProcess run(
        "dtr on\nrts on\nsend \"A\"\nexpect \"go\"\ndtr off\nbreak 100ms\nsend \"B\"\n"
        "expect \"end\"",
        {pty.portPath()},
        {QStringLiteral("LD_PRELOAD=") + MODEMLINES_SHIM, "MODEM_LINES_FILE=" + lines.path()});
    QCOMPARE(pty.readAsDevice(1, 10000), "A");
    QCOMPARE(lines.bits(), TIOCM_DTR | TIOCM_RTS);
    pty.writeAsDevice("go");
    QCOMPARE(pty.readAsDevice(1, 10000), "B");
    QCOMPARE(lines.bits(), TIOCM_RTS);
    QFile breaks(lines.path() + ".break");
    QVERIFY(breaks.open(QIODevice::ReadOnly));
    const QList<QByteArray> changes = breaks.readAll().trimmed().split('\n');
    QCOMPARE(changes.size(), 2);
    QVERIFY(changes[0].startsWith("on ") && changes[1].startsWith("off "));
    const qint64 heldMs = changes[1].mid(4).toLongLong() - changes[0].mid(3).toLongLong();
    QVERIFY2(heldMs >= 95 && heldMs < 1000, QByteArray::number(heldMs));
    pty.writeAsDevice("end");
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(lines.bits(), 0); // dropped as the port closes
}

QTEST_MAIN(ScriptOverPtyTest)
#include "tst_scriptoverpty.moc"
