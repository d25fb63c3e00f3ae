// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "text/CodePage.h"
#include "text/Windows1250.h"

#include <QTest>

#include <iconv.h>

#include <optional>

namespace {

// The C library's own table of a code page, as an independent reference.
std::optional<QChar> referenceCharacter(const char *codePage, unsigned char byte)
{
    // Converts from the named code page to UTF-16LE, one byte at a time.
    iconv_t converter = iconv_open("UTF-16LE", codePage);
    char in[1] = {char(byte)};
    // Four bytes leave room for a surrogate pair, but only the first UTF-16 unit is read. That is
    // enough for these single-byte pages.
    char out[4] = {};
    char *inPointer = in;
    char *outPointer = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    // iconv returns size_t(-1) when it cannot convert.
    if (result == size_t(-1))
        return std::nullopt; // a byte the code page leaves unassigned
    // Builds the unit little-endian, low byte first. For example, out = {0x0D, 0x01} gives U+010D.
    return QChar(char16_t(uchar(out[0]) | uchar(out[1]) << 8));
}

} // namespace

// Checks the code page tables against iconv, and encoding back to bytes. Characters a page lacks
// become '?'.
class CodePageTest : public QObject {
    Q_OBJECT

private slots:
    void shouldDecodeEveryByteAsTheCLibraryDoes_data();
    void shouldDecodeEveryByteAsTheCLibraryDoes();
    void shouldDecodeEveryByteAsWindowsDoes();
    void shouldEncodeEveryDecodedByteBack();
    void shouldEncodeCharacters_data();
    void shouldEncodeCharacters();
};

void CodePageTest::shouldDecodeEveryByteAsTheCLibraryDoes_data()
{
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<QByteArray>("iconvName");
    QTest::newRow("ISO-8859-2") << CodePage::Iso8859_2 << QByteArray("ISO-8859-2");
    QTest::newRow("CP852") << CodePage::Cp852 << QByteArray("CP852");
}

// Every byte decodes as the C library's table has it, and encodes back.
void CodePageTest::shouldDecodeEveryByteAsTheCLibraryDoes()
{
    QFETCH(CodePage, page);
    QFETCH(QByteArray, iconvName);
    QByteArray allBytes;
    for (int byte = 0; byte < 256; ++byte) {
        const std::optional<QChar> reference = referenceCharacter(iconvName, uchar(byte));
        // Both pages must assign every byte. On failure the message names the byte in hex.
        QVERIFY2(reference, qPrintable(QString::number(byte, 16)));
        QCOMPARE(CodePages::decodeByte(page, uchar(byte)), *reference);
        allBytes.append(char(byte));
    }
    QString text;
    for (const char byte : allBytes)
        text += CodePages::decodeByte(page, uchar(byte));
    // All 256 decoded characters must encode back to exactly 0 to 255. This holds only if no two
    // bytes decode to the same character.
    QCOMPARE(CodePages::encode(page, text), allBytes);
    // The page's name must map back to the same page.
    QCOMPARE(CodePages::named(CodePages::nameOf(page)), page);
}

void CodePageTest::shouldDecodeEveryByteAsWindowsDoes()
{
    // These five bytes are the ones iconv leaves unassigned in CP1250. The check that follows
    // requires the list to match iconv exactly.
    const QList<int> unassigned{0x81, 0x83, 0x88, 0x90, 0x98};
    for (int byte = 0; byte < 256; ++byte) {
        const std::optional<QChar> reference = referenceCharacter("CP1250", uchar(byte));
        QCOMPARE(unassigned.contains(byte), !reference.has_value());
        // Windows decodes its unassigned bytes as the C1 controls of the same value.
        const QChar expected = reference.value_or(QChar(byte));
        QCOMPARE(Windows1250::decodeByte(uchar(byte)), expected);
    }
}

void CodePageTest::shouldEncodeEveryDecodedByteBack()
{
    QByteArray allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes.append(char(byte));
    // Unassigned bytes decode too, so 256 bytes give 256 characters, and encoding them back is
    // exact.
    const QString text = Windows1250::decode(allBytes);
    QCOMPARE(text.size(), 256);
    QCOMPARE(Windows1250::encode(text), allBytes);
}

void CodePageTest::shouldEncodeCharacters_data()
{
    QTest::addColumn<CodePage>("page");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("ascii with CR LF")
        << CodePage::Windows1250 << QStringLiteral("AT\r\nATZ") << QByteArray("AT\r\nATZ");
    QTest::newRow("Czech letters")
        << CodePage::Windows1250 << QStringLiteral("čČÁÍř") << QByteArray("\xE8\xC8\xC1\xCD\xF8");
    QTest::newRow("euro and quotes")
        << CodePage::Windows1250 << QStringLiteral("€„“") << QByteArray("\x80\x84\x93");
    // A character the page cannot hold becomes a single '?'.
    QTest::newRow("letter the page lacks")
        << CodePage::Windows1250 << QStringLiteral("Å") << QByteArray("?");
    QTest::newRow("CJK") << CodePage::Windows1250 << QStringLiteral("中文") << QByteArray("??");
    // The emoji is two UTF-16 units in the QString but gives one '?'. Encoding steps by code
    // point, not by unit.
    QTest::newRow("emoji is one character")
        << CodePage::Windows1250 << QStringLiteral("a😀b") << QByteArray("a?b");
    // The combining accent is not merged with the 'e'. It is encoded on its own as '?'.
    QTest::newRow("combining mark")
        << CodePage::Windows1250 << QStringLiteral("e\u0301") << QByteArray("e?");
    // An unpaired surrogate still gives exactly one '?'.
    QTest::newRow("lone surrogate")
        << CodePage::Windows1250 << QString(QChar(0xD800)) << QByteArray("?");
    QTest::newRow("empty") << CodePage::Windows1250 << QString() << QByteArray();
    QTest::newRow("UTF-8 lacks nothing") << CodePage::Utf8 << QStringLiteral("č€😀")
                                         << QByteArray("\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80");
    QTest::newRow("ISO-8859-2 lacks the euro")
        << CodePage::Iso8859_2 << QStringLiteral("č€") << QByteArray("\xE8?");
    // The box-drawing character is a byte of its own in CP852. The euro is not in the page, so it
    // becomes '?'.
    QTest::newRow("CP852 letters and a box")
        << CodePage::Cp852 << QStringLiteral("čř╔€") << QByteArray("\x9F\xFD\xC9?");
}

void CodePageTest::shouldEncodeCharacters()
{
    QFETCH(CodePage, page);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QByteArray encoded = CodePages::encode(page, text);
    QCOMPARE(encoded, bytes);
    QVERIFY(!encoded.contains('\x1A'));
}

QTEST_GUILESS_MAIN(CodePageTest)
#include "tst_codepage.moc"
