// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextSearch.h"

#include "ReceivedText.h"
#include "serial/Windows1250.h"

#include <QElapsedTimer>

#include <algorithm>

namespace {

constexpr int sliceMs = 20;
constexpr qsizetype placesPerTurn = 64 * 1024; // between readings of the clock

} // namespace

TextSearch::TextSearch(const ReceivedText &text, QObject *parent)
    : QObject(parent)
    , text(text)
{
    // A letter and its capital are the same letter: each byte stands for
    // its lower-case letter in the code page, where it has one.
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray lower
            = Windows1250::encode(QString(Windows1250::decodeByte(uchar(byte)).toLower()));
        folded[byte]
            = lower.size() == 1 && (lower != "?" || byte == '?') ? uchar(lower[0]) : uchar(byte);
    }
    slices.setInterval(0);
    connect(&slices, &QTimer::timeout, this, &TextSearch::searchSlice);
}

void TextSearch::start(const QString &sought, qsizetype from, bool forwards)
{
    pattern = Windows1250::encode(sought);
    for (char &byte : pattern)
        byte = char(folded[uchar(byte)]);
    for (int byte = 0; byte < 256; ++byte)
        startsMatch[byte] = !pattern.isEmpty() && folded[byte] == uchar(pattern[0]);
    slices.stop();
    if (pattern.isEmpty())
        return;
    forward = forwards;
    next = from;
    looked = 0;
    slices.start();
    searchSlice();
}

bool TextSearch::matchesAt(qsizetype offset) const
{
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (folded[text.at(offset + i)] != uchar(pattern[i]))
            return false;
    return true;
}

// Looks at each place a match could start, going round the end, for at
// most sliceMs; the rest waits for the next turn of the event loop.
void TextSearch::searchSlice()
{
    const qsizetype places = text.size() - pattern.size() + 1;
    QElapsedTimer slice;
    slice.start();
    while (looked < places && slice.elapsed() < sliceMs) {
        next = (next % places + places) % places;
        const qsizetype count = std::min<qsizetype>(
            {placesPerTurn, places - looked, forward ? places - next : next + 1});
        const qsizetype match = forward ? findForward(next, count) : findBackward(next, count);
        if (match >= 0) {
            slices.stop();
            emit found(match, match + pattern.size());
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

// The first match starting in from..from+count, or -1.
qsizetype TextSearch::findForward(qsizetype from, qsizetype count) const
{
    qsizetype match = -1;
    qsizetype offset = from;
    text.forEachPiece(from, from + count, [&](const char *data, qsizetype size) {
        for (qsizetype i = 0; i < size && match < 0; ++i)
            if (startsMatch[uchar(data[i])] && matchesAt(offset + i))
                match = offset + i;
        offset += size;
    });
    return match;
}

// The last match starting in from-count+1..from, or -1.
qsizetype TextSearch::findBackward(qsizetype from, qsizetype count) const
{
    for (qsizetype offset = from; offset > from - count; --offset)
        if (matchesAt(offset))
            return offset;
    return -1;
}
