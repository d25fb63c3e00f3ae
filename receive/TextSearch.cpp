// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextSearch.h"

#include "ReceivedText.h"
#include "ShownText.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace {

constexpr int sliceMs = 20;
constexpr qsizetype placesPerTurn = 64 * 1024; // between readings of the clock
constexpr qsizetype decodedPerTurn = 128 * 1024;

} // namespace

TextSearch::TextSearch(const ShownText &shown, QObject *parent)
    : QObject(parent)
    , shown(shown)
    , text(shown.received())
{
    slices.setInterval(0);
    connect(&slices, &QTimer::timeout, this, &TextSearch::searchSlice);
}

void TextSearch::start(const QString &sought, qsizetype from, bool forwards)
{
    slices.stop();
    byBytes = shown.isPlain();
    foldedSought = sought.toCaseFolded();
    if (byBytes) {
        // A letter and its capital are the same letter: each byte stands
        // for its lower-case letter in the code page, where it has one.
        const CodePage page = shown.reading().codePage;
        for (int byte = 0; byte < 256; ++byte) {
            const QByteArray lower = CodePages::encode(
                page, QString(CodePages::decodeByte(page, uchar(byte)).toLower()));
            folded[byte] = lower.size() == 1 && (lower != "?" || byte == '?') ? uchar(lower[0])
                                                                              : uchar(byte);
        }
        pattern = CodePages::encode(page, sought);
        for (char &byte : pattern)
            byte = char(folded[uchar(byte)]);
        for (int byte = 0; byte < 256; ++byte)
            startsMatch[byte] = !pattern.isEmpty() && folded[byte] == uchar(pattern[0]);
    }
    if (sought.isEmpty())
        return;
    forward = forwards;
    next = from;
    looked = 0;
    slices.start();
    searchSlice();
}

// Where a match that starts at offset ends, or -1: an LF that breaks no
// line shows nothing, so a match goes over it.
qsizetype TextSearch::matchEnd(qsizetype offset) const
{
    for (qsizetype i = 0; i < pattern.size(); ++offset) {
        if (offset >= text.size())
            return -1;
        const unsigned char byte = text.at(offset);
        if (folded[byte] == uchar(pattern[i]))
            ++i;
        else if (byte != uchar(ReceivedText::lineFeed)
            || text.lineFeedBreaksAt(offset, offset > 0 ? text.at(offset - 1) : 0))
            return -1;
    }
    return offset;
}

// Looks at each place a match could start, going round the end, for at
// most sliceMs; the rest waits for the next turn of the event loop.
void TextSearch::searchSlice()
{
    const qsizetype places = text.size();
    // Decoding starts from a mark before each piece: larger pieces cost less
    // of it.
    const qsizetype perTurn = byBytes ? placesPerTurn : decodedPerTurn;
    QElapsedTimer slice;
    slice.start();
    while (looked < places && slice.elapsed() < sliceMs) {
        next = (next % places + places) % places;
        const qsizetype count
            = std::min<qsizetype>({perTurn, places - looked, forward ? places - next : next + 1});
        const std::pair<qsizetype, qsizetype> match = !byBytes ? findDecoded(next, count)
            : forward                                          ? findForward(next, count)
                                                               : findBackward(next, count);
        if (match.first >= 0) {
            slices.stop();
            emit found(match.first, match.second);
            return;
        }
        looked += count;
        next += forward ? count : -count;
    }
    if (looked < places)
        return;
    slices.stop();
    emit notFound();
}

// The first match starting in from..from+count, as bytes from..to, or -1.
// A match is compared in the block where it starts; one that meets the
// block's end or an LF is compared again byte by byte.
std::pair<qsizetype, qsizetype> TextSearch::findForward(qsizetype from, qsizetype count) const
{
    std::pair<qsizetype, qsizetype> match{-1, -1};
    qsizetype offset = from;
    const auto startsAt = [&](const char *data, qsizetype i, qsizetype size) {
        const qsizetype inPiece = std::min(pattern.size(), size - i);
        qsizetype k = 1;
        while (k < inPiece && folded[uchar(data[i + k])] == uchar(pattern[k]))
            ++k;
        if (k == pattern.size())
            return offset + i + k;
        return k == inPiece || data[i + k] == ReceivedText::lineFeed ? matchEnd(offset + i) : -1;
    };
    text.forEachPiece(from, from + count, [&](const char *data, qsizetype size) {
        for (qsizetype i = 0; i < size && match.first < 0; ++i)
            if (startsMatch[uchar(data[i])])
                if (const qsizetype end = startsAt(data, i, size); end >= 0)
                    match = {offset + i, end};
        offset += size;
    });
    return match;
}

// The last match starting in from-count+1..from, as bytes from..to, or -1.
std::pair<qsizetype, qsizetype> TextSearch::findBackward(qsizetype from, qsizetype count) const
{
    for (qsizetype offset = from; offset > from - count; --offset)
        if (const qsizetype end = startsMatch[text.at(offset)] ? matchEnd(offset) : -1; end >= 0)
            return {offset, end};
    return {-1, -1};
}

// The first (or going back, the last) match whose first character's unit
// starts among the count bytes from (or up to) `from`, in the characters as
// copying gives them, hidden units passed over: as bytes from..to, or -1.
// Both sides are compared case-folded.
std::pair<qsizetype, qsizetype> TextSearch::findDecoded(qsizetype from, qsizetype count) const
{
    const qsizetype first = forward ? from : from - count + 1;
    const qsizetype last = forward ? from + count : from + 1; // starts before this
    piece.resize(0);
    starts.resize(0);
    qsizetype afterLast = 0; // characters read past last, for a match that starts before it
    shown.forEachUnit(first, text.size(), [&](const ShownUnit &unit) {
        if (unit.from < first || unit.character == ShownUnit::none)
            return true;
        if (unit.from >= last && ++afterLast >= foldedSought.size())
            return false;
        if (unit.character == uchar(ReceivedText::lineBreak)) {
            piece += u'\n';
        } else if (unit.character > 0xFFFF) {
            const char32_t character = QChar::toCaseFolded(unit.character);
            piece += QChar(QChar::highSurrogate(character));
            piece += QChar(QChar::lowSurrogate(character));
            starts.push_back(unit.from);
        } else if (unit.character < 0x80) {
            piece += QChar(char16_t(unit.character >= 'A' && unit.character <= 'Z'
                    ? unit.character + ('a' - 'A')
                    : unit.character));
        } else {
            piece += QChar(char16_t(unit.character)).toCaseFolded();
        }
        starts.push_back(unit.from);
        return true;
    });
    const qsizetype at = forward ? piece.indexOf(foldedSought) : piece.lastIndexOf(foldedSought);
    if (at < 0 || starts[at] >= last)
        return {-1, -1};
    return {starts[at], shown.nextCharacter(starts[at + foldedSought.size() - 1])};
}
