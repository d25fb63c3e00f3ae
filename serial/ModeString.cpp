// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ModeString.h"

#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

// The Czech names of the mode string's fields. A parser returns one of these to say which field
// failed, or an empty string when all parse, and ParsedModeString::wrongField carries it on.
const QString portField = QStringLiteral("port");
const QString baudField = QStringLiteral("rychlost");
const QString parityField = QStringLiteral("parita");
const QString dataField = QStringLiteral("datové bity");
const QString stopField = QStringLiteral("stop bity");
const QString flowField = QStringLiteral("řízení toku");
const QString extraField = QStringLiteral("nadbytečný údaj");
const QString hostField = QStringLiteral("počítač");

// COMn needs n of at least 1 and maps to COMn on Windows and ttyS(n-1) elsewhere, so "com3"
// becomes ttyS2. "COM0", and a number too big for int, fail.
bool parsePort(const QString &text, PortSettings &settings)
{
    static const QRegularExpression comPort(
        QStringLiteral("^COM([0-9]+)$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch com = comPort.match(text);
    if (com.hasMatch()) {
        bool ok = false;
        const int number = com.captured(1).toInt(&ok);
        if (!ok || number < 1)
            return false;
#ifdef Q_OS_WIN
        settings.portName = QStringLiteral("COM%1").arg(number);
#else
        settings.portName = QStringLiteral("ttyS%1").arg(number - 1);
#endif
        return true;
    }
    // A bare name is looked up among the system's devices, so it may not
    // climb out of them; anything with a slash must be a full path.
    if (text.isEmpty() || (text.contains(QLatin1Char('/')) && !text.startsWith(QLatin1Char('/'))))
        return false;
    settings.portName = text;
    return true;
}

// The two-digit abbreviations are tried first, so "96" means 9600 and never a rate of 96 baud. Any
// other value must be plain digits that fit an int and are above zero, so "0" and "-9600" fail.
bool parseBaud(const QString &text, PortSettings &settings)
{
    struct Abbreviation {
        const char *digits;
        qint32 rate;
    };
    static constexpr Abbreviation abbreviations[] = {
        {"11", 110},
        {"15", 150},
        {"30", 300},
        {"60", 600},
        {"12", 1200},
        {"24", 2400},
        {"48", 4800},
        {"96", 9600},
        {"19", 19200},
    };
    for (const Abbreviation &abbreviation : abbreviations) {
        if (text == QLatin1String(abbreviation.digits)) {
            settings.baudRate = abbreviation.rate;
            return true;
        }
    }
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]+$"));
    bool ok = false;
    const qint32 rate = text.toInt(&ok);
    if (!digitsOnly.match(text).hasMatch() || !ok || rate <= 0)
        return false;
    settings.baudRate = rate;
    return true;
}

bool parseParity(const QString &text, PortSettings &settings)
{
    // Upper-cased first, so "e" and "E" both give even parity. Anything longer than one letter
    // fails.
    const QString letter = text.toUpper();
    if (letter == u"N")
        settings.parity = QSerialPort::NoParity;
    else if (letter == u"E")
        settings.parity = QSerialPort::EvenParity;
    else if (letter == u"O")
        settings.parity = QSerialPort::OddParity;
    else if (letter == u"M")
        settings.parity = QSerialPort::MarkParity;
    else if (letter == u"S")
        settings.parity = QSerialPort::SpaceParity;
    else
        return false;
    return true;
}

bool parseDataBits(const QString &text, PortSettings &settings)
{
    // Exactly one character from 5 to 8. Its digit value is Data5 to Data8 as QSerialPort numbers
    // them, which makes the cast exact.
    if (text.size() != 1 || text.at(0) < u'5' || text.at(0) > u'8')
        return false;
    settings.dataBits = static_cast<QSerialPort::DataBits>(text.at(0).digitValue());
    return true;
}

bool parseStopBits(const QString &text, PortSettings &settings)
{
    // Compared as written, so "1,5" or "1.50" fail.
    if (text == u"1")
        settings.stopBits = QSerialPort::OneStop;
    else if (text == u"1.5")
        settings.stopBits = QSerialPort::OneAndHalfStop;
    else if (text == u"2")
        settings.stopBits = QSerialPort::TwoStop;
    else
        return false;
    return true;
}

bool parseFlowLetter(const QString &text, PortSettings &settings)
{
    // There is no letter for no flow control: leaving the field empty keeps the default.
    const QString letter = text.toUpper();
    if (letter == u"X")
        settings.flowControl = QSerialPort::SoftwareControl;
    else if (letter == u"P")
        settings.flowControl = QSerialPort::HardwareControl;
    else
        return false;
    return true;
}

using FieldParser = bool (*)(const QString &, PortSettings &);

// The name refers to one of the namespace-scope constants above, which outlive every Field array
// built from them.
struct Field {
    const QString &name;
    FieldParser parse;
};

// baud[,parity[,data[,stop[,flow]]]]
QString parsePositional(const QString &text, PortSettings &settings)
{
    // Values go to fields by position. An empty value skips its field and leaves its default, so
    // "19,,7" gives 19200 baud, no parity and 7 data bits. Six or more values give the extra-field
    // name before anything is parsed. An empty string splits into one empty value and changes
    // nothing.
    const Field fields[] = {{baudField, parseBaud}, {parityField, parseParity},
        {dataField, parseDataBits}, {stopField, parseStopBits}, {flowField, parseFlowLetter}};
    const QStringList values = text.split(QLatin1Char(','));
    if (values.size() > int(std::size(fields)))
        return extraField;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString value = values.at(i).trimmed();
        if (!value.isEmpty() && !fields[i].parse(value, settings))
            return fields[i].name;
    }
    return {};
}

// "baud=9600 parity=n data=8 stop=1 xon=on octs=on"
QString parseKeyed(const QString &text, PortSettings &settings)
{
    // keys lists the keys in the same order as fields, so a key's index in keys picks its parser.
    const Field fields[] = {{baudField, parseBaud}, {parityField, parseParity},
        {dataField, parseDataBits}, {stopField, parseStopBits}};
    const char *keys[] = {"baud", "parity", "data", "stop"};
    bool xon = false;
    bool octs = false;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Pairs are split at blanks. The key is lower-cased; the value goes to the parser as written,
    // and the parsers fold case themselves. A pair without '=' becomes a key with an empty value:
    // a known key then fails its parser, an unknown one gives the extra-field name. A key given
    // twice ends with its last value.
    for (const QString &pair : text.split(blanks, Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString key = pair.left(equals).toLower();
        const QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        // xon and octs take only on or off, in any case. They are only noted here and applied
        // after the loop.
        if (key == u"xon" || key == u"octs") {
            const QString state = value.toLower();
            if (state != u"on" && state != u"off")
                return flowField;
            (key == u"xon" ? xon : octs) = state == u"on";
            continue;
        }
        const auto known = std::find_if(std::begin(keys), std::end(keys),
            [&](const char *name) { return key == QLatin1String(name); });
        if (known == std::end(keys))
            return extraField;
        const Field &field = fields[known - std::begin(keys)];
        if (!field.parse(value, settings))
            return field.name;
    }
    // Both on cannot be set at once and fails the flow field. Both off, or neither given, leaves
    // the default of no flow control. So "baud=19200 xon=on" gives 19200 baud with XON/XOFF.
    if (xon && octs)
        return flowField;
    if (xon)
        settings.flowControl = QSerialPort::SoftwareControl;
    if (octs)
        settings.flowControl = QSerialPort::HardwareControl;
    return {};
}

QString parseSettings(const QString &settings, PortSettings &parsed)
{
    // One '=' anywhere makes the whole text keyed. Empty settings go the positional way and keep
    // every default.
    return settings.contains(QLatin1Char('=')) ? parseKeyed(settings, parsed)
                                               : parsePositional(settings, parsed);
}

// The scheme and where what follows its "//" begins; None for a local port.
NetworkPort::Scheme schemeOf(const QString &modeString, qsizetype &rest)
{
    // The prefix is checked on the trimmed text, but rest counts in the untrimmed string, because
    // the caller cuts that string. After leading blanks, the first "//" is still the scheme's own.
    const QString text = modeString.trimmed();
    rest = modeString.indexOf(QLatin1String("//")) + 2;
    if (text.startsWith(QLatin1String("rfc2217://"), Qt::CaseInsensitive))
        return NetworkPort::Scheme::Rfc2217;
    if (text.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive))
        return NetworkPort::Scheme::Tcp;
    return NetworkPort::Scheme::None;
}

// A name or IPv4 address as it stands, or an IPv6 address in brackets;
// what follows it is left in `rest`.
bool parseHost(const QString &text, QString &host, QString &rest)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]+$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*$"));
    // In the bracketed form, the host is what lies between '[' and the first ']'. It needs at
    // least one colon and only hex digits, colons and dots. Without a ']', close is -1 and the
    // host fails. "[::1]:23" gives host "::1" and rest ":23".
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        host = text.mid(1, close - 1);
        rest = text.mid(close + 1);
        return close > 0 && ipv6.match(host).hasMatch();
    }
    // Without brackets, the host ends at the first colon. An unbracketed IPv6 address therefore
    // leaves a host that fails, and "::1:23" gives an empty one.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    host = text.left(colon).trimmed();
    rest = colon < 0 ? QString() : text.mid(colon);
    return name.match(host).hasMatch();
}

bool parseNetworkPort(const QString &text, quint16 &port)
{
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]{1,5}$"));
    const int number = text.toInt();
    // One to five digits, then 1 to 65535, so "0" and "70000" fail. toInt's result only counts
    // once the digits match.
    if (!digitsOnly.match(text).hasMatch() || number < 1 || number > 65535)
        return false;
    port = quint16(number);
    return true;
}

// HOST:PORT[:SETTINGS], after the scheme's "//".
QString parseNetwork(const QString &text, ParsedModeString &parsed)
{
    NetworkPort &network = parsed.network;
    QString rest;
    if (!parseHost(text, network.host, rest))
        return hostField;
    // A host with no ":PORT" after it, such as "box" alone, fails the port field.
    if (!rest.startsWith(QLatin1Char(':')))
        return portField;
    // The port runs from the first colon to the next one, or to the end. "box:2217:9600,e" gives
    // port 2217 and settings "9600,e".
    const qsizetype colon = rest.indexOf(QLatin1Char(':'), 1);
    if (!parseNetworkPort(rest.mid(1, colon < 0 ? -1 : colon - 1).trimmed(), network.port))
        return portField;
    if (colon < 0)
        return {};
    if (network.scheme == NetworkPort::Scheme::Tcp)
        return extraField; // nothing could apply them to a raw stream
    // This is set before the settings are parsed, so it stays true even when they fail.
    network.settingsGiven = true;
    return parseSettings(rest.mid(colon + 1).trimmed(), parsed.settings);
}

} // namespace

bool isNetworkMode(const QString &modeString)
{
    qsizetype rest = 0;
    // Only the scheme decides, so a malformed host or port still counts as a network mode.
    return schemeOf(modeString, rest) != NetworkPort::Scheme::None;
}

ParsedModeString parseModeString(const QString &modeString)
{
    ParsedModeString parsed;
    qsizetype rest = 0;
    parsed.network.scheme = schemeOf(modeString, rest);
    if (parsed.network.scheme != NetworkPort::Scheme::None) {
        parsed.wrongField = parseNetwork(modeString.mid(rest), parsed);
        return parsed;
    }
    // Split at the last colon, so "COM1:9600,n,8,1" gives port COM1 and settings "9600,n,8,1".
    // Without a colon, the whole string is the port and every setting keeps its default.
    const qsizetype colon = modeString.lastIndexOf(QLatin1Char(':'));
    const QString port
        = modeString.left(colon).trimmed(); // the whole string when there is no colon
    const QString settings = colon < 0 ? QString() : modeString.mid(colon + 1).trimmed();
    // A bad port stops here: the settings are not parsed and keep their defaults.
    if (!parsePort(port, parsed.settings)) {
        parsed.wrongField = portField;
        return parsed;
    }
    parsed.wrongField = parseSettings(settings, parsed.settings);
    return parsed;
}
