// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the device sends, heard once, piece by piece as the line reads it:
// the one way by which the recording, scripts and reply rules hear it, in
// the window and without one. The receive box takes the same bytes at its
// poll, ten times a second; what must answer at once does not wait for it.
//
// Each piece goes first to the record (heard: the lines as the received
// document reads them, its rule for a lone LF included; kept only while
// the record listens), then to whatever answers it (arrived). So a recording has a line before the
// reply or the script's step it caused, whoever listens in whichever order. The last 64 KiB stay
// for a look back, as bytes and as text in the code pages asked for, each byte read into text once.
#pragma once

#include "ReceivedText.h"
#include "text/DecodedText.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>

#include <vector>

class Arrivals : public QObject {
    Q_OBJECT

public:
    // How far back a look reaches.
    static constexpr qsizetype reach = 64 << 10;

    explicit Arrivals(QObject *parent = nullptr);

    // A piece as the line read it, at that time (milliseconds since the
    // epoch).
    void take(const QByteArray &piece, qint64 arrivedAt = QDateTime::currentMSecsSinceEpoch());
    // Whether a lone LF breaks a line, from what arrives next on.
    void setLineFeedBreaks(bool breaks) { lines.setLineFeedBreaks(breaks); }

    // Bytes ever arrived; offsets below count from the first of them.
    qint64 total() const { return taken; }
    // Where a look back begins: at most reach bytes back.
    qint64 reachStart() const { return std::max(recentStart, taken - reach); }
    // The bytes from offset (no earlier than reachStart()) on.
    QByteArrayView bytesFrom(qint64 offset) const;
    // The same read in the code page, from the first character that begins
    // at offset or after it; valid until the next piece.
    DecodedText::Piece textFrom(CodePage page, qint64 offset);

signals:
    // The text's bytes from..size() arrived at that time, read as the
    // received document reads its own.
    void heard(const ReceivedText &lines, qsizetype from, qint64 arrivedAt);
    // The piece, heard by the record already.
    void arrived(const QByteArray &piece);

private:
    void record(const QByteArray &piece, qint64 arrivedAt);

    // Kept while the record listens, and let go a block at a time: a run
    // of days holds no more.
    ReceivedText lines;
    QByteArray recent; // from recentStart on, at most twice the reach
    qint64 recentStart = 0;
    qint64 taken = 0;
    std::vector<DecodedText> readings; // one for each code page asked for
};
