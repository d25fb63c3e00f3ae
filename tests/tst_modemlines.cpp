// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs with the modem-lines shim preloaded, so the real serial line drives
// and reads modem lines on a pseudo-terminal through QSerialPort, and the
// settings it asks of the driver can be read back.
#include "Fixtures.h"
#include "PtyPair.h"
#include "serial/SerialPortLine.h"
#include "terminal/Terminal.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/ioctl.h>
#include <termios.h>

namespace {

// The shim's file in a directory of the test's own, named to the shim for
// as long as it lives.
class ModemLines {
public:
    ModemLines() { qputenv("MODEM_LINES_FILE", lines.path().toLocal8Bit()); }
    ~ModemLines() { qunsetenv("MODEM_LINES_FILE"); }

    void set(int bits) { lines.set(bits); }
    int bits() const { return lines.bits(); }
    // The control flags of every tcsetattr so far.
    QList<uint> askedControlFlags() const
    {
        QFile file(lines.path() + ".cflag");
        QList<uint> asked;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &flags : file.readAll().split('\n'))
                if (!flags.isEmpty())
                    asked << flags.toUInt();
        return asked;
    }

    // Each break the line was held in: from when to when, in ms.
    QList<std::pair<qint64, qint64>> breaks() const
    {
        QFile file(lines.path() + ".break");
        QList<std::pair<qint64, qint64>> held;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &change : file.readAll().split('\n')) {
                const QList<QByteArray> parts = change.split(' ');
                if (parts.value(0) == "on")
                    held << std::pair(parts.value(1).toLongLong(), qint64(-1));
                else if (parts.value(0) == "off" && !held.isEmpty())
                    held.last().second = parts.value(1).toLongLong();
            }
        return held;
    }

private:
    QTemporaryDir directory;
    ModemLinesFile lines{directory.filePath("lines")};
};

} // namespace

class ModemLinesTest : public QObject {
    Q_OBJECT

private slots:
    void shouldDriveDtrAndRtsFromTheirBoxes();
    void shouldLightTheLampOfARaisedLine_data();
    void shouldLightTheLampOfARaisedLine();
    void shouldOpenOnlyAtSettingsThePlatformCanSet_data();
    void shouldOpenOnlyAtSettingsThePlatformCanSet();
    void shouldHoldTheLineInBreakForAQuarterOfASecond();

private:
    PtyPair pty;
    SerialPortLine line;
};

void ModemLinesTest::shouldDriveDtrAndRtsFromTheirBoxes()
{
    ModemLines lines;
    lines.set(TIOCM_DTR | TIOCM_RTS);
    Terminal window(line);
    openOnPty(window, pty);
    QCOMPARE(lines.bits(), 0); // open drops both

    auto *dtr = control<QCheckBox>(window, "Check1");
    auto *rts = control<QCheckBox>(window, "Check2");
    dtr->click();
    QCOMPARE(lines.bits(), TIOCM_DTR);
    rts->click();
    QCOMPARE(lines.bits(), TIOCM_DTR | TIOCM_RTS);
    dtr->click();
    QCOMPARE(lines.bits(), TIOCM_RTS);

    dtr->click();
    window.close(); // the window's close box drops both and closes the port
    QCOMPARE(lines.bits(), 0);
}

void ModemLinesTest::shouldLightTheLampOfARaisedLine_data()
{
    QTest::addColumn<int>("raised");
    QTest::addColumn<QString>("lamp");

    QTest::newRow("CTS") << TIOCM_CTS << "Check3";
    QTest::newRow("DSR") << TIOCM_DSR << "Check4";
    QTest::newRow("DCD") << TIOCM_CAR << "Check5";
    QTest::newRow("RI") << TIOCM_RNG << "Check6";
}

void ModemLinesTest::shouldLightTheLampOfARaisedLine()
{
    QFETCH(int, raised);
    QFETCH(QString, lamp);

    ModemLines lines;
    Terminal window(line);
    openOnPty(window, pty);
    lines.set(raised);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    for (const char *name : {"Check3", "Check4", "Check5", "Check6"})
        QCOMPARE(control<QCheckBox>(window, name)->isChecked(), name == lamp);

    lines.set(0);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    QVERIFY(!control<QCheckBox>(window, qPrintable(lamp))->isChecked());
}

// What termios can express is asked of the driver as the mode string says;
// what it cannot is refused instead of opened at other settings.
void ModemLinesTest::shouldOpenOnlyAtSettingsThePlatformCanSet_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("refusal"); // empty: opens
    QTest::addColumn<uint>("size");
    QTest::addColumn<uint>("parity"); // PARENB, PARODD and CMSPAR
    QTest::addColumn<bool>("twoStopBits");

    const uint parityBits = PARENB | PARODD | CMSPAR;
    QTest::newRow("even parity, 7 data bits, 2 stop bits")
        << "19200,E,7,2"
        << "" << uint(CS7) << uint(PARENB) << true;
    QTest::newRow("odd parity") << "9600,O,8,1"
                                << "" << uint(CS8) << uint(PARENB | PARODD) << false;
    QTest::newRow("mark parity") << "9600,M,8,1"
                                 << "" << uint(CS8) << parityBits << false;
    QTest::newRow("space parity") << "9600,S,8,1"
                                  << "" << uint(CS8) << uint(PARENB | CMSPAR) << false;
    QTest::newRow("5 data bits") << "9600,N,5,1"
                                 << "" << uint(CS5) << 0u << false;
    QTest::newRow("6 data bits") << "9600,N,6,2"
                                 << "" << uint(CS6) << 0u << true;
    QTest::newRow("an unusual rate") << "31250"
                                     << "" << uint(CS8) << 0u << false;
    QTest::newRow("1.5 stop bits") << "9600,N,5,1.5"
                                   << "neplatné parametry: stop bity" << 0u << 0u << false;
}

void ModemLinesTest::shouldOpenOnlyAtSettingsThePlatformCanSet()
{
    QFETCH(QString, settings);
    QFETCH(QString, refusal);
    QFETCH(uint, size);
    QFETCH(uint, parity);
    QFETCH(bool, twoStopBits);

    ModemLines lines;
    Terminal window(line);
    openOnPty(window, pty, settings);
    const QString status = control<QLineEdit>(window, "Text2")->text();
    QCOMPARE(status.section(" : ", -1),
        refusal.isEmpty() ? QStringLiteral("OTEVŘEN") : "NEOTEVŘEN – " + refusal);
    if (!refusal.isEmpty())
        return;
    // Each setting is asked in a request of its own; the pty then forces
    // 8 data bits and no parity into what it reports back.
    const QList<uint> asked = lines.askedControlFlags();
    const auto wasAsked = [&](uint mask, uint value) {
        return std::any_of(
            asked.begin(), asked.end(), [&](uint flags) { return (flags & mask) == value; });
    };
    QVERIFY2(wasAsked(CSIZE, size), "data bits");
    QVERIFY2(wasAsked(PARENB | PARODD | CMSPAR, parity), "parity");
    QVERIFY2(wasAsked(CSTOPB, twoStopBits ? CSTOPB : 0), "stop bits");
}

// "Odeslat BREAK" asks the driver to hold the line in break and to let it
// go a quarter of a second later; a pty has no break to see on its far
// side, so the shim notes the requests and their times.
void ModemLinesTest::shouldHoldTheLineInBreakForAQuarterOfASecond()
{
    ModemLines lines;
    Terminal window(line);
    openOnPty(window, pty);
    QAction *sendBreak = nullptr;
    for (QAction *action : control<QWidget>(window, "Text4")->actions())
        if (action->text() == QStringLiteral("Odeslat BREAK"))
            sendBreak = action;
    QVERIFY(sendBreak);
    sendBreak->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!lines.breaks().isEmpty() && lines.breaks().first().second >= 0, 2000);
    QCOMPARE(lines.breaks().size(), 1);
    const qint64 held = lines.breaks().first().second - lines.breaks().first().first;
    QVERIFY2(held >= 245 && held < 400, qPrintable(QString::number(held)));
}

QTEST_MAIN(ModemLinesTest)
#include "tst_modemlines.moc"
