// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "serial/Windows1250.h"

#include <QTest>

#include <iconv.h>

#include <optional>

namespace {

// The C library's own CP1250 table, as an independent reference.
std::optional<QChar> referenceCharacter(unsigned char byte)
{
    // A converter is opened for each byte; the C library's own table serves as the reference
    // against which Windows1250 is checked.
    iconv_t converter = iconv_open("UTF-16LE", "CP1250");
    char in[1] = {char(byte)};
    char out[4] = {};
    char *inPointer = in;
    char *outPointer = out;
    // One input byte and room for two UTF-16 code units. Only the first unit is read back, which
    // is enough since every code point this page decodes to fits in one unit.
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    // iconv returns (size_t)-1 when it cannot convert, which here marks the byte as unassigned.
    if (result == size_t(-1))
        return std::nullopt; // a byte the code page leaves unassigned
    // UTF-16LE puts the low byte first, so out[0] is the low half and out[1] the high half.
    return QChar(char16_t(uchar(out[0]) | uchar(out[1]) << 8));
}

} // namespace

class Windows1250Test : public QObject {
    Q_OBJECT

private slots:
    void shouldDecodeEveryByteAsWindowsDoes();
    void shouldEncodeEveryDecodedByteBack();
    void shouldEncodeCharacters_data();
    void shouldEncodeCharacters();
};

void Windows1250Test::shouldDecodeEveryByteAsWindowsDoes()
{
    // The test requires the reference to leave exactly these five bytes unassigned, so a different
    // C library table fails here before any decoding is compared.
    const QList<int> unassigned{0x81, 0x83, 0x88, 0x90, 0x98};
    // All 256 byte values are checked one by one, including 0x00–0x7F, which must decode to
    // themselves.
    for (int byte = 0; byte < 256; ++byte) {
        const std::optional<QChar> reference = referenceCharacter(uchar(byte));
        QCOMPARE(unassigned.contains(byte), !reference.has_value());
        // Windows decodes its unassigned bytes as the C1 controls of the same value.
        const QChar expected = reference.value_or(QChar(byte));
        QCOMPARE(Windows1250::decodeByte(uchar(byte)), expected);
    }
}

// Decoding gives one character per byte, so 256 characters, and encoding them returns the same 256
// bytes. That includes the five unassigned bytes, whose C1 controls must map back to their own
// values.
void Windows1250Test::shouldEncodeEveryDecodedByteBack()
{
    QByteArray allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes.append(char(byte));
    const QString text = Windows1250::decode(allBytes);
    QCOMPARE(text.size(), 256);
    QCOMPARE(Windows1250::encode(text), allBytes);
}

void Windows1250Test::shouldEncodeCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii with CR LF") << QStringLiteral("AT\r\nATZ") << QByteArray("AT\r\nATZ");
    QTest::newRow("Czech letters") << QStringLiteral("čČÁÍř") << QByteArray("\xE8\xC8\xC1\xCD\xF8");
    QTest::newRow("euro and quotes") << QStringLiteral("€„“") << QByteArray("\x80\x84\x93");
    // A character the page cannot hold becomes a single '?'.
    QTest::newRow("letter the page lacks") << QStringLiteral("Å") << QByteArray("?");
    QTest::newRow("CJK") << QStringLiteral("中文") << QByteArray("??");
    // A surrogate pair is replaced as a whole: one '?' between a and b, not two.
    QTest::newRow("emoji is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    // The combining accent is not composed with the e into é, even though é exists in this page;
    // it is replaced on its own.
    QTest::newRow("combining mark") << QStringLiteral("e\u0301") << QByteArray("e?");
    // An unpaired high surrogate is also replaced with '?'.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("empty") << QString() << QByteArray();
}

void Windows1250Test::shouldEncodeCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QByteArray encoded = Windows1250::encode(text);
    QCOMPARE(encoded, bytes);
    // Beyond matching each row, no encoding may produce the byte 0x1A.
    QVERIFY(!encoded.contains('\x1A'));
}

QTEST_GUILESS_MAIN(Windows1250Test)
#include "tst_windows1250.moc"
