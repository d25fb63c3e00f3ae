// Runs with the modem-lines shim preloaded, so the real serial line drives
// and reads modem lines on a pseudo-terminal through QSerialPort.
#include "PtyPair.h"
#include "serial/SerialPortLine.h"
#include "terminal/Terminal.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/ioctl.h>

namespace {

// The lines as the shim keeps them.
class ModemLines {
public:
    ModemLines() { qputenv("MODEM_LINES_FILE", path().toLocal8Bit()); }
    ~ModemLines() { qunsetenv("MODEM_LINES_FILE"); }

    void set(int bits)
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(bits) + '\n');
    }
    int bits() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -1;
    }

private:
    QString path() const { return directory.filePath("lines"); }
    QTemporaryDir directory;
};

} // namespace

class ModemLinesTest : public QObject {
    Q_OBJECT

private slots:
    void shouldDriveDtrAndRtsFromTheirBoxes();
    void shouldLightTheLampOfARaisedLine_data();
    void shouldLightTheLampOfARaisedLine();

private:
    void openTerminal(Terminal &window);

    PtyPair pty;
    SerialPortLine line;
};

void ModemLinesTest::openTerminal(Terminal &window)
{
    window.findChild<QLineEdit *>("Text1")->setText(pty.portPath() + ":9600");
    window.findChild<QPushButton *>("Command8")->click();
}

void ModemLinesTest::shouldDriveDtrAndRtsFromTheirBoxes()
{
    ModemLines lines;
    lines.set(TIOCM_DTR | TIOCM_RTS);
    Terminal window(line);
    openTerminal(window);
    QCOMPARE(lines.bits(), 0); // open drops both

    auto *dtr = window.findChild<QCheckBox *>("Check1");
    auto *rts = window.findChild<QCheckBox *>("Check2");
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
    openTerminal(window);
    lines.set(raised);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    for (const QString name : {"Check3", "Check4", "Check5", "Check6"})
        QCOMPARE(window.findChild<QCheckBox *>(name)->isChecked(), name == lamp);

    lines.set(0);
    QVERIFY(QMetaObject::invokeMethod(&window, "Timer1_Timer"));
    QVERIFY(!window.findChild<QCheckBox *>(lamp)->isChecked());
}

QTEST_MAIN(ModemLinesTest)
#include "tst_modemlines.moc"
