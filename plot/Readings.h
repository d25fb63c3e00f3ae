// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Lines of numbers read as readings, for the plot.
//
// LineSplitter cuts bytes into lines at CR, LF or CR LF, whatever rule the
// receive box keeps for a lone LF, leaves out terminal control sequences
// and other control bytes, and hands each line with the offset of its
// first byte. ReadingLines reads a line: numbers separated by semicolons,
// tabs, commas or spaces (the first of these the line holds), a decimal
// comma only between semicolons or tabs; `name:value` and `name=value`
// pairs, whose names may hold spaces; a line of words (no field holds a
// digit) names the channels by position, and a later one names them again:
// a name already known continues its channel, a new one starts a new
// channel. Without names the channels are "1", "2", ….
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class LineSplitter {
public:
    // A longer line is no reading: it is handed cut to this length, and
    // not whole.
    static constexpr qsizetype longestLine = 4096;
    using Take
        = std::function<void(QByteArrayView line, bool whole, qint64 offset, qint64 arrivedAt)>;

    // Bytes from offset on, which arrived at that time; each line that
    // ends in them goes to take with the time its first byte arrived.
    void split(const char *data, qsizetype size, qint64 offset, qint64 arrivedAt, const Take &take);
    void clear() { *this = LineSplitter(); }

private:
    enum class Escape { None, Start, Intermediate, Sequence, String, StringEscape };
    QByteArray line;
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
