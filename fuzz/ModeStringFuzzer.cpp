// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any text, of any length and with any characters, either parses into
// settings QSerialPort can take for the port the text names (or the host
// and port of a port on another machine that it names), or names the field
// that is wrong. It never crashes.
#include "serial/ModeString.h"
#include "text/Windows1250.h"

#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what, const QString &text)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s for mode string \"%s\"\n", what, qPrintable(text));
    std::abort();
}

void checkModeString(const QString &text)
{
    const ParsedModeString parsed = parseModeString(text);
    if (!parsed.wrongField.isEmpty())
        return;
    const PortSettings &settings = parsed.settings;
    require(settings.baudRate > 0, "rate not positive", text);
    require(settings.dataBits >= QSerialPort::Data5 && settings.dataBits <= QSerialPort::Data8,
        "data bits out of range", text);
    require(settings.stopBits == QSerialPort::OneStop || settings.stopBits == QSerialPort::TwoStop
            || settings.stopBits == QSerialPort::OneAndHalfStop,
        "stop bits out of range", text);

    const NetworkPort &network = parsed.network;
    require(isNetworkMode(text) == (network.scheme != NetworkPort::Scheme::None),
        "network port told apart two ways", text);
    if (network.scheme != NetworkPort::Scheme::None) {
        require(network.port >= 1, "network port 0", text);
        require(
            !network.host.isEmpty() && text.contains(network.host), "host not the one named", text);
        require(network.scheme == NetworkPort::Scheme::Rfc2217 || !network.settingsGiven,
            "settings on a raw stream", text);
        return;
    }

    // The port is the one named before the last colon: COMn, an absolute
    // path, or a bare name that cannot leave the device directory.
    const QString named = text.left(text.lastIndexOf(QLatin1Char(':'))).trimmed();
    static const QRegularExpression comPort(
        QStringLiteral("^COM0*[1-9][0-9]*$"), QRegularExpression::CaseInsensitiveOption);
    if (comPort.match(named).hasMatch())
        return;
    require(settings.portName == named, "port is not the one named", text);
    require(settings.portName.startsWith(QLatin1Char('/'))
            || !settings.portName.contains(QLatin1Char('/')),
        "bare name with a slash", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkModeString(Windows1250::decode(bytes));
    checkModeString(QString::fromUtf8(bytes));
    return 0;
}
