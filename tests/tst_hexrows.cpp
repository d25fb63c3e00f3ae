// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "CoreFixtures.h"
#include "receive/HexRows.h"
#include "receive/ReceivedText.h"

#include <QTest>

class HexRowsTest : public QObject {
    Q_OBJECT

private slots:
    void shouldShowRowsOfSixteenBytes();
    void shouldShowARowAsItWasAtAnEarlierSize();
    void shouldFindTheByteOfEveryColumn_data();
    void shouldFindTheByteOfEveryColumn();
};

void HexRowsTest::shouldShowRowsOfSixteenBytes()
{
    ReceivedText text;
    // Rows hold 16 bytes each, and even an empty text has one row. 40 bytes make 3 rows: 16 + 16 +
    // 8.
    QCOMPARE(HexRows::rowCount(text.size()), 1);
    text.append(everyByteValue().left(40));
    QCOMPARE(HexRows::rowCount(text.size()), 3);
    // A row is a ten-digit hex offset, two blanks, 8 pairs, two blanks, 8 pairs, and two blanks.
    // Then comes one character per byte, and control bytes show as Unicode control pictures
    // (U+2400 plus the byte).
    QCOMPARE(HexRows::row(text, 0, text.size()),
        QStringLiteral("0000000000  00 01 02 03 04 05 06 07  08 09 0A 0B 0C 0D 0E 0F  "
                       "\u2400\u2401\u2402\u2403\u2404\u2405\u2406\u2407"
                       "\u2408\u2409\u240A\u240B\u240C\u240D\u240E\u240F"));
    // A short row is padded so that it keeps rowLength, 78. Here 8 pairs fill 35 columns, the 27
    // blanks stand for the two gaps and the 8 missing pairs (2 + 2 + 23), and 8 blanks follow the
    // 8 characters.
    QCOMPARE(HexRows::row(text, 2, text.size()),
        QStringLiteral("0000000020  20 21 22 23 24 25 26 27") + QString(27, u' ')
            + QStringLiteral(" !\"#$%&'") + QString(8, u' '));
    QCOMPARE(HexRows::row(text, 2, text.size()).size(), HexRows::rowLength);
    text.append("\xE8\x9A");
    // The character column starts at column 62 and shows each byte as one character, so the two
    // bytes E8 9A give two letters.
    QCOMPARE(HexRows::row(text, 2, text.size()).mid(62, 10), QStringLiteral(" !\"#$%&'čš"));
    // The last row number given is not included, and each row ends with "\n".
    QCOMPARE(HexRows::rows(text, 1, 3, text.size()),
        HexRows::row(text, 1, text.size()) + "\n" + HexRows::row(text, 2, text.size()) + "\n");
}

// What a screen reader was told before more bytes came.
void HexRowsTest::shouldShowARowAsItWasAtAnEarlierSize()
{
    ReceivedText text;
    text.append("ABCDEFGHIJKLMNOPQRS");
    // With a size of 17, only byte 16 ('Q', 0x51) shows in row 1, although R and S are already in
    // the text.
    QCOMPARE(HexRows::row(text, 1, 17),
        QStringLiteral("0000000010  51") + QString(48, u' ') + QStringLiteral("Q")
            + QString(15, u' '));
    // At size 16, row 1 still renders, holding only its offset and blanks, yet rowCount(16) counts
    // just one row.
    QCOMPARE(HexRows::row(text, 1, 16), QStringLiteral("0000000010") + QString(68, u' '));
    QCOMPARE(HexRows::rowCount(16), 1);
    QCOMPARE(HexRows::rowCount(17), 2);
}

void HexRowsTest::shouldFindTheByteOfEveryColumn_data()
{
    // byteInRow maps every column of a row to a byte. The offset maps to byte 0. A pair's two
    // digits and the blank after it map to that pair's byte. The extra gap before the ninth pair
    // maps to the ninth byte, and columns past the row clamp to 15.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("byte");
    QTest::newRow("the offset") << 0 << 0;
    QTest::newRow("first hex digit") << 12 << 0;
    QTest::newRow("second hex digit") << 13 << 0;
    QTest::newRow("blank after it") << 14 << 0;
    QTest::newRow("second byte") << 15 << 1;
    QTest::newRow("eighth byte") << HexRows::hexColumn(7) << 7;
    QTest::newRow("the gap before the ninth") << HexRows::hexColumn(8) - 1 << 8;
    QTest::newRow("ninth byte") << HexRows::hexColumn(8) << 8;
    QTest::newRow("last byte") << HexRows::hexColumn(15) + 1 << 15;
    QTest::newRow("first character") << HexRows::firstCharacterColumn << 0;
    QTest::newRow("tenth character") << HexRows::firstCharacterColumn + 9 << 9;
    QTest::newRow("past the row") << HexRows::rowLength + 5 << 15;
}

void HexRowsTest::shouldFindTheByteOfEveryColumn()
{
    QFETCH(int, column);
    QFETCH(int, byte);
    QCOMPARE(HexRows::byteInRow(column), byte);
}

QTEST_GUILESS_MAIN(HexRowsTest)
#include "tst_hexrows.moc"
