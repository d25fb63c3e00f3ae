#include "SerialPortLine.h"

#include "ModeString.h"
#include "Reasons.h"
#include "Windows1250.h"

#ifdef Q_OS_UNIX
#include <QFile>
#include <QFileInfo>
#include <unistd.h>
#endif

namespace {

// What arrives between two polls waits here, up to this much; beyond it a
// flood waits in the driver and the device is held back, instead of the
// program's memory growing. A poll takes this much well within its time,
// which is more than any serial device sends in a tenth of a second.
constexpr qint64 arrivedLimit = 4 << 20;
constexpr qint64 readBufferSize = 64 << 10;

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
    port.close();
    port.clearError();
    if (portLost)
        portLost();
}

OpenOutcome SerialPortLine::OPENCOM(const QByteArray &modeString)
{
    CLOSECOM();
    const ParsedModeString parsed = parseModeString(Windows1250::decode(modeString));
    if (!parsed.wrongField.isEmpty())
        return {false, QStringLiteral("neplatné parametry: %1").arg(parsed.wrongField)};

    const PortSettings &settings = parsed.settings;
    port.setPortName(settings.portName);
    port.setBaudRate(settings.baudRate);
    port.setParity(settings.parity);
    port.setDataBits(settings.dataBits);
    port.setStopBits(settings.stopBits);
    port.setFlowControl(settings.flowControl);
    if (port.open(QIODevice::ReadWrite))
        return {true, {}};

    const QString reason
        = portOpenFailureReason(port.error(), deviceAccess(settings.portName), port.errorString());
    port.clearError();
    return {false, reason};
}

void SerialPortLine::CLOSECOM()
{
    if (!port.isOpen())
        return;
    // Hand what is still queued to the driver without waiting for it.
    port.flush();
    closePort();
}

void SerialPortLine::closePort()
{
    port.close();
    port.clearError();
    arrived.clear();
    arrivedBytes = 0;
    next = frontEnd = nullptr;
}

void SerialPortLine::takeArrived()
{
    while (arrivedBytes < arrivedLimit && port.bytesAvailable() > 0) {
        // Copied into a piece of its own size: QSerialPort would hand over its
        // own block, which has room for many times as much.
        QByteArray piece(
            std::min(port.bytesAvailable(), arrivedLimit - arrivedBytes), Qt::Uninitialized);
        const qint64 read = port.read(piece.data(), piece.size());
        if (read <= 0)
            break;
        piece.resize(read);
        arrivedBytes += read;
        arrived.push_back(std::move(piece));
    }
    if (!next && !arrived.empty()) {
        next = arrived.front().constData();
        frontEnd = next + arrived.front().size();
    }
}

void SerialPortLine::DTR(qint16 level)
{
    if (port.isOpen())
        port.setDataTerminalReady(level != 0);
    port.clearError();
}

void SerialPortLine::RTS(qint16 level)
{
    if (port.isOpen())
        port.setRequestToSend(level != 0);
    port.clearError();
}

qint16 SerialPortLine::READBYTE()
{
    if (!next) {
        // All taken: what else waits in the port, held back by the limit.
        if (!port.isOpen())
            return -1;
        takeArrived();
        if (!next)
            return -1;
    }
    const auto byte = static_cast<unsigned char>(*next++);
    if (next == frontEnd) {
        arrivedBytes -= arrived.front().size();
        arrived.pop_front();
        next = arrived.empty() ? nullptr : arrived.front().constData();
        frontEnd = arrived.empty() ? nullptr : next + arrived.front().size();
    }
    return byte;
}

void SerialPortLine::SENDSTRING(const QByteArray &text)
{
    if (port.isOpen())
        port.write(text);
}

qint16 SerialPortLine::inputLine(QSerialPort::PinoutSignal line)
{
    if (!port.isOpen())
        return 0;
    const QSerialPort::PinoutSignals lines = port.pinoutSignals();
    port.clearError();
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
