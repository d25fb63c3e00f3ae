// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TelnetComPort.h"

#include <algorithm>
#include <cstring>

namespace {

// Telnet's command bytes: IAC starts each command, and an IAC inside data or a subnegotiation is
// sent doubled.
constexpr quint8 IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr quint8 binaryOption = 0, suppressGoAheadOption = 3, comPortOption = 44;
// COM-PORT's requests; the server answers each with 100 added.
constexpr quint8 setBaudRate = 1, setDataSize = 2, setParity = 3, setStopSize = 4, setControl = 5,
                 notifyModemState = 7, flowControlSuspend = 8, flowControlResume = 9,
                 setModemStateMask = 11, serverOffset = 100;
// A subnegotiation longer than any COM-PORT message is cut here.
constexpr qsizetype subLimit = 256;

// Names that takeUnconfirmed and waiting hand out for the option offers made at start.
const QString binaryName = QStringLiteral("binární režim");
const QString comPortName = QStringLiteral("COM-PORT");

// Each value becomes one byte, in the order given.
QByteArray bytesOf(std::initializer_list<quint8> values)
{
    QByteArray bytes;
    for (quint8 value : values)
        bytes.append(char(value));
    return bytes;
}

// SET-CONTROL's values come in kinds (flow, BREAK, DTR, RTS, inbound
// flow), each a request for the state followed by its settings.
quint8 controlKind(quint8 value)
{
    // Maps a SET-CONTROL value to the first value of its kind, so that requests of one kind share
    // a group: DTR on (8) and DTR off (9) both give 7, and 0 falls in with 1 to 3.
    if (value <= 3)
        return 1;
    if (value <= 6)
        return 4;
    if (value <= 9)
        return 7;
    if (value <= 12)
        return 10;
    return 13;
}

// Groups a server answer the way control and comPort group the request: only SET-CONTROL has
// groups, and any other command, or an empty value, gives 0.
quint8 groupOf(quint8 command, const QByteArray &value)
{
    return command == setControl && !value.isEmpty() ? controlKind(quint8(value.at(0))) : 0;
}

} // namespace

// Doubles each IAC so the server reads it as data, e.g. 41 FF becomes 41 FF FF; a payload with no
// IAC comes back as it is.
QByteArray TelnetComPort::encode(const QByteArray &payload)
{
    if (!payload.contains(char(IAC)))
        return payload;
    QByteArray wire;
    wire.reserve(payload.size() + payload.count(char(IAC)));
    for (char byte : payload) {
        wire.append(byte);
        if (quint8(byte) == IAC)
            wire.append(byte);
    }
    return wire;
}

// These offers are written here directly, so they are recorded as already sent and sendQueued
// skips them; their group holds the option number, which handleOption's asked looks up.
QByteArray TelnetComPort::start(qint64 now)
{
    await({WILL, binaryOption, {}, binaryName, now, true});
    await({DO, binaryOption, {}, binaryName, now, true});
    await({WILL, comPortOption, {}, comPortName, now, true});
    return bytesOf({IAC, WILL, binaryOption, IAC, DO, binaryOption, IAC, WILL, comPortOption});
}

QByteArray TelnetComPort::setBaudRate(quint32 rate, qint64 now)
{
    // Four bytes, most significant first: 9600 (0x2580) goes out as 00 00 25 80.
    const QByteArray value
        = bytesOf({quint8(rate >> 24), quint8(rate >> 16), quint8(rate >> 8), quint8(rate)});
    return comPort(::setBaudRate, value, QStringLiteral("rychlost"), now);
}

QByteArray TelnetComPort::setDataSize(quint8 bits, qint64 now)
{
    return comPort(::setDataSize, bytesOf({bits}), QStringLiteral("datové bity"), now);
}

QByteArray TelnetComPort::setParity(Parity parity, qint64 now)
{
    return comPort(::setParity, bytesOf({quint8(parity)}), QStringLiteral("parita"), now);
}

QByteArray TelnetComPort::setStopSize(StopBits stop, qint64 now)
{
    return comPort(::setStopSize, bytesOf({quint8(stop)}), QStringLiteral("stop bity"), now);
}

QByteArray TelnetComPort::setFlowControl(Flow flow, qint64 now)
{
    // The Flow value itself is the SET-CONTROL value, and controlKind gives its group.
    return control(quint8(flow), QStringLiteral("řízení toku"), now);
}

QByteArray TelnetComPort::setDtr(bool on, qint64 now)
{
    return control(on ? 8 : 9, QStringLiteral("DTR"), now);
}

QByteArray TelnetComPort::setRts(bool on, qint64 now)
{
    return control(on ? 11 : 12, QStringLiteral("RTS"), now);
}

QByteArray TelnetComPort::setBreak(bool on, qint64 now)
{
    return control(on ? 5 : 6, QStringLiteral("BREAK"), now);
}

QByteArray TelnetComPort::setModemStateMask(quint8 mask, qint64 now)
{
    return comPort(
        ::setModemStateMask, bytesOf({mask}), QStringLiteral("hlášení modemových linek"), now);
}

QByteArray TelnetComPort::control(quint8 value, const QString &name, qint64 now)
{
    return comPort(setControl, bytesOf({value}), name, now, controlKind(value));
}

// Sent at once when the server has agreed to COM-PORT, and otherwise when
// it does.
QByteArray TelnetComPort::comPort(
    quint8 command, const QByteArray &value, const QString &name, qint64 now, quint8 group)
{
    // Recorded as sent only when it goes out now; before COM-PORT is agreed it waits for
    // sendQueued, and the caller gets nothing to write.
    await({command, group, value, name, now, comPortAgreed});
    if (!comPortAgreed)
        return {};
    // The value is encoded too, since a byte of a rate or mask can equal IAC.
    return bytesOf({IAC, SB, comPortOption, command}) + encode(value) + bytesOf({IAC, SE});
}

void TelnetComPort::await(Request request)
{
    // A newer request of the same command and group replaces the older one, sent or not, and
    // restarts its clock: DTR on then DTR off before an answer leaves only DTR off to be
    // confirmed.
    requests.removeIf([&](const Request &older) {
        return older.command == request.command && older.group == request.group;
    });
    requests.append(std::move(request));
}

QByteArray TelnetComPort::sendQueued()
{
    QByteArray wire;
    // Sends, in the order asked, each COM-PORT request not yet written; the WILL and DO offers
    // went out in start's bytes.
    for (Request &request : requests) {
        if (request.sent || request.command == WILL || request.command == DO)
            continue;
        request.sent = true;
        wire += bytesOf({IAC, SB, comPortOption, request.command}) + encode(request.value)
            + bytesOf({IAC, SE});
    }
    return wire;
}

// Any answer of the same kind confirms a request: servers answer BREAK off
// as on, and a rate they cannot set with the one they kept.
void TelnetComPort::confirm(quint8 command, quint8 group)
{
    // A request not yet sent is kept, so it cannot be confirmed by an answer to an earlier one.
    requests.removeIf([&](const Request &request) {
        return request.sent && request.command == command && request.group == group;
    });
}

QStringList TelnetComPort::takeUnconfirmed(qint64 asked)
{
    QStringList names;
    // Drops every request asked at or before the given time, sent or not, and names each kind
    // once: with asked 1500, a request made at 1000 goes and one made at 1600 stays.
    requests.removeIf([&](const Request &request) {
        if (request.askedAt > asked)
            return false;
        if (!names.contains(request.name))
            names << request.name;
        return true;
    });
    return names;
}

QStringList TelnetComPort::waiting() const
{
    QStringList names;
    // Names every request still held, repeats included; an empty list means nothing is
    // outstanding.
    for (const Request &request : requests)
        names << request.name;
    return names;
}

TelnetComPort::Received TelnetComPort::receive(const QByteArray &bytes)
{
    Received received;
    received.payload.reserve(bytes.size());
    const char *const begin = bytes.constData();
    const char *const end = begin + bytes.size();
    for (const char *at = begin; at < end; ++at) {
        const char character = *at;
        const quint8 byte = quint8(character);
        // The state persists between calls, so a command or subnegotiation split across two reads
        // is picked up where it stopped.
        switch (state) {
        case State::Data: {
            // The payload up to the next IAC goes in one piece.
            const void *found = std::memchr(at, IAC, size_t(end - at));
            const char *command = found ? static_cast<const char *>(found) : end;
            received.payload.append(at, command - at);
            if (!found) {
                // Set one before end so that the loop's increment stops it.
                at = end - 1;
                break;
            }
            // The increment moves past this IAC, so the Command state sees the byte after it.
            at = command;
            state = State::Command;
            break;
        }
        case State::SubCommand:
            // IAC IAC inside a subnegotiation is one data byte.
            if (byte == IAC) {
                if (sub.size() < subLimit)
                    sub.append(character);
                state = State::SubData;
                break;
            }
            if (byte == SE) {
                handleSubnegotiation();
                state = State::Data;
                break;
            }
            // A command inside a subnegotiation ends it unheard.
            [[fallthrough]];
        // IAC IAC in the stream is one payload byte of 255.
        case State::Command:
            state = State::Data;
            if (byte == IAC)
                received.payload.append(character);
            else if (byte == WILL || byte == WONT || byte == DO || byte == DONT) {
                verb = byte;
                state = State::Option;
            } else if (byte == SB)
                state = State::SubOption;
            break; // other commands (NOP, GA, ...) mean nothing here
        case State::Option:
            handleOption(verb, byte, received.answer);
            state = State::Data;
            break;
        case State::SubOption:
            // The first byte after SB is the option number, which starts the subnegotiation
            // afresh.
            sub = QByteArray(1, character);
            state = State::SubData;
            break;
        case State::SubData:
            if (byte == IAC)
                state = State::SubCommand;
            else if (sub.size() < subLimit)
                sub.append(character);
            break;
        }
    }
    return received;
}

// Only changes are answered, so that two sides never answer each other
// forever.
void TelnetComPort::handleOption(quint8 verb, quint8 option, QByteArray &answer)
{
    // True while our own offer of this verb for this option waits for its answer, so the server's
    // reply needs none from us.
    const auto asked = [&](quint8 command) {
        return std::any_of(requests.cbegin(), requests.cend(), [&](const Request &request) {
            return request.command == command && request.group == option;
        });
    };
    switch (verb) {
    case DO:
        // A DO already agreed is ignored; a new one is answered with WILL unless we offered first,
        // and agreeing to COM-PORT lets every request queued so far go out in the same answer.
        if (option == binaryOption || option == comPortOption) {
            bool &agreed = option == binaryOption ? weAreBinary : comPortAgreed;
            if (agreed)
                break;
            if (!asked(WILL))
                answer += bytesOf({IAC, WILL, option});
            agreed = true;
            confirm(WILL, option);
            if (option == comPortOption)
                answer += sendQueued();
        } else {
            // Options other than binary and COM-PORT are refused.
            answer += bytesOf({IAC, WONT, option});
        }
        break;
    case DONT:
        // Withdrawn only when agreed, so a repeated DONT gets no reply.
        if (option == binaryOption && weAreBinary) {
            weAreBinary = false;
            answer += bytesOf({IAC, WONT, option});
        } else if (option == comPortOption && comPortAgreed) {
            comPortAgreed = false;
            answer += bytesOf({IAC, WONT, option});
        }
        break;
    case WILL:
        // Binary and suppress-go-ahead are accepted once; any other option the server offers is
        // refused with DONT.
        if (option == binaryOption || option == suppressGoAheadOption) {
            if (option == binaryOption) {
                if (theyAreBinary)
                    break;
                theyAreBinary = true;
                if (!asked(DO))
                    answer += bytesOf({IAC, DO, option});
                confirm(DO, option);
            } else if (!theyGoAheadSuppressed) {
                theyGoAheadSuppressed = true;
                answer += bytesOf({IAC, DO, option});
            }
        } else {
            answer += bytesOf({IAC, DONT, option});
        }
        break;
    case WONT:
        if (option == binaryOption && theyAreBinary) {
            theyAreBinary = false;
            answer += bytesOf({IAC, DONT, option});
        }
        break;
    }
}

void TelnetComPort::handleSubnegotiation()
{
    // Only COM-PORT answers from the server count, which carry the command with 100 added: 44,
    // 101, 00 00 25 80 is the answer to SET-BAUDRATE, command 1.
    if (sub.size() < 2 || quint8(sub.at(0)) != comPortOption || quint8(sub.at(1)) < serverOffset)
        return;
    const quint8 command = quint8(sub.at(1)) - serverOffset;
    const QByteArray value = sub.mid(2);
    switch (command) {
    case notifyModemState:
        // Servers report the lines without answering the mask itself.
        confirm(::setModemStateMask, 0);
        // Only the four input lines' bits are kept.
        if (!value.isEmpty())
            lines = quint8(value.at(0)) & (cts | dsr | ri | dcd);
        break;
    case flowControlSuspend:
        // Stays set until a resume arrives.
        suspended = true;
        break;
    case flowControlResume:
        suspended = false;
        break;
    default:
        // Any answer of a command and group confirms what was asked, whatever its value: an answer
        // with 9 (DTR off) falls in group 7 and so confirms a pending DTR on too.
        confirm(command, groupOf(command, value));
        break;
    }
}
