// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Lines of numbers read as readings, for the plot.
//
// PrintedLine gathers a line's bytes as the received text hands them, a
// piece at a time, leaving out terminal control sequences and other
// control bytes. ReadingLines reads a line: numbers separated by semicolons,
// tabs, commas or spaces (the first of these the line holds), a decimal
// comma only between semicolons or tabs; `name:value` and `name=value`
// pairs, whose names may hold spaces; a line of words (no field holds a
// digit) names the channels by position, and a later one names them again:
// a name already known continues its channel, a new one starts a new
// channel. Without names the channels are "1", "2", ….
#pragma once

#include "receive/ReceivedText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

class PrintedLine {
public:
    // A longer line is no reading: it is kept cut to this length, and not
    // whole.
    static constexpr qsizetype longestLine = 4096;

    // True when the piece ended a line that held a byte: until the next
    // piece, text() is the line (where it lies, when it came in one piece)
    // and offset() and arrival() where its first byte is and when it came.
    bool add(const ReceivedText::LinePiece &piece);
    QByteArrayView text() const { return inPlace.data() ? inPlace : QByteArrayView(kept); }
    bool whole() const { return text().size() <= longestLine; }
    qint64 offset() const { return lineOffset; }
    qint64 arrival() const { return lineArrival; }
    void clear() { *this = PrintedLine(); }

private:
    enum class Escape { None, Start, Intermediate, Sequence, String, StringEscape };
    QByteArray kept;
    QByteArrayView inPlace;
    bool ended = false;
    qint64 lineOffset = -1; // -1: no byte of the line yet
    qint64 lineArrival = 0;
    Escape escape = Escape::None;
};

// A number as the plot writes it: the shortest form that reads back to the
// same value, with a decimal comma, an ASCII minus and no grouping.
QString writtenNumber(double value);

struct ChannelValue {
    int channel;
    double value;
};

class ReadingLines {
public:
    static constexpr int mostChannels = 256;
    enum class Kind { Reading, Names, Other, Empty };

    // What the line is; a reading's values (each channel at most once,
    // the last value given for it) are left in values.
    Kind read(QByteArrayView line, std::vector<ChannelValue> &values);

    const QStringList &channels() const { return names; }
    // The names that number fields take by position, as the last line of
    // words gave them.
    const QStringList &namesByPosition() const { return positional; }
    void setNamesByPosition(const QStringList &names)
    {
        positional = names;
        byPosition.clear();
    }
    void clear() { *this = ReadingLines(); }

    // A number as a line gives it: sign, digits, a decimal point (or a
    // decimal comma where allowed), exponent.
    static bool readNumber(QByteArrayView field, bool decimalComma, double &value);

private:
    int channelNamed(const QString &name);
    int channelAt(int position);

    QStringList names;
    QHash<QString, int> byName;
    QStringList positional;
    std::vector<int> byPosition; // the channel each place names, -1 not yet asked
};
