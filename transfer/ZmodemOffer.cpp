// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ZmodemOffer.h"

namespace {

constexpr QByteArrayView opening("**\x18"
                                 "B00");

} // namespace

// matched carries over between pieces, so the opening may be split across them. When it began in
// an earlier piece, start is negative. For example, "**" came earlier and "\x18B00" ends at index
// 3: start is 3 + 1 − 6 = −2, from is 0, and the offer is "**" followed by the whole piece. Only
// the first opening in a piece is reported, and the bytes after it belong to the offer.
ZmodemOffer::Found ZmodemOffer::feed(QByteArrayView piece)
{
    for (qsizetype index = 0; index < piece.size(); ++index) {
        const char byte = piece[index];
        if (byte == opening[matched])
            ++matched;
        else if (byte == '*')
            matched = matched == 2 ? 2 : 1; // more pads before ZDLE are still an opening
        else
            matched = 0;
        if (matched < opening.size())
            continue;
        matched = 0;
        const qsizetype start = index + 1 - opening.size();
        const qsizetype from = std::max<qsizetype>(start, 0);
        return Found{true, from,
            opening.first(from - start).toByteArray() + piece.sliced(from).toByteArray()};
    }
    return Found{};
}
