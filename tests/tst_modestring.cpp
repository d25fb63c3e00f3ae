// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial/ModeString.h"

#include <QTest>

Q_DECLARE_METATYPE(PortSettings)

namespace {

// Builds the settings a row expects, defaulting to what a bare port name parses to: 9600 baud, no
// parity, 8 data bits, one stop bit and no flow control, so each row spells out only what differs.
PortSettings settings(const QString &portName, qint32 baudRate = 9600,
    QSerialPort::Parity parity = QSerialPort::NoParity,
    QSerialPort::DataBits dataBits = QSerialPort::Data8,
    QSerialPort::StopBits stopBits = QSerialPort::OneStop,
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl)
{
    // Aggregate initialisation fills PortSettings' members in their declared order, so this list
    // has to follow that order.
    return {portName, baudRate, parity, dataBits, stopBits, flow};
}

#ifdef Q_OS_WIN
// On Windows the COMn names are expected back in upper case even when a row writes them in lower
// case; elsewhere the rows expect COMn as ttyS with the number less one, so COM12 gives ttyS11.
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
    void shouldReadPortsOnOtherMachines_data();
    void shouldReadPortsOnOtherMachines();
};

// Positional settings follow the port after a colon as rate, parity letter, data bits, stop bits
// and a flow letter; blanks around any part are dropped, letters may be in either case, and an
// empty field keeps its default.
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
    // In ",O,,2" the empty first and third fields keep 9600 and 8 data bits while parity and stop
    // bits change.
    QTest::newRow("empty fields keep defaults")
        << "COM1:,O,,2" << settings(com1, 9600, S::OddParity, S::Data8, S::TwoStop);
    // Blanks before the port and around each field are dropped, and "1.5" reads as one and a half
    // stop bits.
    QTest::newRow("blanks around fields")
        << " COM1 : 4800 , m , 5 , 1.5 "
        << settings(com1, 4800, S::MarkParity, S::Data5, S::OneAndHalfStop);
    // The fifth field picks flow control: X gives XON/XOFF, and P in either case gives RTS/CTS.
    QTest::newRow("space parity, XON/XOFF")
        << "COM1:9600,S,8,1,X"
        << settings(com1, 9600, S::SpaceParity, S::Data8, S::OneStop, S::SoftwareControl);
    QTest::newRow("RTS/CTS") << "COM1:9600,N,8,1,p"
                             << settings(com1, 9600, S::NoParity, S::Data8, S::OneStop,
                                    S::HardwareControl);
    // A two-digit rate from this list is read as a shortened rate, e.g. "19" gives 19200 and "11"
    // gives 110; any other two-digit number, such as 50, is the rate itself.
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
    // When the path itself holds colons, the settings are the part after the last colon, here
    // 9600, and everything before it is the path.
    QTest::newRow("path with colons, settings last")
        << "/dev/serial/by-path/pci-0000:00:14.0-usb-0:1:9600"
        << settings("/dev/serial/by-path/pci-0000:00:14.0-usb-0:1");
    QTest::newRow("bare device name") << "ttyUSB0:38400" << settings("ttyUSB0", 38400);
    // The keyed form gives space-separated key=value pairs in either case; "BAUD=96" still uses
    // the shortened rates, xon=on gives XON/XOFF, and octs=on gives RTS/CTS even beside xon=off.
    QTest::newRow("keyed") << "COM1:baud=19200 parity=e data=7 stop=2"
                           << settings(com1, 19200, S::EvenParity, S::Data7, S::TwoStop);
    QTest::newRow("keyed, upper case, xon")
        << "COM1:BAUD=96 XON=ON"
        << settings(com1, 9600, S::NoParity, S::Data8, S::OneStop, S::SoftwareControl);
    QTest::newRow("keyed octs") << "COM1:baud=9600 octs=on xon=off"
                                << settings(com1, 9600, S::NoParity, S::Data8, S::OneStop,
                                       S::HardwareControl);
}

// Each member is compared on its own so that a failing row reports which setting differs; an empty
// wrongField is how the parser reports success.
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

// Each row names the field the parser blames, in the program's own words: "port" for the port name
// or a network port number, "rychlost" for the rate, "parita", "datové bity", "stop bity", "řízení
// toku" for flow control, "počítač" for the network host, and "nadbytečný údaj" for a field or key
// beyond what is read.
void ModeStringTest::shouldNameTheWrongField_data()
{
    QTest::addColumn<QString>("modeString");
    QTest::addColumn<QString>("wrongField");

    // An empty string, settings with no port before the colon, COM0, a relative path and a name
    // with a slash that does not start with one are all refused as the port.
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
    // The rate has to be a positive number that fits: 99999999999 is beyond a 32-bit rate's
    // largest value of 2147483647.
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
    // In the keyed form an unknown key counts as surplus; an xon value of "maybe" is blamed on
    // flow control, and so is asking for both XON/XOFF and RTS/CTS at once.
    QTest::newRow("keyed unknown key") << "COM1:baud=9600 speed=fast"
                                       << "nadbytečný údaj";
    QTest::newRow("keyed xon value") << "COM1:xon=maybe"
                                     << "řízení toku";
    QTest::newRow("keyed both flows") << "COM1:xon=on octs=on"
                                      << "řízení toku";
    // A key with no value is refused, unlike an empty positional field, which keeps its default.
    QTest::newRow("keyed missing value") << "COM1:baud= data=8"
                                         << "rychlost";
    // The host may not be empty, an IPv6 address needs brackets because its colons would run into
    // the port's, the brackets have to close and hold an address rather than a name, and a slash
    // is refused.
    QTest::newRow("network without host") << "rfc2217://:7000"
                                          << "počítač";
    QTest::newRow("IPv6 without brackets") << "rfc2217://::1:7000"
                                           << "počítač";
    QTest::newRow("unclosed bracket") << "tcp://[::1:7000"
                                      << "počítač";
    QTest::newRow("brackets round a name") << "tcp://[localhost]:7000"
                                           << "počítač";
    QTest::newRow("host with a slash") << "tcp://a/b:7000"
                                       << "počítač";
    QTest::newRow("network without port") << "rfc2217://host"
                                          << "port";
    QTest::newRow("network port 0") << "rfc2217://host:0"
                                    << "port";
    QTest::newRow("network port 65536") << "tcp://host:65536"
                                        << "port";
    QTest::newRow("network port not a number") << "tcp://host:telnet"
                                               << "port";
    QTest::newRow("settings on a raw stream") << "tcp://host:7000:9600"
                                              << "nadbytečný údaj";
    QTest::newRow("empty settings on a raw stream") << "tcp://host:7000:"
                                                    << "nadbytečný údaj";
    QTest::newRow("network settings read as a port's") << "rfc2217://host:7000:9600,Q"
                                                       << "parita";
    QTest::newRow("network keyed settings") << "rfc2217://host:7000:baud=9600 speed=1"
                                            << "nadbytečný údaj";
}

void ModeStringTest::shouldNameTheWrongField()
{
    QFETCH(QString, modeString);
    QFETCH(QString, wrongField);
    QCOMPARE(parseModeString(modeString).wrongField, wrongField);
}

void ModeStringTest::shouldReadPortsOnOtherMachines_data()
{
    using Scheme = NetworkPort::Scheme;
    QTest::addColumn<QString>("modeString");
    QTest::addColumn<Scheme>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("settingsGiven");
    QTest::addColumn<qint32>("baudRate");
    QTest::addColumn<QSerialPort::FlowControl>("flow");

    const auto none = QSerialPort::NoFlowControl;
    QTest::newRow("rfc2217 alone") << "rfc2217://127.0.0.1:7000" << Scheme::Rfc2217 << "127.0.0.1"
                                   << 7000 << false << 9600 << none;
    QTest::newRow("rfc2217 with settings")
        << "rfc2217://127.0.0.1:7000:115200,N,8,1" << Scheme::Rfc2217 << "127.0.0.1" << 7000 << true
        << 115200 << none;
    // The scheme is read in either case, and "19" after port 1 is the shortened 19200.
    QTest::newRow("scheme in any case") << "RFC2217://lab-host.example:1:19" << Scheme::Rfc2217
                                        << "lab-host.example" << 1 << true << 19200 << none;
    QTest::newRow("keyed settings and flow")
        << "rfc2217://h:65535:baud=57600 octs=on" << Scheme::Rfc2217 << "h" << 65535 << true
        << 57600 << QSerialPort::HardwareControl;
    // A trailing colon counts as settings given, even though they are all defaults.
    QTest::newRow("empty settings are the defaults")
        << "rfc2217://h:7000:" << Scheme::Rfc2217 << "h" << 7000 << true << 9600 << none;
    QTest::newRow("IPv6 in brackets")
        << "rfc2217://[::1]:7000:4800" << Scheme::Rfc2217 << "::1" << 7000 << true << 4800 << none;
    QTest::newRow("raw stream") << "tcp://10.0.0.5:4001" << Scheme::Tcp << "10.0.0.5" << 4001
                                << false << 9600 << none;
    QTest::newRow("raw stream, upper case, IPv6")
        << "TCP://[fe80::1]:23" << Scheme::Tcp << "fe80::1" << 23 << false << 9600 << none;
    QTest::newRow("blanks around")
        << " tcp://host : 7000 " << Scheme::Tcp << "host" << 7000 << false << 9600 << none;
    // Without its "//" a scheme is a port name, as it always was.
    QTest::newRow("scheme without slashes is a port")
        << "tcp:9600" << Scheme::None << "" << 0 << false << 9600 << none;
}

// isNetworkMode is checked against the parsed scheme row by row, so for "tcp:9600", a plain port
// named tcp, neither reports a network mode.
void ModeStringTest::shouldReadPortsOnOtherMachines()
{
    QFETCH(QString, modeString);
    QFETCH(NetworkPort::Scheme, scheme);
    const ParsedModeString parsed = parseModeString(modeString);
    QCOMPARE(parsed.wrongField, QString());
    QCOMPARE(parsed.network.scheme, scheme);
    QCOMPARE(isNetworkMode(modeString), scheme != NetworkPort::Scheme::None);
    QTEST(parsed.network.host, "host");
    // The port is cast to int because the column holds int and QTEST compares values of one type.
    QTEST(int(parsed.network.port), "port");
    QTEST(parsed.network.settingsGiven, "settingsGiven");
    QTEST(parsed.settings.baudRate, "baudRate");
    QTEST(parsed.settings.flowControl, "flow");
}

QTEST_GUILESS_MAIN(ModeStringTest)
#include "tst_modestring.moc"
