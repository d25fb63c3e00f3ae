// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The received document: every byte the line delivered (ReceivedText), how
// it reads (ShownText: the code page and colours), and the rules by which
// what the line hands over goes in. The text and hex views, find, the save,
// the recording, the plot and the send box's code page all take this one
// document and listen to it, so each sees the same bytes read the same way.
//
// Reading what arrived is done once, here, as it arrives: a layout (the
// text view's widths) is handed each unit as it is read, so nothing decodes
// the same bytes twice.
#pragma once

#include "ReceivedText.h"
#include "ShownText.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>

#include <algorithm>
#include <array>
#include <cstring>

class ReceivedDocument : public QObject {
    Q_OBJECT

public:
    // What lays the text out takes every unit once, in order: after
    // startLayout(true) from the text's start (read another way, or
    // cleared), after startLayout(false) what arrived.
    class Layout {
    public:
        virtual void startLayout(bool fromStart) = 0;
        virtual void layRun(const unsigned char *data, qsizetype from, qsizetype count) = 0;
        virtual void layUnit(const ShownUnit &unit) = 0;

    protected:
        ~Layout() = default;
    };

    explicit ReceivedDocument(QObject *parent = nullptr);

    const ReceivedText &text() const { return received; }
    const ShownText &shown() const { return reading; }
    qsizetype size() const { return received.size(); }

    // The layout from now on (none: nullptr); it lays out the whole text.
    void setLayout(Layout *layout);
    // Reads the whole text again for the layout, as when its font changed.
    void layOutAgain();

    // Bytes that arrived together, at that time (milliseconds since the
    // epoch, when the serial line read them).
    void append(const QByteArray &bytes, qint64 arrivedAt = QDateTime::currentMSecsSinceEpoch());
    void clear();
    void setReading(Reading how);
    Reading howRead() const { return reading.reading(); }
    // Whether a lone LF breaks a line, from what arrives next on.
    void setLineFeedBreaks(bool breaks) { received.setLineFeedBreaks(breaks); }

    // Takes what a line hands over, a piece at a time from take(into,
    // room), which stores at most room bytes of one arrival and answers
    // with their size, arrival time (milliseconds since the epoch) and
    // last value (-1 when it has nothing more, above 255 for a value that
    // is no byte), until the line has nothing more or the time is up; the
    // rest waits in the line. After a value that is no byte, what came
    // before it goes in and the answer says why nothing more can;
    // otherwise it is empty. lastValue keeps the last value taken.
    template <typename Take> QString receive(Take take, QDeadlineTimer until, qint16 &lastValue);

signals:
    // Bytes from..size() arrived, at that time.
    void appended(qsizetype from, qint64 arrivedAt);
    void cleared();
    // The same bytes read another way; what showed was oldLength characters.
    void readingChanged(qsizetype oldLength);
    // The overflow file could not take more: the text stays in memory.
    void overflowFailed(const QString &reason);

private:
    void readForLayout();
    void tellOverflowFailure();

    ReceivedText received;
    ShownText reading{received};
    Layout *layout = nullptr;
};

// The bytes go in a block at a time, at a cost that follows what arrived,
// not what the document holds. A block goes with the time its first byte
// arrived, which is what the document and a recording keep of the lines
// that start in it: a piece that arrived later than the block goes on the
// line in progress, and from the first line that starts in it on begins a
// block of its own.
template <typename Take>
QString ReceivedDocument::receive(Take take, QDeadlineTimer until, qint16 &lastValue)
{
    std::array<char, 65536> block;
    qsizetype size = 0;
    qint64 blockArrival = 0;
    // Where the first line that starts after `from` begins, up to `to`:
    // after a CR or an LF, whether or not the LF breaks a line.
    const auto firstLineStart = [&](qsizetype from, qsizetype to) {
        const auto end = block.begin() + to - 1;
        const auto ending = std::find_if(block.begin() + from, end, [](char byte) {
            return byte == ReceivedText::lineBreak || byte == ReceivedText::lineFeed;
        });
        return ending == end ? to : qsizetype(ending - block.begin()) + 1;
    };
    const auto appendBlock = [&](qsizetype length) {
        append(QByteArray::fromRawData(block.data(), length), blockArrival);
        std::memmove(block.data(), block.data() + length, size_t(size - length));
        size -= length;
    };
    do {
        if (size == qsizetype(block.size()))
            appendBlock(size);
        const auto piece = take(block.data() + size, qsizetype(block.size()) - size);
        lastValue = piece.last;
        const qsizetype before = size;
        size += piece.size;
        if (piece.size > 0 && (before == 0 || piece.arrivedAt != blockArrival)) {
            const qsizetype lineStart = before == 0 ? 0 : firstLineStart(before - 1, size);
            if (lineStart < size) {
                if (lineStart > 0)
                    appendBlock(lineStart);
                blockArrival = piece.arrivedAt;
            }
        }
        if (piece.last > 255) {
            appendBlock(size);
            return QStringLiteral("přijatá hodnota %1 není bajt, nelze ji zobrazit jako znak")
                .arg(piece.last);
        }
    } while (lastValue != -1 && !until.hasExpired());
    appendBlock(size);
    return QString();
}
