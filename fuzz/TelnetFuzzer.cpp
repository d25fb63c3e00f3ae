// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes from a server, cut anywhere, give the same payload and the same
// answers as in one piece, no more payload than came, and never a crash;
// and any payload passes through the wire unchanged.
#include "network/TelnetComPort.h"

#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

TelnetComPort::Received receiveCut(const QByteArray &wire, qsizetype cut)
{
    TelnetComPort telnet;
    telnet.start(0);
    telnet.setBaudRate(115200, 0);
    telnet.setDtr(true, 0);
    TelnetComPort::Received first = telnet.receive(wire.left(cut));
    const TelnetComPort::Received second = telnet.receive(wire.mid(cut));
    first.payload += second.payload;
    first.answer += second.answer;
    telnet.takeUnconfirmed(0);
    require(telnet.waiting().isEmpty(), "something asked at 0 not named at 0");
    return first;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray wire(reinterpret_cast<const char *>(data), qsizetype(size));
    const TelnetComPort::Received whole = receiveCut(wire, wire.size());
    const TelnetComPort::Received cut = receiveCut(wire, size > 0 ? data[0] % (size + 1) : 0);
    require(whole.payload == cut.payload, "payload depends on where the bytes were cut");
    require(whole.answer == cut.answer, "answers depend on where the bytes were cut");
    require(whole.payload.size() <= wire.size(), "more payload than bytes");

    TelnetComPort telnet;
    require(telnet.receive(TelnetComPort::encode(wire)).payload == wire,
        "payload changed on its way through");
    return 0;
}
