// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Arrivals.h"

#include <QMetaMethod>

Arrivals::Arrivals(QObject *parent)
    : QObject(parent)
{
}

void Arrivals::take(const QByteArray &piece, qint64 arrivedAt)
{
    if (piece.isEmpty())
        return;
    taken += piece.size();
    recent += piece;
    if (recent.size() > 2 * reach) {
        recent.remove(0, recent.size() - reach);
        recentStart = taken - reach;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&Arrivals::heard)))
        record(piece, arrivedAt);
    else if (lines.size() > 0)
        lines.clear();
    emit arrived(piece);
}

// The record's lines are let go once a block is full, but never between a
// CR and the LF that may follow it, which belongs to the same break.
void Arrivals::record(const QByteArray &piece, qint64 arrivedAt)
{
    if (lines.size() >= ReceivedText::blockSize
        && lines.at(lines.size() - 1) != uchar(ReceivedText::lineBreak))
        lines.clear();
    const qsizetype from = lines.size();
    lines.append(piece, arrivedAt);
    emit heard(lines, from, arrivedAt);
}

QByteArrayView Arrivals::bytesFrom(qint64 offset) const
{
    return QByteArrayView(recent).sliced(qsizetype(std::max(offset, reachStart()) - recentStart));
}

// A reading that fell out of reach starts anew where the look back starts.
DecodedText::Piece Arrivals::textFrom(CodePage page, qint64 offset)
{
    auto reading = std::find_if(readings.begin(), readings.end(),
        [page](const DecodedText &each) { return each.page() == page; });
    if (reading == readings.end() || reading->end() < reachStart()) {
        if (reading != readings.end())
            readings.erase(reading);
        reading = readings.emplace(readings.end(), page, reachStart());
    }
    reading->read(bytesFrom(reading->end()));
    reading->forgetBefore(reachStart());
    return reading->from(std::max(offset, reachStart()));
}
