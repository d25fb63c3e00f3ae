// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How a line of the program's own plain-text files reads, the scripts' and
// the watch rules': bare words, texts in quotes and regular expressions
// between slashes, written once so that a text or a pattern means the same
// in both.
//
//   "TEXT"        escapes \r \n \t \\ \" \xHH; encoded in a code page as it
//                 is read, so a character the page lacks refuses the line
//   /REGEX/flags  \/ stands for a slash; flags i, s, m, x
//
// What is wrong is thrown as a LineSyntax::Refusal with a Czech reason and
// caught once, where the line's number is known. A pattern that is to match
// what arrives gets the engine's budget (withBudget), so that one that
// backtracks without end gives up within milliseconds.
#pragma once

#include "CodePage.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

namespace LineSyntax {

struct Refusal {
    QString reason;
};

// One piece of a line: a bare word, a text in quotes or a pattern between
// slashes.
struct Token {
    enum class Kind { Word, Quoted, Pattern };
    Kind kind;
    QString text; // a word; a pattern's source; a quoted text's inside as written
    QByteArray bytes; // a quoted text, its escapes turned into bytes of the code page
    QString flags; // a pattern's
};

// A text in the Czech quotes the program's reasons put around what was written.
QString quoted(const QString &text);
// Bytes of the code page as text.
QString decode(CodePage page, const QByteArray &bytes);
// A pattern token ready to match: \w and \b know Czech letters.
QRegularExpression patternOf(const Token &token);
// A pattern written as the token it was read from: the slash in it escaped.
QString writtenPattern(const QString &source, const QString &flags);

// The regular-expression engine gives up on a pattern after this many
// steps at one place in the text: enough for a few steps a character over
// the whole match window, while a pattern that backtracks without end
// gives up within milliseconds instead of holding the window for seconds.
constexpr int patternBudget = 250'000;
// The pattern with that budget written into it, ready to match.
QRegularExpression withBudget(const QRegularExpression &pattern);

// Reads one line a token at a time; the format says which token comes
// where.
class LineReader {
public:
    LineReader(const QString &line, CodePage page);

    // Passes blanks; false at the line's end.
    bool skipBlanks();
    // The character where the next token begins.
    QChar next() const { return line[at]; }
    // The line from the next character on.
    QStringView rest() const { return QStringView(line).sliced(at); }
    // The line up to where reading stopped (its comment), trimmed.
    QString source() const { return line.left(at).trimmed(); }

    Token word();
    Token quotedText();
    Token pattern();
    // The whole line as the inside of a quoted text, its quotes as they are.
    QByteArray wholeText();

private:
    int hexByte();

    const QString &line;
    CodePage page;
    qsizetype at = 0;
    bool wholeLine = false;
};

} // namespace LineSyntax
