// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// comterm --script run as a process with no display, against a device on a
// pseudo-terminal that prints a login prompt, a shell prompt and answers:
// its exit codes, what it says on standard error, what it writes out, its
// recording, its modem lines through the preloaded shim, and the last send
// arriving whole.
#include "Fixtures.h"
#include "PtyPair.h"
#include "serial/Windows1250.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/ioctl.h>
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
                         "send \"tajne\\r\"\n"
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
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            variables.remove(name);
        for (const QString &variable : environment)
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        process.setProcessEnvironment(variables);
        process.start(COMTERM_PROGRAM, QStringList{"--script", file.fileName()} + arguments);
    }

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
};

} // namespace

class ScriptOverPtyTest : public QObject {
    Q_OBJECT

private slots:
    void shouldEndWithTheCodeOfWhatHappened_data();
    void shouldEndWithTheCodeOfWhatHappened();
    void shouldSayWhyItDidNotStart_data();
    void shouldSayWhyItDidNotStart();
    void shouldRecordEachStepBesideWhatArrived();
    void shouldEndWithSixWhenThePortIsLost();
    void shouldEndWith130OnCtrlC();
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
        << 0 << 5 << "skript, řádek 9: /(a|a)+b$/: vzor je pro tento text příliš náročný"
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
    QStringList entries; // without their times
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.size() > 24)
            entries << Windows1250::decode(line.mid(24).chopped(1));
    const QStringList expected{"* " + pty.portPath() + " : OTEVŘEN",
        "# skript, řádek 1: send \"\\r\"", "# skript, řádek 2: expect \"login:\" timeout 2s",
        "< Welcome", "# skript, řádek 7: mark \"přihlášen\"", "# značka: přihlášen",
        "* " + pty.portPath() + " : ZAVŘEN"};
    qsizetype at = 0;
    for (const QString &entry : expected) {
        at = entries.indexOf(entry, at);
        QVERIFY2(at >= 0, qPrintable(entry + " not in order in:\n" + entries.join(u'\n')));
    }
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

void ScriptOverPtyTest::shouldEndWith130OnCtrlC()
{
    PtyPair pty;
    LoginDevice device(pty);
    ScriptProcess run("send \"x\"\n# čeká\nwait 30", {pty.portPath()});
    QTRY_VERIFY_WITH_TIMEOUT(device.heard == "x", 10000);
    ::kill(pid_t(run.process.processId()), SIGINT);
    QTRY_VERIFY_WITH_TIMEOUT(run.finished(), 10000);
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 130);
    QVERIFY(run.said().contains("přerušeno na řádku 3"));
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
