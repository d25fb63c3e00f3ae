// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "receive/ReceivedText.h"
#include "receive/ShownText.h"

#include <QRandomGenerator>
#include <QTest>

// This lets Reading serve as a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Reading)

namespace {

// Received text read one way, taking pieces as a poll does.
struct Reader {
    // The reading is set before any bytes are received.
    explicit Reader(Reading reading) { shown.setReading(reading); }
    // Each piece is appended to the received bytes, and then shown grows over them. Every unit
    // that grow hands over is collected, including units held back earlier that complete only with
    // this piece.
    void take(const QByteArray &piece)
    {
        received.append(piece);
        shown.grow([this](const ShownUnit &unit) { units.push_back(unit); });
    }
    // Copies the whole received range as it is shown.
    QString copied() const { return shown.copied(0, received.size()); }

    ReceivedText received;
    // This is declared after received, so received is constructed first and can be handed to
    // ShownText.
    ShownText shown{received};
    std::vector<ShownUnit> units; // as grow handed them over
};

// These readings are UTF-8 without colour sequences, Windows-1250 with them, and UTF-8 with them.
const Reading utf8{CodePage::Utf8, false};
const Reading colours{CodePage::Windows1250, true};
const Reading utf8Colours{CodePage::Utf8, true};
const QString replacement(QChar::ReplacementCharacter);

} // namespace

class ShownTextTest : public QObject {
    Q_OBJECT

private slots:
    void shouldDecodeUtf8_data();
    void shouldDecodeUtf8();
    void shouldReadTheSameHoweverThePiecesCame_data();
    void shouldReadTheSameHoweverThePiecesCame();
    void shouldDecodeACharacterSplitBetweenBlocks();
    void shouldHideControlSequences_data();
    void shouldHideControlSequences();
    void shouldSetTheStyleOfWhatFollows_data();
    void shouldSetTheStyleOfWhatFollows();
    void shouldHoldAnOpenSequenceUntilItCompletes();
    void shouldCountPositionsAsCharactersShown();
    void shouldFindPositionsPastManyMarks_data();
    void shouldFindPositionsPastManyMarks();
    void shouldReadSingleByteCodePages();
    void shouldReadLineFeedsAsTheirLinesBreak_data();
    void shouldReadLineFeedsAsTheirLinesBreak();
};

void ShownTextTest::shouldDecodeUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("copied");

    const QString r = replacement;
    QTest::newRow("ASCII") << QByteArray("AT OK") << QStringLiteral("AT OK");
    QTest::newRow("Czech letters") << QByteArray("p\xC5\x99ipojeno") << QStringLiteral("připojeno");
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC") << QStringLiteral("€");
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << QStringLiteral("😀");
    QTest::newRow("the last character")
        << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUcs4(U"\U0010FFFF");
    QTest::newRow("U+FFFD itself") << QByteArray("\xEF\xBF\xBD") << r;
    // The literal is split so that "b" is not read as another hex digit of the \x80 escape.
    QTest::newRow("a stray continuation") << QByteArray("a\x80"
                                                        "b")
                                          << "a" + r + "b";
    QTest::newRow("cut short by ASCII") << QByteArray("\xC5"
                                                      "a")
                                        << r + "a";
    // A lead byte and one continuation cut short give a replacement for each byte, not one for the
    // pair.
    QTest::newRow("three cut short, each byte alone") << QByteArray("\xE2\x82"
                                                                    "a")
                                                      << r + r + "a";
    // The CR ends the character early and shows as a line break, \n.
    QTest::newRow("cut short by a line break") << QByteArray("\xC5\r") << r + "\n";
    // The second lead byte starts afresh, so only the first one is replaced.
    QTest::newRow("cut short by another lead") << QByteArray("\xC5\xC5\x99") << r + "ř";
    // Overlong forms, surrogates and values past U+10FFFF give one replacement per byte, not one
    // per sequence.
    QTest::newRow("overlong two") << QByteArray("\xC0\xAF") << r + r;
    QTest::newRow("overlong three") << QByteArray("\xE0\x80\xAF") << r + r + r;
    QTest::newRow("overlong four") << QByteArray("\xF0\x8F\xBF\xBF") << r + r + r + r;
    QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80") << r + r + r;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << r + r + r + r;
    QTest::newRow("a lead of nothing") << QByteArray("\xF5\xFF") << r + r;
    // With colours off, control bytes pass through as characters.
    QTest::newRow("control characters as themselves")
        << QByteArray("\x01\x1B\x7F") << QStringLiteral("\x01\x1B\x7F");
}

void ShownTextTest::shouldDecodeUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, copied);
    Reader reader(utf8);
    reader.take(bytes);
    QCOMPARE(reader.copied(), copied);
    // Length counts UTF-16 units, so the four-byte rows count 2.
    QCOMPARE(reader.shown.length(), copied.size());
    // The received bytes stay exactly as they came, however they were decoded.
    QCOMPARE(reader.received.bytes(0, reader.received.size()), bytes);
}

// Every split into two polls reads as the whole did, and until the second
// comes, a character or a sequence it completes shows nothing.
void ShownTextTest::shouldReadTheSameHoweverThePiecesCame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("withColours");

    QTest::newRow("UTF-8") << QByteArray("\xC5\x99\xE2\x82\xAC\xF0\x9F\x98\x80\xC5"
                                         "a\x80")
                           << false;
    QTest::newRow("a coloured log")
        << QByteArray("\x1B[0;32mI (1234) wifi: p\xC5\x99ipojeno\x1B[0m\r") << true;
    QTest::newRow("a title and a stray ESC")
        << QByteArray("\x1B]0;n\xC3\xA1zev\x07x\x1B\r\x1B[2J\x1B(By") << true;
}

void ShownTextTest::shouldReadTheSameHoweverThePiecesCame()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, withColours);
    const Reading reading{CodePage::Utf8, withColours};
    Reader whole(reading);
    whole.take(bytes);
    // For each split from 1 to size-1, a fresh reader takes the bytes as two pieces.
    for (qsizetype split = 1; split < bytes.size(); ++split) {
        Reader pieces(reading);
        pieces.take(bytes.left(split));
        const QString before = pieces.copied();
        // What shows after the first piece must be a prefix of the whole, so nothing shown early
        // is taken back later.
        QVERIFY2(whole.copied().startsWith(before), qPrintable(QString::number(split)));
        pieces.take(bytes.mid(split));
        QCOMPARE(pieces.copied(), whole.copied());
        // Units must match in count, byte range and style, not only in text.
        QCOMPARE(pieces.units.size(), whole.units.size());
        for (size_t i = 0; i < whole.units.size(); ++i) {
            QCOMPARE(pieces.units[i].from, whole.units[i].from);
            QCOMPARE(pieces.units[i].to, whole.units[i].to);
            QVERIFY(pieces.units[i].style == whole.units[i].style);
        }
    }
}

void ShownTextTest::shouldDecodeACharacterSplitBetweenBlocks()
{
    Reader reader(utf8);
    // Here B-1 x's plus a lead byte fill a block of B bytes exactly. The lead in the last slot
    // shows nothing yet, so the length is B-1.
    reader.take(QByteArray(ReceivedText::blockSize - 1, 'x') + "\xC5");
    QCOMPARE(reader.shown.length(), ReceivedText::blockSize - 1);
    reader.take("\x99y");
    // The continuation completes ř across the block boundary, and y follows, giving B-1 + 1 + 1 =
    // B+1.
    QCOMPARE(reader.shown.length(), ReceivedText::blockSize + 1);
    QCOMPARE(reader.shown.copied(ReceivedText::blockSize - 2, reader.received.size()),
        QStringLiteral("xřy"));
    // Position B is y, which sits at byte B+1, after the two bytes of ř at B-1 and B.
    QCOMPARE(reader.shown.offsetAt(ReceivedText::blockSize), ReceivedText::blockSize + 1);
}

void ShownTextTest::shouldHideControlSequences_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("copied");

    QTest::newRow("colours") << QByteArray("\x1B[1;31mERR\x1B[0m ok") << QStringLiteral("ERR ok");
    QTest::newRow("clearing and moving")
        << QByteArray("a\x1B[2J\x1B[H\x1B[10;20Hb\x1B[K") << QStringLiteral("ab");
    QTest::newRow("a private mode") << QByteArray("\x1B[?25lx\x1B[?25h") << QStringLiteral("x");
    QTest::newRow("a title ended by BEL") << QByteArray("\x1B]0;title\x07x") << QStringLiteral("x");
    QTest::newRow("a title ended by ESC \\")
        << QByteArray("\x1B]2;t\x1B\\x") << QStringLiteral("x");
    QTest::newRow("two bytes") << QByteArray("\x1B"
                                             "7x\x1B"
                                             "8\x1B=")
                               << QStringLiteral("x");
    QTest::newRow("a character set") << QByteArray("\x1B(Bx") << QStringLiteral("x");
    // A line break inside an open sequence ends it unhidden. Its bytes show, and the CR shows as
    // \n.
    QTest::newRow("a line break inside shows it all")
        << QByteArray("\x1B[1\rX") << QStringLiteral("\x1B[1\nX");
    QTest::newRow("a control byte inside")
        << QByteArray("\x1B[3\x01m") << QStringLiteral("\x1B[3\x01m");
    // The first ESC shows as itself because the second one starts the sequence.
    QTest::newRow("ESC ESC") << QByteArray("\x1B\x1B[0mx") << QStringLiteral("\x1Bx");
    // With no sequence, the ESC shows, and under colours, which reads Windows-1250, 0x80 shows as
    // €.
    QTest::newRow("ESC and a byte of no sequence")
        << QByteArray("\x1B\x80x") << QStringLiteral("\x1B\u20ACx");
    // ESC, [ and 62 digits make 64 bytes with no final byte, so the x is the 65th byte and
    // everything shows. In the next row, 61 digits and m end on the 64th byte, so that sequence is
    // hidden.
    const QByteArray long64(62, '1');
    QTest::newRow("64 bytes that never end")
        << QByteArray("\x1B[" + long64 + "x") << "\x1B[" + QString(long64) + "x";
    QTest::newRow("63 bytes that end on the 64th")
        << QByteArray("\x1B[" + long64.left(61) + "mx") << QStringLiteral("x");
}

void ShownTextTest::shouldHideControlSequences()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, copied);
    Reader reader(colours);
    reader.take(bytes);
    QCOMPARE(reader.copied(), copied);
    QCOMPARE(reader.shown.length(), copied.size());
    // Without colours, every byte shows.
    reader.shown.setReading({});
    QCOMPARE(reader.copied().size(), bytes.size());
}

void ShownTextTest::shouldSetTheStyleOfWhatFollows_data()
{
    QTest::addColumn<QByteArray>("sequences");
    QTest::addColumn<quint32>("foreground");
    QTest::addColumn<quint32>("background");
    QTest::addColumn<int>("flags"); // bold 1, underline 2, reverse 4

    // indexed and direct are flag bits combined with a palette index or an RGB value, and 0 is the
    // default colour.
    const quint32 indexed = CharacterStyle::indexed;
    const quint32 direct = CharacterStyle::direct;
    // 32 and 41 give indexes 2 and 1: the last digit is the palette index.
    QTest::newRow("8 colours") << QByteArray("\x1B[32;41m") << (indexed | 2) << (indexed | 1) << 0;
    // The bright codes map to indexes 8 to 15, so 93 gives 11 and 104 gives 12.
    QTest::newRow("16 colours") << QByteArray("\x1B[93;104m") << (indexed | 11) << (indexed | 12)
                                << 0;
    QTest::newRow("256 colours") << QByteArray("\x1B[38;5;208;48;5;17m") << (indexed | 208)
                                 << (indexed | 17) << 0;
    QTest::newRow("256 colours with colons")
        << QByteArray("\x1B[38:5:208m") << (indexed | 208) << 0u << 0;
    // Each RGB triple packs into 0xRRGGBB, so 1;2;3 gives 0x010203 and 250;251;252 gives 0xFAFBFC.
    QTest::newRow("24-bit") << QByteArray("\x1B[38;2;1;2;3;48;2;250;251;252m")
                            << (direct | 0x010203) << (direct | 0xFAFBFC) << 0;
    // The empty field after 2 is the colour space, and it is skipped.
    QTest::newRow("24-bit with colons and a colour space")
        << QByteArray("\x1B[38:2::1:2:3m") << (direct | 0x010203) << 0u << 0;
    QTest::newRow("24-bit with colons")
        << QByteArray("\x1B[48:2:1:2:3m") << 0u << (direct | 0x010203) << 0;
    QTest::newRow("bold, underline, reverse") << QByteArray("\x1B[1;4;7m") << 0u << 0u << 7;
    QTest::newRow("each undone") << QByteArray("\x1B[1;4;7m\x1B[22;24;27m") << 0u << 0u << 0;
    // The sub-parameter 0 turns underline off, as 24 does.
    QTest::newRow("underline off by its sub-parameter")
        << QByteArray("\x1B[4m\x1B[4:0m") << 0u << 0u << 0;
    // Parsing goes on after bold into the 24-bit colour, so 10;20;30 gives 0x0A141E.
    QTest::newRow("a colour after bold")
        << QByteArray("\x1B[1;38;2;10;20;30m") << (direct | 0x0A141E) << 0u << 1;
    QTest::newRow("reset by 0") << QByteArray("\x1B[1;31;42m\x1B[0m") << 0u << 0u << 0;
    QTest::newRow("reset by nothing") << QByteArray("\x1B[1;31;42m\x1B[m") << 0u << 0u << 0;
    QTest::newRow("defaults") << QByteArray("\x1B[31;42m\x1B[39;49m") << 0u << 0u << 0;
    // 3, 5, 9 and a clear-screen leave the colour set by 31 in place.
    QTest::newRow("others ignored")
        << QByteArray("\x1B[31m\x1B[3;5;9m\x1B[2J") << (indexed | 1) << 0u << 0;
    // The colour still holds after a line break.
    QTest::newRow("a colour over a line break")
        << QByteArray("\x1B[35mabc\r") << (indexed | 5) << 0u << 0;
}

void ShownTextTest::shouldSetTheStyleOfWhatFollows()
{
    QFETCH(QByteArray, sequences);
    QFETCH(quint32, foreground);
    QFETCH(quint32, background);
    QFETCH(int, flags);
    Reader reader(utf8Colours);
    // A trailing X takes whatever style the sequences left behind.
    reader.take(sequences + "X");
    const ShownUnit &x = reader.units.back();
    QCOMPARE(x.character, char32_t('X'));
    QCOMPARE(x.style.foreground, foreground);
    QCOMPARE(x.style.background, background);
    // The three flags are packed as bold 1, underline 2 and reverse 4 to compare with the row.
    QCOMPARE(int(x.style.bold) | int(x.style.underline) << 1 | int(x.style.reverse) << 2, flags);
    // The same style is there for a question about the text later.
    reader.shown.forEachUnit(
        reader.received.size() - 1, reader.received.size(), [&](const ShownUnit &unit) {
            // QVERIFY returns nothing on failure, which the bool-returning callback cannot do, so
            // the check sits in a void lambda.
            [&] { QVERIFY(unit.style == x.style); }();
            return false;
        });
}

void ShownTextTest::shouldHoldAnOpenSequenceUntilItCompletes()
{
    Reader reader(utf8Colours);
    // The unfinished sequence shows nothing yet, so only a counts.
    reader.take("a\x1B[3");
    QCOMPARE(reader.copied(), QStringLiteral("a"));
    QCOMPARE(reader.shown.length(), 1);
    // Completing the sequence hides it and colours b with index 1.
    reader.take("1mb");
    QCOMPARE(reader.copied(), QStringLiteral("ab"));
    QCOMPARE(reader.units.back().style.foreground, CharacterStyle::indexed | 1);
    // One that runs past 64 bytes is shown as the bytes it is.
    reader.take("\x1B]0;" + QByteArray(50, 't'));
    QCOMPARE(reader.copied(), QStringLiteral("ab"));
    reader.take(QByteArray(20, 't'));
    QCOMPARE(reader.copied(), "ab\x1B]0;" + QString(70, u't'));
}

// ř (2 bytes), a hidden sequence (4), an emoji (4, two UTF-16 code units),
// x: positions count what shows.
void ShownTextTest::shouldCountPositionsAsCharactersShown()
{
    Reader reader(utf8Colours);
    // The bytes are ř at 0–1, the sequence at 2–5, the emoji at 6–9 and x at 10, 11 bytes in all.
    // They show as 1 + 2 + 1 = 4 positions.
    reader.take("\xC5\x99\x1B[1m\xF0\x9F\x98\x80x");
    const ShownText &shown = reader.shown;
    QCOMPARE(shown.length(), 4);
    const QList<std::pair<qsizetype, qsizetype>> offsetsAndPositions{
        {0, 0}, {1, 0}, {2, 1}, {6, 1}, {7, 1}, {10, 3}, {11, 4}};
    for (const auto &[offset, position] : offsetsAndPositions)
        QCOMPARE(shown.positionOf(offset), position);
    const QList<std::pair<qsizetype, qsizetype>> positionsAndOffsets{
        {0, 0}, {1, 6}, {2, 6}, {3, 10}, {4, 11}};
    for (const auto &[position, offset] : positionsAndOffsets)
        QCOMPARE(shown.offsetAt(position), offset);
    QCOMPARE(shown.shown(0, 11), QStringLiteral("ř😀x"));
    QCOMPARE(shown.nextCharacter(0), 2);
    // From the sequence at 2, one step passes both the hidden bytes and the emoji, reaching x at
    // 10. Going back from 6 likewise passes the sequence and ř together.
    QCOMPARE(shown.nextCharacter(2), 10);
    QCOMPARE(shown.previousCharacter(10), 6);
    QCOMPARE(shown.previousCharacter(6), 0);
    // Offset 8 lies inside the emoji, whose unit starts at 6.
    QCOMPARE(shown.unitStart(8), 6);
}

// Megabytes of Czech UTF-8 with colours, or a quarter of one in lines whose
// LFs show nothing (sixteen marks): positions far past the first mark agree
// with counting from the start, and a colour set before a mark holds after
// it.
void ShownTextTest::shouldFindPositionsPastManyMarks_data()
{
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("UTF-8 with colours") << utf8Colours
                                        << QByteArray("\x1B[0;32mI (1234) wifi: p\xC5\x99ipojeno "
                                                      "\xF0\x9F\x98\x80\x1B[0m\r")
                                        << qsizetype(3 << 20);
    // Each LF shows nothing: the one of a CR LF, and one alone.
    QTest::newRow("one byte a character, LFs hidden")
        << Reading() << QByteArray("I (1234) wifi: p\xF8ipojeno\nOK\r\n") << qsizetype(256 << 10);
}

void ShownTextTest::shouldFindPositionsPastManyMarks()
{
    QFETCH(Reading, reading);
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, size);
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += line;
    // A final colour, index 3, is followed by 100000 y's, so the last unit lies far past every
    // mark yet still carries that colour.
    bytes += "\x1B[33m" + QByteArray(100000, 'y');
    Reader reader(reading);
    // Pieces of 7777 bytes fall without regard to lines or blocks, so characters and sequences
    // split across polls.
    for (qsizetype from = 0; from < bytes.size(); from += 7777)
        reader.take(bytes.mid(from, 7777));
    const QString whole = reader.copied();
    QCOMPARE(reader.shown.length(), whole.size());
    // A fixed seed makes the sampled positions the same on every run.
    QRandomGenerator random(22);
    for (int i = 0; i < 200; ++i) {
        const qsizetype position = random.bounded(whole.size());
        const qsizetype offset = reader.shown.offsetAt(position);
        // A position on the low half of a surrogate pair maps to the pair's start, one position
        // earlier.
        QCOMPARE(reader.shown.positionOf(offset), position - (whole[position].isLowSurrogate()));
        // Copying from the offset must give exactly the rest of the whole text.
        QCOMPARE(reader.shown.copied(offset, reader.received.size()).size(),
            whole.size() - reader.shown.positionOf(offset));
    }
    // Only a coloured reading has a style to check.
    if (!reading.colours)
        return;
    reader.shown.forEachUnit(
        reader.received.size() - 1, reader.received.size(), [](const ShownUnit &unit) {
            [&] { QCOMPARE(unit.style.foreground, CharacterStyle::indexed | 3); }();
            return false;
        });
}

void ShownTextTest::shouldReadSingleByteCodePages()
{
    Reader reader({CodePage::Cp852, true});
    // With colours, the sequences are hidden, and each of the three bytes is read through Cp852.
    reader.take("\x1B[31m\x9F\xFD\x1B[0m\xA7");
    QCOMPARE(reader.copied(), QStringLiteral("čřž"));
    reader.shown.setReading({CodePage::Iso8859_2, false});
    // Rereading with ISO 8859-2 and no colours shows the sequences, and here each byte appears as
    // the code point of its value.
    QCOMPARE(reader.copied(), QStringLiteral("\x1B[31m\u009F\u00FD\x1B[0m\u00A7"));
    reader.shown.setReading({});
    QCOMPARE(reader.copied(), QStringLiteral("\x1B[31mźý\x1B[0m§"));
}

// An LF shows as a line break where it breaks a line and as nothing where
// it does not; positions count what shows, and the caret passes an LF that
// shows nothing in one step with the character beside it.
void ShownTextTest::shouldReadLineFeedsAsTheirLinesBreak_data()
{
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<bool>("lineFeedBreaks");
    QTest::addColumn<QString>("copied");

    // The bytes are a CR LF, then b, c and two more LFs each alone, and a final CR. The LF of the
    // CR LF shows nothing in both settings.
    const QByteArray bytes = "a\r\nb\nc\n\nd\r";
    // Each of three readings is tried with lone LFs breaking a line and with lone LFs showing
    // nothing.
    for (const auto &[name, reading] : {std::pair{"one byte a character", Reading()},
             std::pair{"UTF-8", utf8}, std::pair{"colours", colours}}) {
        QTest::addRow("%s, LF alone breaks no line", name) << reading << false << "a\nbcd\n";
        QTest::addRow("%s, LF alone breaks a line", name) << reading << true << "a\nb\nc\n\nd\n";
    }
}

void ShownTextTest::shouldReadLineFeedsAsTheirLinesBreak()
{
    QFETCH(Reading, reading);
    QFETCH(bool, lineFeedBreaks);
    QFETCH(QString, copied);

    Reader reader(reading);
    reader.received.setLineFeedBreaks(lineFeedBreaks);
    // One byte per take, so the CR LF pair arrives across two polls.
    for (const char byte : QByteArray("a\r\nb\nc\n\nd\r"))
        reader.take(QByteArray(1, byte));
    const ShownText &shown = reader.shown;
    QCOMPARE(reader.copied(), copied);
    QCOMPARE(shown.length(), copied.size());
    // Every position round-trips through its offset, the end position included.
    for (qsizetype position = 0; position <= shown.length(); ++position)
        QCOMPARE(shown.positionOf(shown.offsetAt(position)), position);
    qsizetype steps = 0;
    // Stepping forward from 0 with nextCharacter takes one step per shown character, because an LF
    // that shows nothing is crossed together with its neighbour.
    for (qsizetype offset = 0; offset < reader.received.size(); ++steps)
        offset = shown.nextCharacter(offset);
    QCOMPARE(steps, copied.size());
    steps = 0;
    // Stepping back from the end must take the same number of steps.
    for (qsizetype offset = reader.received.size(); offset > 0; ++steps)
        offset = shown.previousCharacter(offset);
    QCOMPARE(steps, copied.size());
}

QTEST_GUILESS_MAIN(ShownTextTest)
#include "tst_showntext.moc"
