// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "DecodedText.h"

#include <algorithm>
#include <array>

DecodedText::DecodedText(CodePage page, qint64 startOffset)
    : codePage(page)
    , firstStart(startOffset)
    , readTo(startOffset)
{
}

void DecodedText::add(char32_t character, qint64 end)
{
    for (const QChar unit : QChar::fromUcs4(character)) {
        text += unit;
        ends.push_back(end);
    }
}

// A character left unfinished by the last piece is finished first, from a
// few bytes of this one; a lead that turns out to begin none stands alone
// and the bytes after it are read again.
void DecodedText::read(QByteArrayView bytes)
{
    if (CodePages::isSingleByte(codePage)) {
        for (const char byte : bytes)
            add(CodePages::decodeByte(codePage, uchar(byte)).unicode(), ++readTo);
        return;
    }
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    if (!unfinished.isEmpty()) {
        std::array<unsigned char, 4> joined{};
        const qsizetype held = unfinished.size();
        const qsizetype taken = std::min<qsizetype>(4 - held, size);
        std::copy_n(unfinished.constData(), held, joined.begin());
        std::copy_n(data, taken, joined.begin() + held);
        char32_t character = 0;
        const int length = CodePages::utf8Sequence(joined.data(), held + taken, character);
        const qint64 leadAt = readTo - held;
        if (length == 0) {
            unfinished.append(bytes);
            readTo += size;
            return;
        }
        if (length < 0) {
            const QByteArray rest = unfinished.mid(1) + bytes.toByteArray();
            unfinished.clear();
            add(QChar::ReplacementCharacter, leadAt + 1);
            readTo = leadAt + 1;
            return read(rest);
        }
        add(character, leadAt + length);
        unfinished.clear();
        at = length - held;
    }
    const qint64 base = readTo;
    while (at < size) {
        const unsigned char byte = data[at];
        if (byte < 0x80) {
            add(byte, base + ++at);
            continue;
        }
        char32_t character = 0;
        const int length = CodePages::utf8Sequence(data + at, size - at, character);
        if (length == 0) {
            unfinished = QByteArray(reinterpret_cast<const char *>(data + at), size - at);
            break;
        }
        if (length < 0) {
            add(QChar::ReplacementCharacter, base + ++at);
            continue;
        }
        at += length;
        add(character, base + at);
    }
    readTo = base + size;
}

qint64 DecodedText::startOf(qsizetype unit) const
{
    return unit > first ? ends[size_t(unit - 1)] : firstStart;
}

// Forgotten units go in bulk, once they are as many as those kept, so
// that letting go costs what was read.
void DecodedText::forgetBefore(qint64 offset)
{
    const Piece kept = from(offset);
    const qsizetype keptFrom = text.size() - kept.text.size();
    firstStart = kept.start;
    first = keptFrom;
    if (first > 0 && first >= text.size() - first) {
        text.remove(0, first);
        ends.erase(ends.begin(), ends.begin() + first);
        first = 0;
    }
}

// A character that began before offset is not part of it, both units of
// a surrogate pair alike.
DecodedText::Piece DecodedText::from(qint64 offset) const
{
    auto unit = std::upper_bound(ends.begin() + first, ends.end(), offset);
    if (unit != ends.end() && startOf(unit - ends.begin()) < offset)
        unit = std::upper_bound(unit, ends.end(), *unit);
    const qsizetype at = unit - ends.begin();
    return {QStringView(text).sliced(at), std::span<const qint64>(ends).subspan(size_t(at)),
        startOf(at)};
}
