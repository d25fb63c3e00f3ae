// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The code pages a device may speak: Windows-1250 (the program's own),
// UTF-8, ISO-8859-2 and CP852 (Latin 2 of DOS, which older Czech
// instruments send).
//
// The three single-byte pages decode each byte to one character; UTF-8 is
// decoded a character at a time by whoever reads the bytes (ShownText,
// DecodedText) with utf8Sequence, as its characters may be split between
// reads. Encoding turns a character
// the code page lacks into '?', never the SUB control (26) that some
// converters substitute, because that byte would reach the device.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

enum class CodePage { Windows1250, Utf8, Iso8859_2, Cp852 };

namespace CodePages {

constexpr CodePage all[]
    = {CodePage::Windows1250, CodePage::Utf8, CodePage::Iso8859_2, CodePage::Cp852};

// The name a menu shows and settings keep.
QString nameOf(CodePage page);
// The page of that name; Windows-1250 for a name it does not know.
CodePage named(const QString &name);

constexpr bool isSingleByte(CodePage page)
{
    return page != CodePage::Utf8;
}
// A byte's character in a single-byte page; in UTF-8, bytes below 0x80
// only.
QChar decodeByte(CodePage page, unsigned char byte);
QByteArray encode(CodePage page, const QString &text);
// The UTF-8 character of two to four bytes that bytes start with: its
// length, with the character; 0 when it needs more bytes than count; -1
// when the first byte begins none (a byte below 0x80 included). Overlong
// forms, surrogates and what lies past U+10FFFF begin none, and show as
// soon as their second byte tells.
int utf8Sequence(const unsigned char *bytes, qsizetype count, char32_t &character);

} // namespace CodePages
