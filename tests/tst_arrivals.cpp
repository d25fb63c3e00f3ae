// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What arrives, heard once: the text read from pieces as they come, the
// record before those that answer, and the look back within its reach.
#include "receive/Arrivals.h"
#include "text/DecodedText.h"

#include <QTest>

namespace {

// The text from offset, and where each of its characters ends.
std::pair<QString, QList<qint64>> textAndEnds(const DecodedText::Piece &piece)
{
    // The text may be a view, so it is copied into a QString. The ends are copied into a QList so
    // that one QCOMPARE can check the pair and print both parts on failure.
    return {piece.text.toString(), QList<qint64>(piece.ends.begin(), piece.ends.end())};
}

} // namespace

class ArrivalsTest : public QObject {
    Q_OBJECT

private slots:
    void shouldReadPiecesAsOneText_data();
    void shouldReadPiecesAsOneText();
    void shouldForgetOnlyWhatLiesBefore();
    void shouldLetTheRecordHearAPieceBeforeThoseWhoAnswerIt();
    void shouldRecordLinesAcrossTheLettingGoOfABlock();
    void shouldLookBackOverTheReachOnly();
};

void ArrivalsTest::shouldReadPiecesAsOneText_data()
{
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qint64>>("ends");

    // Ends are byte offsets just past each character, counted across pieces. For "kůň" in UTF-8 (1
    // + 2 + 2 bytes) they are 1, 3, 5; in Windows-1250 each character is one byte, so 1, 2, 3.
    const QByteArray horse = QStringLiteral("kůň").toUtf8(); // 6B C5 AF C5 88
    QTest::newRow("a single-byte page, a byte a character")
        << CodePage::Windows1250 << QByteArrayList{"k\xF9", "\xF2"} << qint64(0)
        << QStringLiteral("kůň") << QList<qint64>{1, 2, 3};
    QTest::newRow("UTF-8 whole") << CodePage::Utf8 << QByteArrayList{horse} << qint64(0)
                                 << QStringLiteral("kůň") << QList<qint64>{1, 3, 5};
    QTest::newRow("UTF-8 split in a character, byte by byte")
        << CodePage::Utf8
        << QByteArrayList{horse.left(2), horse.mid(2, 1), horse.mid(3, 1), horse.mid(4)}
        << qint64(0) << QStringLiteral("kůň") << QList<qint64>{1, 3, 5};
    // The first four bytes end on the lead byte C5. That character is held back until its
    // continuation comes, so only "ků" is read, with ends 1 and 3.
    QTest::newRow("a character still to be finished is not read yet")
        << CodePage::Utf8 << QByteArrayList{horse.left(4)} << qint64(0) << QStringLiteral("ků")
        << QList<qint64>{1, 3};
    // The lead C5 is followed by 'b', so it becomes one replacement ending at 2, and 'b' is read
    // normally, ending at 3.
    QTest::newRow("a lead whose next piece begins no continuation")
        << CodePage::Utf8 << QByteArrayList{"a\xC5", "b"} << qint64(0) << QStringLiteral("a\uFFFDb")
        << QList<qint64>{1, 2, 3};
    // E2 82 followed by 'x' gives two replacements, one for each byte, ending at 1 and 2.
    QTest::newRow("a three-byte lead cut short by an ASCII byte")
        << CodePage::Utf8 << QByteArrayList{"\xE2\x82", "x"} << qint64(0)
        << QStringLiteral("\uFFFD\uFFFDx") << QList<qint64>{1, 2, 3};
    // The stray 80 and the overlong pair C0 AF give one replacement for each byte, ending at 1, 2
    // and 3, before '!' at 4.
    QTest::newRow("stray continuations and an overlong form")
        << CodePage::Utf8 << QByteArrayList{"\x80\xC0\xAF!"} << qint64(0)
        << QStringLiteral("\uFFFD\uFFFD\uFFFD!") << QList<qint64>{1, 2, 3, 4};
    // The emoji spans two UTF-16 units. Both units share the character's end, 4.
    QTest::newRow("outside the basic plane: two units, one end")
        << CodePage::Utf8 << QByteArrayList{"\xF0\x9F", "\x98\x80."} << qint64(0)
        << QStringLiteral("😀.") << QList<qint64>{4, 4, 5};
    // Offset 2 falls inside "ů" (bytes 1 to 3), so reading starts at the next whole character,
    // "ň".
    QTest::newRow("from inside a character: the next one")
        << CodePage::Utf8 << QByteArrayList{horse} << qint64(2) << QStringLiteral("ň")
        << QList<qint64>{5};
    QTest::newRow("from inside a surrogate pair's character")
        << CodePage::Utf8 << QByteArrayList{"\xF0\x9F\x98\x80."} << qint64(1) << QStringLiteral(".")
        << QList<qint64>{5};
    QTest::newRow("from the end") << CodePage::Utf8 << QByteArrayList{horse} << qint64(5)
                                  << QString() << QList<qint64>{};
}

void ArrivalsTest::shouldReadPiecesAsOneText()
{
    QFETCH(CodePage, page);
    QFETCH(QByteArrayList, pieces);
    QFETCH(qint64, from);
    QFETCH(QString, text);
    QFETCH(QList<qint64>, ends);

    // The same pieces are decoded twice: directly, and through Arrivals, which keeps the bytes and
    // decodes only when textFrom is asked. Both readings must agree.
    DecodedText decoded(page);
    for (const QByteArray &piece : pieces)
        decoded.read(piece);
    QCOMPARE(textAndEnds(decoded.from(from)), std::make_pair(text, ends));

    // The same bytes through the arrivals, read when asked for.
    Arrivals arrivals;
    for (const QByteArray &piece : pieces)
        arrivals.take(piece);
    QCOMPARE(textAndEnds(arrivals.textFrom(page, from)), std::make_pair(text, ends));
}

// Forgotten characters go in bulk; what is kept reads as before, with its
// offsets.
void ArrivalsTest::shouldForgetOnlyWhatLiesBefore()
{
    DecodedText decoded(CodePage::Utf8, 100);
    QString whole;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray bytes = QStringLiteral("čas %1\n").arg(i).toUtf8();
        decoded.read(bytes);
        whole += QString::fromUtf8(bytes);
        // After each line only the last 40 bytes are kept. Since every character takes at least
        // one byte, at most 40 characters can remain.
        decoded.forgetBefore(decoded.end() - 40);
    }
    const DecodedText::Piece kept = decoded.from(0);
    QVERIFY(kept.text.size() <= 40);
    QVERIFY(whole.endsWith(kept.text));
    QCOMPARE(kept.ends.back(), decoded.end());
    // The kept text's start is still an offset into the whole stream: the end minus the kept
    // text's UTF-8 length.
    QCOMPARE(kept.start, decoded.end() - QStringView(kept.text).toUtf8().size());
}

// Whoever connected first, the record hears a piece before anyone answers
// it, and each hears it once.
void ArrivalsTest::shouldLetTheRecordHearAPieceBeforeThoseWhoAnswerIt()
{
    Arrivals arrivals;
    QStringList heardInOrder;
    connect(&arrivals, &Arrivals::arrived, this,
        [&](const QByteArray &piece) { heardInOrder << "answer " + QString::fromLatin1(piece); });
    // This handler connects after the one for arrived, yet its entries must come first in the
    // list.
    connect(&arrivals, &Arrivals::heard, this,
        [&](const ReceivedText &lines, qsizetype from, qint64 at) {
            heardInOrder << QStringLiteral("record %1 at %2")
                                .arg(QString::fromLatin1(lines.bytes(from, lines.size())))
                                .arg(at);
        });
    arrivals.take("OK\r", 5);
    // An empty piece reaches neither handler: nothing is listed for time 6.
    arrivals.take("", 6); // nothing came
    arrivals.take("AT", 7);
    QCOMPARE(heardInOrder,
        (QStringList{"record OK\r at 5", "answer OK\r", "record AT at 7", "answer AT"}));
    // The total counts bytes taken: 3 + 0 + 2.
    QCOMPARE(arrivals.total(), 5);
}

// The record's lines are let go a block at a time, but a CR LF across the
// letting go stays one line break, whichever rule an LF alone follows.
void ArrivalsTest::shouldRecordLinesAcrossTheLettingGoOfABlock()
{
    for (const bool lineFeedBreaks : {false, true}) {
        Arrivals arrivals;
        arrivals.setLineFeedBreaks(lineFeedBreaks);
        QByteArray recorded;
        connect(&arrivals, &Arrivals::heard, this,
            [&](const ReceivedText &lines, qsizetype from, qint64) {
                recorded += lines.textBytes(from, lines.size(), "|");
            });
        // blockSize - 1 x's and the CR fill exactly one block, so the CR ends one block and the LF
        // begins the next.
        arrivals.take(QByteArray(ReceivedText::blockSize - 1, 'x') + '\r');
        arrivals.take("\nnext\n");
        arrivals.take("last\r");
        // The recorded text is the x's, one "|" for the CR LF, "next", "last" and one "|" for the
        // final CR: blockSize + 9. An LF that breaks a line adds one more "|".
        QCOMPARE(recorded.size(), ReceivedText::blockSize + 9 + (lineFeedBreaks ? 1 : 0));
        QVERIFY(recorded.endsWith(lineFeedBreaks ? "x|next|last|" : "x|nextlast|"));
    }
}

void ArrivalsTest::shouldLookBackOverTheReachOnly()
{
    Arrivals arrivals;
    const QByteArray piece = QByteArray(1000, 'a') + "Ž";
    qint64 taken = 0;
    // Each piece is 1002 bytes (Ž takes two bytes in UTF-8), and pieces are taken until at least
    // five reaches have passed.
    for (; taken < 5 * Arrivals::reach; taken += piece.size())
        arrivals.take(piece);
    QCOMPARE(arrivals.total(), taken);
    // Only the last reach of bytes is kept. Asking from 0, before the reach, gives those bytes and
    // no more.
    QCOMPARE(arrivals.reachStart(), taken - Arrivals::reach);
    QCOMPARE(arrivals.bytesFrom(0).size(), Arrivals::reach);
    QVERIFY(piece.endsWith(arrivals.bytesFrom(taken - 10).toByteArray()));
    // In UTF-8 the look back starts at the first whole character in reach.
    const DecodedText::Piece text = arrivals.textFrom(CodePage::Utf8, 0);
    // The reach may begin on the second byte of Ž. The text then starts one byte later, at the
    // first whole character, so its start is reachStart or reachStart + 1.
    QVERIFY(text.start >= arrivals.reachStart() && text.start < arrivals.reachStart() + 2);
    QVERIFY(!text.text.contains(QChar::ReplacementCharacter));
    QCOMPARE(text.ends.back(), taken);
    QVERIFY(text.text.endsWith(QStringLiteral("aaŽ")));
}

// A GUI-less main is enough, since no widget is created.
QTEST_GUILESS_MAIN(ArrivalsTest)
#include "tst_arrivals.moc"
