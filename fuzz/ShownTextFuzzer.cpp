// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Any bytes from a device, in any pieces, read in any code page with or
// without colours, with a lone LF breaking a line or not: the stored bytes
// are what came, the units cover them without gap or overlap, each line
// break is a unit, and reading them in pieces gives what reading them
// whole does. It never crashes.
#include "receive/ReceivedText.h"
#include "receive/ShownText.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void require(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

// The first byte chooses the reading and whether a lone LF breaks a line;
// each piece is a length byte and then
// that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const Reading reading{CodePages::all[data[0] % 4], (data[0] & 4) != 0};
    const bool lineFeedBreaks = (data[0] & 8) != 0;
    ReceivedText received;
    received.setLineFeedBreaks(lineFeedBreaks);
    ShownText shown(received);
    shown.setReading(reading);
    QByteArray input;
    std::vector<ShownUnit> units;
    for (size_t at = 1; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        const QByteArray piece(reinterpret_cast<const char *>(data + at + 1), qsizetype(length));
        at += length + 1;
        input += piece;
        received.append(piece);
        shown.grow([&](const ShownUnit &unit) { units.push_back(unit); });
    }
    require(received.bytes(0, received.size()) == input, "the stored bytes differ from the input");

    qsizetype next = 0;
    qsizetype lineBreaks = 0;
    for (const ShownUnit &unit : units) {
        require(unit.from == next && unit.to > unit.from, "units leave a gap or overlap");
        next = unit.to;
        if (unit.character == char32_t(ReceivedText::lineBreak)) {
            require(received.lineEnd(lineBreaks) == unit.from, "a line ends elsewhere");
            ++lineBreaks;
        }
    }
    require(lineBreaks == received.lineCount() - 1, "lines other than their line breaks");
    require(received.size() - next < 64, "more than a sequence's length held");

    ReceivedText whole;
    whole.setLineFeedBreaks(lineFeedBreaks);
    whole.append(input);
    ShownText wholeShown(whole);
    wholeShown.setReading(reading);
    wholeShown.grow([](const ShownUnit &) {});
    require(shown.copied(0, received.size()) == wholeShown.copied(0, whole.size()),
        "pieces read otherwise than the whole");
    require(shown.length() == wholeShown.length(), "pieces count otherwise than the whole");
    for (qsizetype position = 0; position <= shown.length(); position += 7)
        require(shown.positionOf(shown.offsetAt(position)) <= position,
            "a position's offset lies past it");
    return 0;
}
