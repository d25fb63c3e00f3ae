// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "NetworkLine.h"

#include "text/Windows1250.h"


#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

namespace {

constexpr int answerLimitMs = 5000;
constexpr qint64 confirmationLimitMs = 2000;
constexpr int confirmationLookMs = 250;

NetworkFailure failureOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::HostNotFoundError:
        return NetworkFailure::UnknownHost;
    case QAbstractSocket::ConnectionRefusedError:
        return NetworkFailure::Refused;
    case QAbstractSocket::SocketTimeoutError:
        return NetworkFailure::NoAnswer;
    case QAbstractSocket::NetworkError:
        return NetworkFailure::Unreachable;
    case QAbstractSocket::RemoteHostClosedError:
        return NetworkFailure::Lost;
    default:
        return NetworkFailure::Other;
    }
}

// Bytes written to the system that the server has not acknowledged yet.
qint64 systemOutputQueue([[maybe_unused]] const QTcpSocket &socket)
{
#if defined(Q_OS_UNIX) && defined(TIOCOUTQ)
    int queued = 0;
    if (::ioctl(int(socket.socketDescriptor()), TIOCOUTQ, &queued) == 0)
        return queued;
#endif
    return 0;
}

TelnetComPort::Parity parityOf(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::EvenParity:
        return TelnetComPort::Parity::Even;
    case QSerialPort::OddParity:
        return TelnetComPort::Parity::Odd;
    case QSerialPort::MarkParity:
        return TelnetComPort::Parity::Mark;
    case QSerialPort::SpaceParity:
        return TelnetComPort::Parity::Space;
    default:
        return TelnetComPort::Parity::None;
    }
}

TelnetComPort::StopBits stopBitsOf(QSerialPort::StopBits stop)
{
    switch (stop) {
    case QSerialPort::TwoStop:
        return TelnetComPort::StopBits::Two;
    case QSerialPort::OneAndHalfStop:
        return TelnetComPort::StopBits::OneAndHalf;
    default:
        return TelnetComPort::StopBits::One;
    }
}

TelnetComPort::Flow flowOf(QSerialPort::FlowControl flow)
{
    switch (flow) {
    case QSerialPort::SoftwareControl:
        return TelnetComPort::Flow::XonXoff;
    case QSerialPort::HardwareControl:
        return TelnetComPort::Flow::Hardware;
    default:
        return TelnetComPort::Flow::None;
    }
}

} // namespace

NetworkLine::NetworkLine()
{
    clock.start();
    socket.setReadBufferSize(readBufferSize);
    answerLimit.setSingleShot(true);
    answerLimit.setInterval(answerLimitMs);
    answerLimit.setTimerType(Qt::PreciseTimer); // a coarse one may give up a quarter second early
    confirmations.setInterval(confirmationLookMs);
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [this] { connected(); });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { takeArrived(); });
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, [this] { sendPayload(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket,
        [this](QAbstractSocket::SocketError error) { handleError(error); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket,
        [this] { handleError(QAbstractSocket::RemoteHostClosedError); });
    QObject::connect(&answerLimit, &QTimer::timeout, &socket,
        [this] { handleError(QAbstractSocket::SocketTimeoutError); });
    QObject::connect(&confirmations, &QTimer::timeout, &socket, [this] { tellUnconfirmed(); });
}

// The socket, destroyed last, would report its closing to members gone.
NetworkLine::~NetworkLine()
{
    socket.disconnect();
    socket.abort();
}

qint64 NetworkLine::now() const
{
    return clock.elapsed();
}

OpenOutcome NetworkLine::OPENCOM(const QByteArray &modeString)
{
    CLOSECOM();
    mode = parseModeString(Windows1250::decode(modeString));
    if (!mode.wrongField.isEmpty())
        return {false, invalidSettingReason(mode.wrongField)};
    telnet = mode.network.scheme == NetworkPort::Scheme::Rfc2217;
    protocol = TelnetComPort();
    state = State::Connecting;
    socket.connectToHost(mode.network.host, mode.network.port);
    answerLimit.start();
    return {false, {}, true};
}

// Cancels a connection under way, unsettled. Whatever is still queued is
// thrown away: the window waits for unsentBytes() to reach 0 first. What a
// lost connection delivered stays to be handed out, as on a lost local
// port, also through the reconnecting watch's tries.
void NetworkLine::CLOSECOM()
{
    if (state == State::Open)
        dropArrived();
    state = State::Closed;
    answerLimit.stop();
    confirmations.stop();
    socket.abort();
    heldPayload.clear();
}

QString NetworkLine::lostReason() const
{
    return networkFailureReason(NetworkFailure::Lost, mode.network.host);
}

void NetworkLine::connected()
{
    answerLimit.stop();
    state = State::Open;
    if (telnet) {
        socket.write(protocol.start(now()));
        sendSettings();
    }
    settle({true, {}});
}

// The server's own settings stay when the mode string gives none; the
// modem lines are asked for in any case.
void NetworkLine::sendSettings()
{
    const PortSettings &settings = mode.settings;
    if (mode.network.settingsGiven) {
        request(protocol.setBaudRate(quint32(settings.baudRate), now()));
        request(protocol.setDataSize(quint8(settings.dataBits), now()));
        request(protocol.setParity(parityOf(settings.parity), now()));
        request(protocol.setStopSize(stopBitsOf(settings.stopBits), now()));
        request(protocol.setFlowControl(flowOf(settings.flowControl), now()));
    }
    // With the changes' bits too: servers may report only when one is set.
    request(protocol.setModemStateMask(0xff, now()));
}

void NetworkLine::settle(const OpenOutcome &outcome)
{
    if (openSettled)
        openSettled(outcome);
}

void NetworkLine::handleError(QAbstractSocket::SocketError error)
{
    if (state == State::Connecting) {
        CLOSECOM();
        settle({false, networkFailureReason(failureOf(error), mode.network.host)});
        return;
    }
    if (state != State::Open)
        return;
    // What the server sent before it went is read and kept.
    takeArrived();
    const qint64 unsent = socket.bytesToWrite() + heldPayload.size();
    state = State::Closed;
    confirmations.stop();
    heldPayload.clear();
    if (portLost)
        portLost(unsent);
}

// Requests while connecting wait in the protocol for the server.
void NetworkLine::request(const QByteArray &wire)
{
    if (state != State::Open)
        return;
    socket.write(wire);
    if (!confirmations.isActive())
        confirmations.start();
}

void NetworkLine::tellUnconfirmed()
{
    const QStringList names = protocol.takeUnconfirmed(now() - confirmationLimitMs);
    if (protocol.waiting().isEmpty())
        confirmations.stop();
    if (!names.isEmpty() && remarked)
        remarked(unconfirmedReason(names));
}

// The socket keeps what the connection delivered after it ended, so a lost
// line still hands that out.
void NetworkLine::takeArrived()
{
    while (room() > 0 && socket.bytesAvailable() > 0) {
        QByteArray piece = socket.read(std::min(socket.bytesAvailable(), room()));
        if (piece.isEmpty())
            break;
        if (telnet) {
            TelnetComPort::Received received = protocol.receive(piece);
            if (!received.answer.isEmpty() && state == State::Open)
                socket.write(received.answer);
            piece = std::move(received.payload);
        }
        arrived(std::move(piece));
    }
    sendPayload();
}

void NetworkLine::SENDSTRING(const QByteArray &text)
{
    if (state != State::Open)
        return;
    heldPayload += telnet ? TelnetComPort::encode(text) : text;
    sendPayload();
}

// Held while the server has asked for a pause.
void NetworkLine::sendPayload()
{
    if (state != State::Open || heldPayload.isEmpty() || protocol.outputSuspended())
        return;
    socket.write(heldPayload);
    heldPayload.clear();
}

void NetworkLine::DTR(qint16 level)
{
    if (telnet && state != State::Closed)
        request(protocol.setDtr(level != 0, now()));
}

void NetworkLine::RTS(qint16 level)
{
    if (telnet && state != State::Closed)
        request(protocol.setRts(level != 0, now()));
}

void NetworkLine::setBreak(bool on)
{
    if (telnet && state == State::Open)
        request(protocol.setBreak(on, now()));
}

qint64 NetworkLine::unsentBytes()
{
    if (state != State::Open)
        return 0;
    return socket.bytesToWrite() + heldPayload.size() + systemOutputQueue(socket);
}

qint16 NetworkLine::inputLine(quint8 bit) const
{
    return state == State::Open && (protocol.modemState() & bit) ? 1 : 0;
}

qint16 NetworkLine::CTS()
{
    return inputLine(TelnetComPort::cts);
}

qint16 NetworkLine::DSR()
{
    return inputLine(TelnetComPort::dsr);
}

qint16 NetworkLine::DCD()
{
    return inputLine(TelnetComPort::dcd);
}

qint16 NetworkLine::RI()
{
    return inputLine(TelnetComPort::ri);
}
