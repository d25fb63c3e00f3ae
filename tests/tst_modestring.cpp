// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial/ModeString.h"

#include <QTest>

Q_DECLARE_METATYPE(PortSettings)

namespace {

PortSettings settings(const QString &portName, qint32 baudRate = 9600,
    QSerialPort::Parity parity = QSerialPort::NoParity,
    QSerialPort::DataBits dataBits = QSerialPort::Data8,
    QSerialPort::StopBits stopBits = QSerialPort::OneStop,
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl)
{
    return {portName, baudRate, parity, dataBits, stopBits, flow};
}

#ifdef Q_OS_WIN
const QString com1 = QStringLiteral("COM1");
const QString com12 = QStringLiteral("COM12");
#else
const QString com1 = QStringLiteral("ttyS0");
const QString com12 = QStringLiteral("ttyS11");
#endif

} // namespace

class ModeStringTest : public QObject {
    Q_OBJECT

private slots:
    void shouldParseGoodStrings_data();
    void shouldParseGoodStrings();
    void shouldNameTheWrongField_data();
    void shouldNameTheWrongField();
};

void ModeStringTest::shouldParseGoodStrings_data()
{
    using S = QSerialPort;
    QTest::addColumn<QString>("modeString");
    QTest::addColumn<PortSettings>("expected");

    QTest::newRow("default") << "COM1:9600,N,8,1" << settings(com1);
    QTest::newRow("lower case") << "com12:19200,e,7,2"
                                << settings(com12, 19200, S::EvenParity, S::Data7, S::TwoStop);
    QTest::newRow("port alone") << "COM1" << settings(com1);
    QTest::newRow("empty settings") << "COM1:" << settings(com1);
    QTest::newRow("baud only") << "COM1:115200" << settings(com1, 115200);
    QTest::newRow("empty fields keep defaults")
        << "COM1:,O,,2" << settings(com1, 9600, S::OddParity, S::Data8, S::TwoStop);
    QTest::newRow("blanks around fields")
        << " COM1 : 4800 , m , 5 , 1.5 "
        << settings(com1, 4800, S::MarkParity, S::Data5, S::OneAndHalfStop);
    QTest::newRow("space parity, XON/XOFF")
        << "COM1:9600,S,8,1,X"
        << settings(com1, 9600, S::SpaceParity, S::Data8, S::OneStop, S::SoftwareControl);
    QTest::newRow("RTS/CTS") << "COM1:9600,N,8,1,p"
                             << settings(com1, 9600, S::NoParity, S::Data8, S::OneStop,
                                    S::HardwareControl);
    QTest::newRow("abbreviation 11") << "COM1:11" << settings(com1, 110);
    QTest::newRow("abbreviation 15") << "COM1:15" << settings(com1, 150);
    QTest::newRow("abbreviation 30") << "COM1:30" << settings(com1, 300);
    QTest::newRow("abbreviation 60") << "COM1:60" << settings(com1, 600);
    QTest::newRow("abbreviation 12") << "COM1:12" << settings(com1, 1200);
    QTest::newRow("abbreviation 24") << "COM1:24" << settings(com1, 2400);
    QTest::newRow("abbreviation 48") << "COM1:48" << settings(com1, 4800);
    QTest::newRow("abbreviation 96") << "COM1:96" << settings(com1, 9600);
    QTest::newRow("abbreviation 19") << "COM1:19" << settings(com1, 19200);
    QTest::newRow("other two digits are a rate") << "COM1:50" << settings(com1, 50);
    QTest::newRow("unusual rate") << "COM1:921600" << settings(com1, 921600);
    QTest::newRow("device path") << "/dev/ttyUSB0:115200,N,8,1" << settings("/dev/ttyUSB0", 115200);
    QTest::newRow("path keeps its case") << "/dev/serial/by-id/usb-FTDI_A1:57600"
                                         << settings("/dev/serial/by-id/usb-FTDI_A1", 57600);
    QTest::newRow("path with colons, settings last")
        << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:9600"
        << settings("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1");
    QTest::newRow("bare device name") << "ttyUSB0:38400" << settings("ttyUSB0", 38400);
    QTest::newRow("keyed") << "COM1:baud=19200 parity=e data=7 stop=2"
                           << settings(com1, 19200, S::EvenParity, S::Data7, S::TwoStop);
    QTest::newRow("keyed, upper case, xon")
        << "COM1:BAUD=96 XON=ON"
        << settings(com1, 9600, S::NoParity, S::Data8, S::OneStop, S::SoftwareControl);
    QTest::newRow("keyed octs") << "COM1:baud=9600 octs=on xon=off"
                                << settings(com1, 9600, S::NoParity, S::Data8, S::OneStop,
                                       S::HardwareControl);
}

void ModeStringTest::shouldParseGoodStrings()
{
    QFETCH(QString, modeString);
    QFETCH(PortSettings, expected);
    const ParsedModeString parsed = parseModeString(modeString);
    QCOMPARE(parsed.wrongField, QString());
    QCOMPARE(parsed.settings.portName, expected.portName);
    QCOMPARE(parsed.settings.baudRate, expected.baudRate);
    QCOMPARE(parsed.settings.parity, expected.parity);
    QCOMPARE(parsed.settings.dataBits, expected.dataBits);
    QCOMPARE(parsed.settings.stopBits, expected.stopBits);
    QCOMPARE(parsed.settings.flowControl, expected.flowControl);
}

void ModeStringTest::shouldNameTheWrongField_data()
{
    QTest::addColumn<QString>("modeString");
    QTest::addColumn<QString>("wrongField");

    QTest::newRow("empty") << ""
                           << "port";
    QTest::newRow("settings without port") << ":9600"
                                           << "port";
    QTest::newRow("COM0") << "COM0:9600"
                          << "port";
    QTest::newRow("relative path") << "../etc/passwd:9600"
                                   << "port";
    QTest::newRow("name with a slash") << "pts/3"
                                       << "port";
    QTest::newRow("baud zero") << "COM1:0"
                               << "rychlost";
    QTest::newRow("baud negative") << "COM1:-9600"
                                   << "rychlost";
    QTest::newRow("baud not a number") << "COM1:fast"
                                       << "rychlost";
    QTest::newRow("baud too large") << "COM1:99999999999"
                                    << "rychlost";
    QTest::newRow("parity") << "COM1:9600,Q,8,1"
                            << "parita";
    QTest::newRow("data bits 9") << "COM1:9600,N,9,1"
                                 << "datové bity";
    QTest::newRow("data bits 4") << "COM1:9600,N,4,1"
                                 << "datové bity";
    QTest::newRow("stop bits 3") << "COM1:9600,N,8,3"
                                 << "stop bity";
    QTest::newRow("flow letter") << "COM1:9600,N,8,1,Z"
                                 << "řízení toku";
    QTest::newRow("too many fields") << "COM1:9600,N,8,1,X,7"
                                     << "nadbytečný údaj";
    QTest::newRow("keyed bad parity") << "COM1:baud=9600 parity=q"
                                      << "parita";
    QTest::newRow("keyed unknown key") << "COM1:baud=9600 speed=fast"
                                       << "nadbytečný údaj";
    QTest::newRow("keyed xon value") << "COM1:xon=maybe"
                                     << "řízení toku";
    QTest::newRow("keyed both flows") << "COM1:xon=on octs=on"
                                      << "řízení toku";
    QTest::newRow("keyed missing value") << "COM1:baud= data=8"
                                         << "rychlost";
}

void ModeStringTest::shouldNameTheWrongField()
{
    QFETCH(QString, modeString);
    QFETCH(QString, wrongField);
    QCOMPARE(parseModeString(modeString).wrongField, wrongField);
}

QTEST_GUILESS_MAIN(ModeStringTest)
#include "tst_modestring.moc"
