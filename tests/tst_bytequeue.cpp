// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"
#include "line/ByteQueue.h"

#include <QTest>

// Checks ByteQueue as a bounded FIFO of bytes. Every byte is stored with the arrival time given
// when its piece was pushed.
class ByteQueueTest : public QObject {
    Q_OBJECT

private slots:
    void shouldHandOutWhatFitsInOrder_data();
    void shouldHandOutWhatFitsInOrder();
    void shouldMakeRoomAsBytesAreTakenAndEmptyOnClear();
    void shouldTellWhenEachByteArrived();
    void shouldHandOutAPieceOfOneArrivalAtATime();
};

void ByteQueueTest::shouldHandOutWhatFitsInOrder_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    // The queue's capacity in bytes. Each case checks that size() never goes above it.
    QTest::addColumn<qint64>("limit");
    // How many bytes to take after each push, at most. The taking stops early if the queue runs
    // empty.
    QTest::addColumn<qsizetype>("takenAfterEachPiece");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("pieces in order")
        << QByteArrayList{"abc", "de", "f"} << qint64(100) << qsizetype(0) << QByteArray("abcdef");
    QTest::newRow("empty pieces are nothing")
        << QByteArrayList{"", "ab", ""} << qint64(10) << qsizetype(0) << QByteArray("ab");
    QTest::newRow("the limit holds the rest of a piece back")
        << QByteArrayList{"abcdef"} << qint64(4) << qsizetype(0) << QByteArray("abcd");
    QTest::newRow("the limit across pieces")
        << QByteArrayList{"ab", "cd", "ef"} << qint64(5) << qsizetype(0) << QByteArray("abcde");
    // Worked through with limit 4: all of "abc" fits and "ab" is taken, then "def" fits with room
    // 3 and "cd" is taken. After that only "gh" of "ghi" fits and "ef" is taken, so the final
    // drain adds "gh". The "i" never enters.
    QTest::newRow("taking in between makes room, the rest waits") << QByteArrayList{
        "abc", "def", "ghi"} << qint64(4) << qsizetype(2) << QByteArray("abcdefgh");
    // Splitting at 100 makes the values cross a piece boundary. Values 128 to 255 must come out of
    // take() as non-negative ints, not as signed chars.
    QTest::newRow("every byte value, as 0 to 255")
        << QByteArrayList{everyByteValue().left(100), everyByteValue().mid(100)} << qint64(256)
        << qsizetype(0) << everyByteValue();
}

// Each piece is pushed as far as it fits, as the serial line reads only
// what there is room for; then everything is taken.
void ByteQueueTest::shouldHandOutWhatFitsInOrder()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(qint64, limit);
    QFETCH(qsizetype, takenAfterEachPiece);
    QFETCH(QByteArray, bytes);

    ByteQueue queue(limit);
    QByteArray out;
    for (const QByteArray &piece : pieces) {
        // Only what room() allows is pushed, and the rest of the piece is dropped. So the queue is
        // never asked to hold more than its limit.
        queue.push(piece.left(queue.room()), 0);
        QVERIFY(queue.size() <= limit);
        for (qsizetype i = 0; i < takenAfterEachPiece && queue.size() > 0; ++i)
            out.append(char(queue.take()));
    }
    // take() returns -1 once the queue is empty, which ends the drain.
    for (int byte = queue.take(); byte != -1; byte = queue.take()) {
        QVERIFY(byte >= 0 && byte <= 255);
        out.append(char(byte));
    }
    QCOMPARE(out, bytes);
    QCOMPARE(queue.size(), 0);
}

void ByteQueueTest::shouldMakeRoomAsBytesAreTakenAndEmptyOnClear()
{
    ByteQueue queue(3);
    // take() on a queue that has never been pushed to already gives -1 rather than a byte.
    QCOMPARE(queue.take(), -1);
    queue.push("xyz", 1000);
    QCOMPARE(queue.room(), 0);
    QCOMPARE(queue.take(), int('x'));
    QCOMPARE(queue.room(), 1);
    queue.push("w", 2000);
    // clear() drops the "w" pushed just before it, together with the remaining "yz". room() comes
    // back to the full capacity of 3.
    queue.clear();
    QCOMPARE(queue.size(), 0);
    QCOMPARE(queue.room(), 3);
    QCOMPARE(queue.take(), -1);
    // The queue stays usable after a clear.
    queue.push("k", 3000);
    QCOMPARE(queue.take(), int('k'));
}

// Each byte handed out carries the time its piece arrived.
void ByteQueueTest::shouldTellWhenEachByteArrived()
{
    ByteQueue queue(10);
    queue.push("ab", 1000);
    queue.push("c", 1007);
    QCOMPARE(queue.take(), int('a'));
    // lastArrival() reports the time pushed with the piece that held the byte taken most recently.
    QCOMPARE(queue.lastArrival(), 1000);
    QCOMPARE(queue.take(), int('b'));
    QCOMPARE(queue.lastArrival(), 1000);
    QCOMPARE(queue.take(), int('c'));
    QCOMPARE(queue.lastArrival(), 1007);
}

// A piece taken at once never mixes two arrivals, nor takes more than the
// room; the bytes come out in order, as one at a time.
void ByteQueueTest::shouldHandOutAPieceOfOneArrivalAtATime()
{
    ByteQueue queue(100);
    queue.push("abcde", 1000);
    queue.push("fg", 1007);
    char into[8] = {};
    // take(into, max) copies into the buffer and returns how many bytes it copied.
    QCOMPARE(queue.take(into, 3), 3);
    QCOMPARE(QByteArray(into, 3), "abc");
    QCOMPARE(queue.lastArrival(), 1000);
    // Eight are asked for, but only "de" remains of the arrival at 1000. The take stops there
    // instead of running into "fg".
    QCOMPARE(queue.take(into, 8), 2);
    QCOMPARE(QByteArray(into, 2), "de");
    QCOMPARE(queue.size(), 2);
    // Single-byte and piece takes can be mixed, and they share one read position.
    QCOMPARE(queue.take(), int('f'));
    QCOMPARE(queue.take(into, 8), 1);
    QCOMPARE(into[0], 'g');
    QCOMPARE(queue.lastArrival(), 1007);
    // An empty queue gives a count of 0 here, not -1.
    QCOMPARE(queue.take(into, 8), 0);
    QCOMPARE(queue.room(), 100);
}

QTEST_GUILESS_MAIN(ByteQueueTest)
#include "tst_bytequeue.moc"
