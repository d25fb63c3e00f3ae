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

#include <array>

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

    // Takes what a line hands over, a value at a time from next() (-1 when
    // it has nothing more, below -1 for nothing to keep), asking
    // arrivalOfLast() when the last value arrived, until the line has
    // nothing more or the time is up; the rest waits in the line. A value
    // above 255 is no byte: what came before it goes in, and the answer says
    // why nothing more can; otherwise it is empty.
    template <typename Next, typename ArrivalOfLast>
    QString receive(Next next, ArrivalOfLast arrivalOfLast, QDeadlineTimer until);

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
// that start in it: so the time is asked at a block's start and after each
// CR or LF, and a line that arrived later than the block's starts a new one.
template <typename Next, typename ArrivalOfLast>
QString ReceivedDocument::receive(Next next, ArrivalOfLast arrivalOfLast, QDeadlineTimer until)
{
    constexpr int valuesBetweenClockReadings = 4096;
    std::array<char, 65536> block;
    qsizetype size = 0;
    qint64 blockArrival = 0;
    const auto appendBlock = [&] {
        append(QByteArray::fromRawData(block.data(), size), blockArrival);
        size = 0;
    };
    for (qsizetype values = 1;; ++values) {
        const qint16 value = next();
        if (value == -1)
            break;
        if (value > 255) {
            appendBlock();
            return QStringLiteral("přijatá hodnota %1 není bajt, nelze ji zobrazit jako znak")
                .arg(value);
        }
        if (value >= 0) {
            if (size == qsizetype(block.size()))
                appendBlock();
            if (size == 0 || block[size - 1] == ReceivedText::lineBreak
                || block[size - 1] == ReceivedText::lineFeed) {
                const qint64 arrival = arrivalOfLast();
                if (size > 0 && arrival != blockArrival)
                    appendBlock();
                blockArrival = arrival;
            }
            block[size++] = char(value);
        }
        if (values % valuesBetweenClockReadings == 0 && until.hasExpired())
            break;
    }
    appendBlock();
    return QString();
}
