// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "SerialPortLine.h"

#include "ModeString.h"
#include "PortReasons.h"
#include "text/Reasons.h"
#include "text/Windows1250.h"

#include <cerrno>

#ifdef Q_OS_UNIX
#include <QFile>
#include <QFileInfo>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace {

DeviceAccess deviceAccess([[maybe_unused]] const QString &portName)
{
    DeviceAccess access;
#ifdef Q_OS_UNIX
    // QSerialPort looks a bare name up in /dev.
    const QString path
        = portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
    access.allowed = ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
    const QFileInfo device(path);
    const QFile::Permissions groupUse = QFile::ReadGroup | QFile::WriteGroup;
    if ((device.permissions() & groupUse) == groupUse && device.group() != u"root")
        access.group = device.group();
#endif
    // Windows says "access denied" for a port that another program holds.
    return access;
}

// The Czech name of a setting this platform's serial API cannot set, so
// that the port is refused rather than opened at other settings. On Unix
// termios has no 1.5 stop bits; everything else the mode string takes
// (mark and space parity, 5 to 8 data bits, any rate) it can express.
QString unsupportedSetting([[maybe_unused]] const PortSettings &settings)
{
#ifdef Q_OS_UNIX
    if (settings.stopBits == QSerialPort::OneAndHalfStop)
        return QStringLiteral("stop bity");
#endif
    return {};
}

// Bytes written to the driver that it has not sent yet.
qint64 driverOutputQueue([[maybe_unused]] const QSerialPort &port)
{
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    int queued = 0;
    if (::ioctl(int(port.handle()), TIOCOUTQ, &queued) == 0)
        return queued;
#endif
    return 0;
}

} // namespace

SerialPortLine::SerialPortLine()
{
    port.setReadBufferSize(readBufferSize);
    QObject::connect(&port, &QSerialPort::readyRead, &port, [this] { takeArrived(); });
    QObject::connect(&port, &QSerialPort::errorOccurred, &port,
        [this](QSerialPort::SerialPortError error) { handleError(error); });
}

// Qt keeps a hung-up port open and reports it as read errors, thousands a
// second; closing it on the first one ends that and tells the truth. What
// the device sent before it went away is still handed out.
void SerialPortLine::handleError(QSerialPort::SerialPortError error)
{
    if ((error != QSerialPort::ReadError && error != QSerialPort::ResourceError) || !port.isOpen())
        return;
    const qint64 unsent = port.bytesToWrite();
    port.close();
    port.clearError();
    if (portLost)
        portLost(unsent);
}

OpenOutcome SerialPortLine::OPENCOM(const QByteArray &modeString)
{
    CLOSECOM();
    const ParsedModeString parsed = parseModeString(Windows1250::decode(modeString));
    if (!parsed.wrongField.isEmpty())
        return {false, invalidSettingReason(parsed.wrongField)};
    const PortSettings &settings = parsed.settings;
    if (const QString setting = unsupportedSetting(settings); !setting.isEmpty())
        return {false, invalidSettingReason(setting)};

    port.setPortName(settings.portName);
    port.setBaudRate(settings.baudRate);
    port.setParity(settings.parity);
    port.setDataBits(settings.dataBits);
    port.setStopBits(settings.stopBits);
    port.setFlowControl(settings.flowControl);
    errno = 0;
    const bool opened = port.open(QIODevice::ReadWrite);
    const int systemError = errno;
    if (opened) {
        hasModemLines = true;
        return {true, {}};
    }
    const QString reason
        = portOpenFailureReason(port.error(), systemError, deviceAccess(settings.portName));
    port.clearError();
    return {false, reason};
}

// Whatever is still queued is thrown away: the window waits for
// unsentBytes() to reach 0 before it closes a port it has sent to.
void SerialPortLine::CLOSECOM()
{
    if (port.isOpen())
        closePort();
}

void SerialPortLine::closePort()
{
    port.close();
    port.clearError();
    dropArrived();
}

void SerialPortLine::takeArrived()
{
    while (port.isOpen() && room() > 0 && port.bytesAvailable() > 0) {
        // Copied into a piece of its own size: QSerialPort would hand over its
        // own block, which has room for many times as much.
        QByteArray piece(std::min(port.bytesAvailable(), room()), Qt::Uninitialized);
        const qint64 read = port.read(piece.data(), piece.size());
        if (read <= 0)
            break;
        piece.resize(read);
        arrived(std::move(piece));
    }
}

// A port that cannot do modem lines says so once; it is not asked again
// until the next open.
void SerialPortLine::noteModemLinesAnswer()
{
    if (port.error() == QSerialPort::UnsupportedOperationError)
        hasModemLines = false;
    port.clearError();
}

void SerialPortLine::DTR(qint16 level)
{
    if (!port.isOpen() || !hasModemLines)
        return;
    port.setDataTerminalReady(level != 0);
    noteModemLinesAnswer();
}

void SerialPortLine::RTS(qint16 level)
{
    if (!port.isOpen() || !hasModemLines)
        return;
    port.setRequestToSend(level != 0);
    noteModemLinesAnswer();
}

void SerialPortLine::SENDSTRING(const QByteArray &text)
{
    if (port.isOpen())
        port.write(text);
}

void SerialPortLine::setBreak(bool on)
{
    if (port.isOpen())
        port.setBreakEnabled(on);
}

qint64 SerialPortLine::unsentBytes()
{
    if (!port.isOpen())
        return 0;
    return port.bytesToWrite() + driverOutputQueue(port);
}

qint16 SerialPortLine::inputLine(QSerialPort::PinoutSignal line)
{
    if (!port.isOpen() || !hasModemLines)
        return 0;
    const QSerialPort::PinoutSignals lines = port.pinoutSignals();
    noteModemLinesAnswer();
    return lines.testFlag(line) ? 1 : 0;
}

qint16 SerialPortLine::CTS()
{
    return inputLine(QSerialPort::ClearToSendSignal);
}

qint16 SerialPortLine::DSR()
{
    return inputLine(QSerialPort::DataSetReadySignal);
}

qint16 SerialPortLine::DCD()
{
    return inputLine(QSerialPort::DataCarrierDetectSignal);
}

qint16 SerialPortLine::RI()
{
    return inputLine(QSerialPort::RingIndicatorSignal);
}
