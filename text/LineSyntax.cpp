// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LineSyntax.h"

#include "HexBytes.h"

#include <string_view>
#include <utility>

namespace LineSyntax {

namespace {

    // A character the code page lacks would go out as '?': the line is refused
    // instead.
    QByteArray encodeWhole(CodePage page, const QString &text)
    {
        // The whole text is encoded first and decoded back; a character the page lacks comes back
        // as '?' and the round trip differs. For example, "ž" in a page without it goes out as "?"
        // and decodes to "?", not "ž".
        const QByteArray bytes = CodePages::encode(page, text);
        if (decode(page, bytes) == text)
            return bytes;
        // Only on failure, each character is tried alone to find one to name in the reason.
        // Surrogate halves are passed over, because a half encoded on its own cannot come back as
        // itself.
        for (const QChar character : text)
            if (decode(page, CodePages::encode(page, QString(character))) != QString(character)
                && !character.isSurrogate())
                throw Refusal{QStringLiteral("znak %1 v kódování %2 není")
                                  .arg(quoted(QString(character)), CodePages::nameOf(page))};
        // Reached when no non-surrogate character fails on its own, so the reason names only the
        // code page.
        throw Refusal{
            QStringLiteral("text nelze zapsat v kódování %1").arg(CodePages::nameOf(page))};
    }

} // namespace

QString quoted(const QString &text)
{
    return QStringLiteral("„%1“").arg(text);
}

QString decode(CodePage page, const QByteArray &bytes)
{
    // Pages that are not single-byte are read as UTF-8 here. Single-byte pages map each byte to
    // exactly one character.
    if (!CodePages::isSingleByte(page))
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    // The cast makes bytes 0x80–0xFF look up entries 128–255 instead of negative values.
    for (const char byte : bytes)
        text += CodePages::decodeByte(page, static_cast<unsigned char>(byte));
    return text;
}

QRegularExpression patternOf(const Token &token)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    // Each flag letter adds one option, so "ix" gives case-insensitive and extended syntax, and a
    // repeated letter changes nothing. Any other letter refuses the token.
    for (const QChar flag : token.flags) {
        if (flag == u'i')
            options |= QRegularExpression::CaseInsensitiveOption;
        else if (flag == u's')
            options |= QRegularExpression::DotMatchesEverythingOption;
        else if (flag == u'm')
            options |= QRegularExpression::MultilineOption;
        else if (flag == u'x')
            options |= QRegularExpression::ExtendedPatternSyntaxOption;
        else
            throw Refusal{QStringLiteral("neznámý příznak regulárního výrazu %1 (platí i, s, m, x)")
                              .arg(quoted(QString(flag)))};
    }
    QRegularExpression pattern(token.text, options);
    // Qt accepts an empty pattern and it matches everywhere, so it is refused here.
    if (token.text.isEmpty())
        throw Refusal{QStringLiteral("prázdný regulární výraz")};
    // patternErrorOffset counts from 0; adding 1 numbers the characters between the slashes from
    // 1.
    if (!pattern.isValid())
        throw Refusal{QStringLiteral("neplatný regulární výraz /%1/ (chyba u znaku %2)")
                          .arg(token.text)
                          .arg(pattern.patternErrorOffset() + 1)};
    pattern.optimize();
    return pattern;
}

// The reader takes an escaped character as it is, so only a bare slash
// needs its backslash back.
QString writtenPattern(const QString &source, const QString &flags)
{
    QString written = QStringLiteral("/");
    for (qsizetype i = 0; i < source.size(); ++i) {
        // This reverses LineReader::pattern, which turns "\/" into "/" and keeps other escapes as
        // two characters. A backslash and the character after it are copied untouched, and a bare
        // slash gets its backslash back. For example, source "a/b\d" is written as "/a\/b\d/".
        if (source[i] == u'\\' && i + 1 < source.size())
            written += source[i++];
        else if (source[i] == u'/')
            written += u'\\';
        written += source[i];
    }
    return written + u'/' + flags;
}

QRegularExpression withBudget(const QRegularExpression &pattern)
{
    // PCRE2 reads "(*LIMIT_MATCH=N)" only at the very start of a pattern, so it is put in front
    // and the options are copied. The result's pattern() therefore begins with the limit, not with
    // what the operator wrote.
    QRegularExpression bounded(
        QStringLiteral("(*LIMIT_MATCH=%1)").arg(patternBudget) + pattern.pattern(),
        pattern.patternOptions());
    bounded.optimize();
    return bounded;
}

// Only a reference to the line is kept, so the string must outlive the reader.
LineReader::LineReader(const QString &line, CodePage page)
    : line(line)
    , page(page)
{
}

bool LineReader::skipBlanks()
{
    // next() indexes line[at] without a check, so it may only be called after this returned true.
    while (at < line.size() && line[at].isSpace())
        ++at;
    return at < line.size();
}

Token LineReader::word()
{
    const qsizetype from = at;
    // A word also stops at a quote, so `abc"x"` reads as the word "abc" followed by a quoted text.
    // The word is empty when `at` already stands on a blank or a quote.
    while (at < line.size() && !line[at].isSpace() && line[at] != u'"')
        ++at;
    return {Token::Kind::Word, line.mid(from, at - from), {}, {}};
}

QByteArray LineReader::wholeText()
{
    // Stepping back lets quotedText's opening ++at land on the current character, so the text
    // starts where reading stopped. wholeLine makes a quote an ordinary character and lets the
    // line's end close the text.
    --at;
    wholeLine = true;
    return quotedText().bytes;
}

Token LineReader::quotedText()
{
    QByteArray bytes;
    QString pending; // characters not yet encoded, so escapes keep their place
    // Characters gather in pending and are encoded together at each flush. A flush comes before
    // every \x byte, so the raw byte lands after the characters that precede it.
    const auto flush = [&] { bytes += encodeWhole(page, std::exchange(pending, QString())); };
    const qsizetype inside = at + 1;
    // Without wholeLine, the line's end falls out of the loop into the missing-quote refusal.
    for (++at; at < line.size() || wholeLine; ++at) {
        if (at >= line.size()) {
            flush();
            return {Token::Kind::Quoted, line.sliced(inside), bytes, {}};
        }
        const QChar c = line[at];
        if (c == u'"' && !wholeLine) {
            flush();
            // The length uses `at` before the increment: in `"ab"`, the closing quote at 3 gives
            // mid(1, 2) = "ab", and reading goes on at 4.
            return {Token::Kind::Quoted, line.mid(inside, at++ - inside), bytes, {}};
        }
        if (c != u'\\') {
            pending += c;
            continue;
        }
        // A backslash as the line's last character is refused as an unclosed text, even in
        // whole-line mode.
        if (++at >= line.size())
            break;
        // The escapes that stand for one character, and what each stands for.
        static constexpr std::u16string_view named = u"rnt\\\"", meant = u"\r\n\t\\\"";
        // named and meant are parallel: 'n' is at index 1 in named and picks '\n' in meant. The
        // result goes to pending, so it is encoded in the code page like any other character.
        if (const size_t escape = named.find(line[at].unicode()); escape != named.npos) {
            pending += QChar(meant[escape]);
        } else if (line[at] == u'x') {
            // \xHH bypasses the code page: the byte goes out exactly as written.
            flush();
            bytes += char(hexByte());
        } else {
            throw Refusal{QStringLiteral("neznámá úniková sekvence %1 (platí \\r \\n \\t "
                                         "\\\\ \\\" \\xHH)")
                              .arg(quoted(line.mid(at - 1, 2)))};
        }
    }
    throw Refusal{QStringLiteral("chybí uzavírací uvozovka")};
}

int LineReader::hexByte()
{
    // `at` stands on 'x'. A digit past the line's end counts as -1. After the step, `at` rests on
    // the low digit, and the caller's ++at moves past it.
    const int high = at + 1 < line.size() ? hexDigitValue(line[at + 1]) : -1;
    const int low = at + 2 < line.size() ? hexDigitValue(line[at + 2]) : -1;
    if (high < 0 || low < 0)
        throw Refusal{QStringLiteral("za \\x mají být dvě šestnáctkové číslice")};
    at += 2;
    return high * 16 + low;
}

Token LineReader::pattern()
{
    QString source;
    for (++at; at < line.size(); ++at) {
        const QChar c = line[at];
        if (c == u'/') {
            ++at;
            // Flags are the word right after the closing slash and are checked later, in
            // patternOf. "/ab/ix rest" gives source "ab" and flags "ix".
            const Token flags = word();
            return {Token::Kind::Pattern, source, {}, flags.text};
        }
        // Only "\/" loses its backslash. Every other escape, "\\" included, is kept as two
        // characters, so a doubled backslash before a slash does not hide that slash.
        if (c == u'\\' && at + 1 < line.size()) {
            if (line[at + 1] == u'/') {
                source += u'/';
                ++at;
                continue;
            }
            source += c; // the escaped character follows as it is
            source += line[++at];
            continue;
        }
        source += c;
    }
    throw Refusal{QStringLiteral("chybí lomítko na konci regulárního výrazu")};
}

} // namespace LineSyntax
