// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text/HexBytes.h"

#include <QTest>

class HexBytesTest : public QObject {
    Q_OBJECT

private slots:
    void shouldReadPairsOfHexDigits_data();
    void shouldReadPairsOfHexDigits();
};

// Each row pairs a text with the bytes it should give and the refusal it should draw. An empty
// refusal means the text was read. Every refused row expects no bytes at all, not the bytes read
// before the bad token.
void HexBytesTest::shouldReadPairsOfHexDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("pairs with blanks") << "41 42 0D 0A" << QByteArray("AB\r\n") << "";
    QTest::newRow("pairs run together") << "41420d0a" << QByteArray("AB\r\n") << "";
    QTest::newRow("over lines, with tabs") << "1B 5B\r\n\t32 4A\n" << QByteArray("\x1B[2J") << "";
    QTest::newRow("every value") << "00 7f 80 FF" << QByteArray("\x00\x7F\x80\xFF", 4) << "";
    QTest::newRow("nothing") << "  \r\n " << QByteArray() << "";
    QTest::newRow("not a digit") << "41 4G 42" << QByteArray()
                                 << "„4G“ na řádku 1 není šestnáctkový bajt";
    QTest::newRow("a digit left over")
        << "41\r\n424" << QByteArray() << "„424“ na řádku 2 není šestnáctkový bajt";
    // A 0x prefix is not skipped, so the whole token is refused.
    QTest::newRow("a prefix") << "0x41" << QByteArray()
                              << "„0x41“ na řádku 1 není šestnáctkový bajt";
    QTest::newRow("a Czech letter")
        << "41 č" << QByteArray() << "„č“ na řádku 1 není šestnáctkový bajt";
}

void HexBytesTest::shouldReadPairsOfHexDigits()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, refusal);

    // Both fields are compared on every row, so a refusal that still returns bytes fails the test.
    const HexBytes parsed = parseHexBytes(text);
    QCOMPARE(parsed.refusal, refusal);
    QCOMPARE(parsed.bytes, bytes);
}

QTEST_GUILESS_MAIN(HexBytesTest)
#include "tst_hexbytes.moc"
