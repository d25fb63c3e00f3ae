// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Ports on other machines against a real ser2net that the test starts on
// ports the kernel gave, serving the program's end of a pseudo-terminal
// pair with the modem-lines shim preloaded into it; the test plays the
// device at the other end. The line is the one the program makes: the
// chooser over the local port's line and the network line.
#include "Fixtures.h"
#include "PtyPair.h"
#include "Ser2Net.h"
#include "network/ChosenLine.h"
#include "network/NetworkLine.h"
#include "serial/SerialPortLine.h"
#include "terminal/Terminal.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The program's lines, and a far device served by ser2net.
class Bench {
public:
    explicit Bench(bool withShim = true)
        : lines(folder.filePath(QStringLiteral("lines")))
        , server(pair.portPath(), withShim ? lines.path() : QString())
    {
        lines.set(0);
        line.openSettled = [this](const OpenOutcome &outcome) { settled = outcome; };
        line.remarked = [this](const QString &remark) { remarks << remark; };
        line.bytesArrived = [this](const QByteArray &bytes) { hooked += bytes; };
    }

    QString rfc2217(const QString &settings = {}) const
    {
        return QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.rfc2217Port())
            + (settings.isEmpty() ? QString() : u':' + settings);
    }
    QString tcp() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(server.tcpPort()); }

    // Opens and waits for the outcome; false when there is none in 6 s.
    bool open(const QString &mode)
    {
        settled.reset();
        const OpenOutcome outcome = line.OPENCOM(mode.toLatin1());
        if (!outcome.pending)
            return false;
        return QTest::qWaitFor([this] { return settled.has_value(); }, 6000);
    }

    QByteArray readAll(qsizetype count)
    {
        QByteArray received;
        (void)QTest::qWaitFor(
            [&] {
                for (qint16 byte = line.READBYTE(); byte >= 0; byte = line.READBYTE())
                    received.append(char(byte));
                return received.size() >= count;
            },
            5000);
        return received;
    }

    QTemporaryDir folder;
    PtyPair pair;
    ModemLinesFile lines;
    Ser2Net server;
    SerialPortLine localPort;
    NetworkLine network;
    ChosenLine line{localPort, network};
    std::optional<OpenOutcome> settled;
    QStringList remarks;
    QByteArray hooked;
};

QByteArray everyByteValue(int times)
{
    QByteArray bytes;
    for (int time = 0; time < times; ++time)
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
    return bytes;
}

} // namespace

class Ser2NetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shouldCarryEveryByteValueBothWays_data();
    void shouldCarryEveryByteValueBothWays();
    void shouldSetTheFarPort_data();
    void shouldSetTheFarPort();
    void shouldDriveTheOutputLines_data();
    void shouldDriveTheOutputLines();
    void shouldLightTheLamps_data();
    void shouldLightTheLamps();
    void shouldHoldTheFarLineInBreak();
    void shouldNameWhatTheServerLeavesUnanswered();
    void shouldSayWhyItDidNotOpen_data();
    void shouldSayWhyItDidNotOpen();
    void shouldSayWhenTheServerDoesNotAnswer();
    void shouldReconnectOnceTheServerIsBack();
    void shouldKeepWhatArrivedWhenTheConnectionIsLost();
    void shouldCountOutputUntilTheDeviceHasTakenIt();
};

void Ser2NetTest::initTestCase()
{
    if (!QFile::exists(QStringLiteral("/usr/sbin/ser2net")))
        QFAIL("ser2net is missing: scripts/setup --test installs it");
}

void Ser2NetTest::shouldCarryEveryByteValueBothWays_data()
{
    QTest::addColumn<bool>("telnet");
    QTest::newRow("rfc2217") << true;
    QTest::newRow("tcp") << false;
}

void Ser2NetTest::shouldCarryEveryByteValueBothWays()
{
    QFETCH(bool, telnet);
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(telnet ? bench.rfc2217() : bench.tcp()));
    QVERIFY2(bench.settled->opened, qPrintable(bench.settled->reason));

    const QByteArray every = everyByteValue(4);
    bench.line.SENDSTRING(every);
    QCOMPARE(bench.pair.readAsDevice(every.size()), every);
    bench.pair.writeAsDevice(every);
    QCOMPARE(bench.readAll(every.size()), every);
    QCOMPARE(bench.hooked, every);
}

// Read while connected: ser2net gives the pseudo-terminal its own settings
// back when the client goes. A pseudo-terminal keeps 8 data bits and no
// parity whatever it is asked, so those are read from what ser2net asked.
void Ser2NetTest::shouldSetTheFarPort_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<int>("speed");
    QTest::addColumn<uint>("asked");
    QTest::newRow("115200,N,8,1") << "115200,N,8,1" << int(B115200) << uint(CS8);
    QTest::newRow("19200,E,7,2") << "19200,E,7,2" << int(B19200) << uint(CS7 | PARENB | CSTOPB);
    QTest::newRow("keyed 57600 odd")
        << "baud=57600 parity=o" << int(B57600) << uint(CS8 | PARENB | PARODD);
}

void Ser2NetTest::shouldSetTheFarPort()
{
    QFETCH(QString, settings);
    QFETCH(int, speed);
    QFETCH(uint, asked);
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(bench.rfc2217(settings)));
    QVERIFY(bench.settled->opened);
    const auto farSpeed = [&] {
        termios far{};
        return ::tcgetattr(bench.pair.portDescriptor(), &far) == 0 ? int(cfgetospeed(&far)) : -1;
    };
    QTRY_COMPARE_WITH_TIMEOUT(farSpeed(), speed, 3000);
    QFile flags(bench.lines.path() + ".cflag");
    QVERIFY(flags.open(QIODevice::ReadOnly));
    const QList<QByteArray> each = flags.readAll().trimmed().split('\n');
    const uint last = each.last().toUInt();
    QCOMPARE(last & (CSIZE | PARENB | PARODD | CSTOPB), asked);
    QVERIFY(bench.remarks.isEmpty());
}

void Ser2NetTest::shouldDriveTheOutputLines_data()
{
    QTest::addColumn<bool>("dtr");
    QTest::addColumn<int>("bit");
    QTest::newRow("DTR") << true << int(TIOCM_DTR);
    QTest::newRow("RTS") << false << int(TIOCM_RTS);
}

void Ser2NetTest::shouldDriveTheOutputLines()
{
    QFETCH(bool, dtr);
    QFETCH(int, bit);
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(bench.rfc2217()));
    const auto set = [&](qint16 level) { dtr ? bench.line.DTR(level) : bench.line.RTS(level); };
    set(1);
    QTRY_VERIFY_WITH_TIMEOUT(bench.lines.bits() & bit, 3000);
    set(0);
    QTRY_VERIFY_WITH_TIMEOUT(!(bench.lines.bits() & bit), 3000);
}

void Ser2NetTest::shouldLightTheLamps_data()
{
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("lamp");
    QTest::newRow("CTS") << int(TIOCM_CTS) << "CTS";
    QTest::newRow("DSR") << int(TIOCM_DSR) << "DSR";
    QTest::newRow("DCD") << int(TIOCM_CAR) << "DCD";
    QTest::newRow("RI") << int(TIOCM_RNG) << "RI";
}

// ser2net looks at the lines about once a second.
void Ser2NetTest::shouldLightTheLamps()
{
    QFETCH(int, bit);
    QFETCH(QString, lamp);
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(bench.rfc2217()));
    const auto lit = [&] {
        QMap<QString, qint16> lamps{{"CTS", bench.line.CTS()}, {"DSR", bench.line.DSR()},
            {"DCD", bench.line.DCD()}, {"RI", bench.line.RI()}};
        return lamps.value(lamp);
    };
    QCOMPARE(lit(), 0);
    bench.lines.set(bit);
    QTRY_COMPARE_WITH_TIMEOUT(lit(), 1, 4000);
    QCOMPARE(bench.line.CTS() + bench.line.DSR() + bench.line.DCD() + bench.line.RI(), 1);
    bench.lines.set(0);
    QTRY_COMPARE_WITH_TIMEOUT(lit(), 0, 4000);
}

// ser2net lets the line go once as it opens the device, so the break is
// the first "on" and an "off" after it.
void Ser2NetTest::shouldHoldTheFarLineInBreak()
{
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(bench.rfc2217()));
    const auto held = [&] {
        QFile file(bench.lines.path() + ".break");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    bench.line.setBreak(true);
    QTRY_VERIFY_WITH_TIMEOUT(held().contains("on "), 3000);
    bench.line.setBreak(false);
    QTRY_VERIFY_WITH_TIMEOUT(held().indexOf("off ", held().indexOf("on ")) > 0, 3000);
    QTest::qWait(2100);
    QVERIFY2(bench.remarks.isEmpty(), qPrintable(bench.remarks.join(u'/')));
}

// Without the shim a pseudo-terminal has no DTR, and ser2net leaves the
// request unanswered: 2 s later it is named, and the bytes go on flowing.
void Ser2NetTest::shouldNameWhatTheServerLeavesUnanswered()
{
    Bench bench(false);
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(bench.rfc2217()));
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    bench.line.DTR(1);
    QTRY_VERIFY_WITH_TIMEOUT(!bench.remarks.isEmpty(), 5000);
    QVERIFY(sinceAsked.elapsed() >= 2000);
    QCOMPARE(bench.remarks, QStringList{"server nepotvrdil DTR"});
    bench.line.SENDSTRING("still here");
    QCOMPARE(bench.pair.readAsDevice(10), QByteArray("still here"));
}

void Ser2NetTest::shouldSayWhyItDidNotOpen_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("nobody listens")
        << QStringLiteral("rfc2217://127.0.0.1:%1").arg(freePort()) << "spojení odmítnuto";
    QTest::newRow("raw, nobody listens")
        << QStringLiteral("tcp://[::1]:%1").arg(freePort()) << "spojení odmítnuto";
    // A label longer than names may have is refused by the resolver itself,
    // so the test asks no name server.
    const QString unknown = QString(64, u'a') + QStringLiteral(".invalid");
    QTest::newRow("unknown host") << QStringLiteral("rfc2217://%1:7000").arg(unknown)
                                  << QStringLiteral("neznámý počítač ") + unknown;
}

void Ser2NetTest::shouldSayWhyItDidNotOpen()
{
    QFETCH(QString, mode);
    Bench bench;
    QVERIFY(bench.open(mode));
    QVERIFY(!bench.settled->opened);
    QTEST(bench.settled->reason, "reason");
}

// A listener of the test's own that takes one connection and accepts none:
// with its queue full the kernel leaves further connections unanswered.
void Ser2NetTest::shouldSayWhenTheServerDoesNotAnswer()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), length) == 0);
    QVERIFY(::listen(listener, 0) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) == 0);
    const quint16 port = ntohs(address.sin_port);
    QTcpSocket queued;
    queued.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(queued.waitForConnected(2000));

    Bench bench;
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    QVERIFY(bench.open(QStringLiteral("tcp://127.0.0.1:%1").arg(port)));
    QVERIFY(!bench.settled->opened);
    QCOMPARE(bench.settled->reason, QStringLiteral("server neodpovídá"));
    QVERIFY2(sinceAsked.elapsed() >= 5000, qPrintable(QString::number(sinceAsked.elapsed())));
    ::close(listener);
}

// The window, as the operator sees it: the server stopped, then started
// again, and the port open again within a second of its return.
void Ser2NetTest::shouldReconnectOnceTheServerIsBack()
{
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    Terminal window(bench.line);
    window.show();
    auto *modeString = control<QLineEdit>(window, "Text1");
    auto *status = control<QLineEdit>(window, "Text2");
    const QString mode = bench.rfc2217(QStringLiteral("9600,N,8,1"));
    modeString->setText(mode);
    control<QPushButton>(window, "Command8")->click();
    QCOMPARE(status->text(), mode + " : PŘIPOJUJE SE");
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), mode + " : OTEVŘEN", 5000);
    control<QCheckBox>(window, "Check1")->click();
    QTRY_VERIFY_WITH_TIMEOUT(bench.lines.bits() & TIOCM_DTR, 3000);

    bench.pair.writeAsDevice("before");
    bench.server.stop();
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), mode + " : ZAVŘEN – spojení ztraceno", 3000);
    bench.lines.set(0);
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), mode + " : OTEVŘEN – znovu připojen", 1500);
    QVERIFY(control<QCheckBox>(window, "Check1")->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(bench.lines.bits() & TIOCM_DTR, 3000);
}

// Everything that reached the program before the server went is handed
// out after it went.
void Ser2NetTest::shouldKeepWhatArrivedWhenTheConnectionIsLost()
{
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(bench.rfc2217()));
    bool lost = false;
    bench.line.portLost = [&](qint64) { lost = true; };
    const QByteArray flood = everyByteValue(1024);
    bench.pair.writeAsDevice(flood);
    QTRY_COMPARE_WITH_TIMEOUT(bench.hooked.size(), flood.size(), 5000);
    bench.server.stop();
    QTRY_VERIFY_WITH_TIMEOUT(lost, 3000);
    QCOMPARE(bench.line.lostReason(), QStringLiteral("spojení ztraceno"));
    QCOMPARE(bench.readAll(flood.size()), flood);
}

// What the window waits for before it closes: bytes on their way count
// until the far device has read them.
void Ser2NetTest::shouldCountOutputUntilTheDeviceHasTakenIt()
{
    Bench bench;
    QVERIFY2(bench.server.start(), bench.server.output().constData());
    QVERIFY(bench.open(bench.tcp()));
    const QByteArray output = everyByteValue(16 * 1024); // 4 MiB
    bench.line.SENDSTRING(output);
    QVERIFY(bench.line.unsentBytes() > 0);
    QCOMPARE(bench.pair.readAsDevice(output.size(), 20000), output);
    QTRY_COMPARE_WITH_TIMEOUT(bench.line.unsentBytes(), qint64(0), 3000);
}

QTEST_MAIN(Ser2NetTest)
#include "tst_ser2net.moc"
