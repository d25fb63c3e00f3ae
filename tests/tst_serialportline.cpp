// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"
#include "PtyPair.h"
#include "serial/PortReasons.h"
#include "text/Reasons.h"
#include "serial/SerialPortLine.h"

#include <QTest>

#include <cerrno>
#include <termios.h>

namespace {

// Builds the mode string OPENCOM takes: the port end's path, a colon, then settings such as
// "19200,E,7,2", all as Latin-1 bytes.
QByteArray modeString(const PtyPair &pty, const char *settings)
{
    return (pty.portPath() + QLatin1Char(':') + QLatin1String(settings)).toLatin1();
}

// Takes what the line holds, giving the event loop time to fill it.
QByteArray readAll(SerialLine &line, qsizetype count)
{
    QByteArray bytes;
    // After five seconds it returns whatever arrived, so a short result fails the caller's
    // comparison instead of hanging the test.
    QDeadlineTimer deadline(5000);
    while (bytes.size() < count && !deadline.hasExpired()) {
        // Bytes reach the line only while events are processed, and each pass waits up to 10 ms
        // for them.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // READBYTE gives -1 once nothing is buffered, so this drains everything present before
        // events run again.
        for (qint16 code = line.READBYTE(); code != -1; code = line.READBYTE())
            bytes.append(char(code));
    }
    return bytes;
}

} // namespace

// Most slots open a SerialPortLine on the port end of a fresh PtyPair and check the effect from
// the other end. The failure wording is also checked by calling portOpenFailureReason directly.
class SerialPortLineTest : public QObject {
    Q_OBJECT

private slots:
    void shouldOpenWithTheModeStringsSettings();
    void shouldReportWhyItDidNotOpen();
    void shouldCountWhatTheDeviceHasNotTaken();
    void shouldReportAPortHeldElsewhereAsBusy();
    void shouldPassBytesBothWays();
    void shouldReopenAndCloseTwice();
    void shouldAnswerQuietlyWithNoPortOpen();
    void shouldCloseAndReportOnceWhenTheDeviceGoesAway();
    void shouldExplainOpenFailures_data();
    void shouldExplainOpenFailures();
    void shouldSayWhatIsNotASerialPort();
};

void SerialPortLineTest::shouldOpenWithTheModeStringsSettings()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialPortLine line;
    // The settings ask for 19200 baud, even parity, 7 data bits and 2 stop bits. If opening fails,
    // the outcome's reason is printed.
    const OpenOutcome outcome = line.OPENCOM(modeString(pty, "19200,E,7,2"));
    QVERIFY2(outcome.opened, qPrintable(outcome.reason));

    // The settings are read back through the pty's port descriptor, so the test checks what the
    // terminal actually holds, not what the line believes.
    termios settings{};
    QCOMPARE(::tcgetattr(pty.portDescriptor(), &settings), 0);
    QCOMPARE(::cfgetospeed(&settings), speed_t(B19200));
    QCOMPARE(::cfgetispeed(&settings), speed_t(B19200));
    // CSTOPB set means two stop bits.
    QVERIFY(settings.c_cflag & CSTOPB);

    // Opening an already open line applies the new settings. "96" is expected to select 9600 baud,
    // and one stop bit clears CSTOPB.
    line.OPENCOM(modeString(pty, "96,N,8,1"));
    QCOMPARE(::tcgetattr(pty.portDescriptor(), &settings), 0);
    QCOMPARE(::cfgetospeed(&settings), speed_t(B9600));
    QVERIFY(!(settings.c_cflag & CSTOPB));
}

void SerialPortLineTest::shouldReportWhyItDidNotOpen()
{
    SerialPortLine line;
    QTemporaryDir directory;
    // The path lies inside a fresh temporary directory, so the port surely does not exist.
    const QByteArray missing = (directory.path() + QStringLiteral("/no-such-port:9600")).toLatin1();
    QCOMPARE(line.OPENCOM(missing).reason, QStringLiteral("port nenalezen"));
    // Asking a second time on a line that already failed gives the same failure.
    QCOMPARE(line.OPENCOM(missing).opened, false);

    PtyPair pty;
    // An unknown parity letter fails the open, and the reason names parity as the bad parameter.
    const OpenOutcome badParity = line.OPENCOM(modeString(pty, "9600,Q,8,1"));
    QCOMPARE(badParity.opened, false);
    QCOMPARE(badParity.reason, QStringLiteral("neplatné parametry: parita"));
    // Nothing was opened: the device end hears nothing of a send.
    line.SENDSTRING("x");
    QCOMPARE(pty.readAsDevice(1, 200), QByteArray());
}

void SerialPortLineTest::shouldReportAPortHeldElsewhereAsBusy()
{
    PtyPair pty;
    SerialPortLine first;
    SerialPortLine second;
    // While the first line holds the port, a second open of the same path must fail as busy. Once
    // the first line closes, the second open succeeds.
    QVERIFY(first.OPENCOM(modeString(pty, "9600")).opened);
    const OpenOutcome outcome = second.OPENCOM(modeString(pty, "9600"));
    QCOMPARE(outcome.opened, false);
    QCOMPARE(outcome.reason, QStringLiteral("port je obsazen"));
    first.CLOSECOM();
    QVERIFY(second.OPENCOM(modeString(pty, "9600")).opened);
}

void SerialPortLineTest::shouldPassBytesBothWays()
{
    PtyPair pty;
    SerialPortLine line;
    QVERIFY(line.OPENCOM(modeString(pty, "115200")).opened);

    // Whatever everyByteValue yields must arrive unchanged in each direction, with no byte
    // translated or dropped.
    const QByteArray everyByte = everyByteValue();
    pty.writeAsDevice(everyByte);
    QCOMPARE(readAll(line, everyByte.size()), everyByte);
    // After the full read nothing is left over.
    QCOMPARE(line.READBYTE(), qint16(-1));

    line.SENDSTRING(everyByte);
    QCOMPARE(pty.readAsDevice(everyByte.size()), everyByte);
}

void SerialPortLineTest::shouldReopenAndCloseTwice()
{
    PtyPair pty;
    SerialPortLine line;
    QVERIFY(line.OPENCOM(modeString(pty, "9600")).opened);
    // A second OPENCOM without a close must also succeed at a new speed, and the reopened line
    // still receives.
    QVERIFY(line.OPENCOM(modeString(pty, "19200")).opened);
    pty.writeAsDevice("after reopen");
    QCOMPARE(readAll(line, 12), QByteArray("after reopen"));

    line.CLOSECOM();
    // Closing twice is allowed. After the close, bytes written by the device never reach the line,
    // and the line can still be opened again.
    line.CLOSECOM();
    pty.writeAsDevice("late");
    // Running the event loop gives "late" a chance to be delivered, so the -1 shows it was dropped
    // and not merely pending.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCOMPARE(line.READBYTE(), qint16(-1));
    QVERIFY(line.OPENCOM(modeString(pty, "9600")).opened);
}

void SerialPortLineTest::shouldAnswerQuietlyWithNoPortOpen()
{
    SerialPortLine line;
    // On a line that was never opened, every call must do nothing, and every query must read -1 or
    // 0.
    line.CLOSECOM();
    line.DTR(1);
    line.RTS(1);
    line.SENDSTRING("nowhere");
    QCOMPARE(line.READBYTE(), qint16(-1));
    QCOMPARE(line.CTS(), qint16(0));
    QCOMPARE(line.DSR(), qint16(0));
    QCOMPARE(line.DCD(), qint16(0));
    QCOMPARE(line.RI(), qint16(0));

    // A pseudo-terminal has no modem lines: they read 0 and setting them is harmless.
    PtyPair pty;
    QVERIFY(line.OPENCOM(modeString(pty, "9600")).opened);
    line.DTR(1);
    line.RTS(1);
    QCOMPARE(line.CTS(), qint16(0));
    QCOMPARE(line.RI(), qint16(0));
    line.SENDSTRING("still open");
    QCOMPARE(pty.readAsDevice(10), QByteArray("still open"));
}

void SerialPortLineTest::shouldCloseAndReportOnceWhenTheDeviceGoesAway()
{
    PtyPair pty;
    SerialPortLine line;
    int losses = 0;
    // portLost is a callback member. Its argument is ignored here; only the number of calls is
    // counted.
    line.portLost = [&](qint64) { ++losses; };
    QVERIFY(line.OPENCOM(modeString(pty, "9600")).opened);
    pty.writeAsDevice("bye");
    // Incoming data is not a loss, so after 100 ms of events the count is still 0.
    QTest::qWait(100);
    QCOMPARE(losses, 0);

    pty.hangUp();
    // A hang-up must bring exactly one report within 3 s. The further 300 ms wait makes sure no
    // second report follows.
    QTRY_COMPARE_WITH_TIMEOUT(losses, 1, 3000);
    QTest::qWait(300);
    QCOMPARE(losses, 1);
    // What came before the loss is still there, then nothing.
    QCOMPARE(readAll(line, 3), QByteArray("bye"));
    QCOMPARE(line.READBYTE(), qint16(-1));
    // Sending and closing after the loss must not report it again.
    line.SENDSTRING("gone");
    line.CLOSECOM();
    QCOMPARE(losses, 1);
}

void SerialPortLineTest::shouldExplainOpenFailures_data()
{
    // Each row gives the QSerialPort error, the errno value, whether the user may open the device,
    // a group that would grant access, and the expected reason.
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<int>("systemError");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not found") << QSerialPort::DeviceNotFoundError << ENOENT << true << ""
                               << "port nenalezen";
    QTest::newRow("no rights, dialout group")
        << QSerialPort::PermissionError << EACCES << false << "dialout"
        << "přístup odepřen – je třeba být ve skupině dialout";
    // With no group to name, the reason carries no hint about joining one.
    QTest::newRow("no rights, no group to join")
        << QSerialPort::PermissionError << EACCES << false << ""
        << "přístup odepřen";
    // EBUSY outranks the permission error, so a held port reads as busy even when a group is
    // given.
    QTest::newRow("held elsewhere") << QSerialPort::PermissionError << EBUSY << true << "dialout"
                                    << "port je obsazen";
    QTest::newRow("not a terminal")
        << QSerialPort::UnsupportedOperationError << ENOTTY << true << ""
        << "není to sériový port";
    QTest::newRow("device gone") << QSerialPort::UnknownError << ENXIO << true << ""
                                 << "zařízení není připojeno";
    QTest::newRow("input/output error") << QSerialPort::ResourceError << EIO << true << ""
                                        << "chyba vstupu a výstupu zařízení";
    // With no system error, the reason follows the QSerialPort error alone.
    QTest::newRow("no system error") << QSerialPort::UnsupportedOperationError << 0 << true << ""
                                     << "zařízení nepodporuje požadované nastavení";
    // An errno with no Czech wording falls back to its number and the strerror text.
    QTest::newRow("an error without a Czech name")
        << QSerialPort::UnknownError << EPROTO << true << ""
        << QStringLiteral("chyba systému č. %1 (%2)").arg(EPROTO).arg(strerror(EPROTO));
}

void SerialPortLineTest::shouldExplainOpenFailures()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(int, systemError);
    QFETCH(bool, allowed);
    QFETCH(QString, group);
    QFETCH(QString, reason);
    // The allowed flag and the group form the third argument.
    QCOMPARE(portOpenFailureReason(error, systemError, {allowed, group}), reason);
}

// A regular file is no port: the C library's reason, in Czech.
void SerialPortLineTest::shouldSayWhatIsNotASerialPort()
{
    QTemporaryDir directory;
    // An empty regular file at a real path makes opening fail on the kind of file, not on its
    // absence.
    QFile file(directory.filePath("plain"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    SerialPortLine line;
    // The settings come after the path, which is converted with toLocal8Bit.
    const OpenOutcome outcome = line.OPENCOM(file.fileName().toLocal8Bit() + ":9600");
    QCOMPARE(outcome.opened, false);
    QCOMPARE(outcome.reason, QStringLiteral("není to sériový port"));
}

// The far end stops reading: what it has not taken is counted until it
// reads again, and nothing is lost or reordered.
void SerialPortLineTest::shouldCountWhatTheDeviceHasNotTaken()
{
    PtyPair pty;
    SerialPortLine line;
    // Before any open, nothing is unsent.
    QCOMPARE(line.unsentBytes(), 0);
    QVERIFY(line.OPENCOM(modeString(pty, "115200")).opened);
    // A mebibyte is sent while the device end is not reading, so some of it is expected to stay
    // pending.
    const QByteArray text = randomBytes(1 << 20);
    line.SENDSTRING(text);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    const qint64 unsent = line.unsentBytes();
    // Some bytes, but no more than the whole, must still be pending. The count is printed if not.
    QVERIFY2(unsent > 0 && unsent <= text.size(), qPrintable(QString::number(unsent)));

    // Reading everything at the device end must give the bytes back in order, after which the
    // pending count falls to zero.
    QCOMPARE(pty.readAsDevice(text.size(), 10000), text);
    QTRY_COMPARE(line.unsentBytes(), 0);
}

QTEST_GUILESS_MAIN(SerialPortLineTest)
#include "tst_serialportline.moc"
