// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Script.h"

#include "text/HexBytes.h"
#include "text/LineSyntax.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace {

using LineSyntax::LineReader;
using LineSyntax::quoted;
using LineSyntax::Refusal;
using LineSyntax::Token;

// The longest duration any step may take, 86,400,000 ms; it fits an int, so duration can narrow
// its checked result without overflow.
constexpr int longestMs = 24 * 3600 * 1000;

// A step's command, then its arguments; only an argument right after the
// command may be a pattern (expect's).
std::vector<Token> tokensOf(LineReader &reader)
{
    // Tokens in the order they stand; readLine checks the first one's kind, and each command's own
    // reader checks the rest.
    std::vector<Token> read;
    // Reading stops at the line's end or at a "#" met where a token would begin, which leaves the
    // rest of the line as a comment.
    while (reader.skipBlanks() && reader.next() != u'#') {
        // The first character picks the token's reader: a quote starts a quoted text, and a "/"
        // starts a pattern only as the first argument, when read holds just the command; anything
        // else is a word. In send /x/ the "/x/" is read as a pattern, and onlyQuoted then refuses
        // it.
        if (reader.next() == u'"')
            read.push_back(reader.quotedText());
        else if (reader.next() == u'/' && read.size() == 1)
            read.push_back(reader.pattern());
        else
            read.push_back(reader.word());
    }
    return read;
}

// Accepts digits with an optional fraction and an optional unit, in any case; no unit means
// seconds. "500ms" gives 500, "2S" gives 2000 and "1.5" gives 1500, while "1.5ms" is refused
// because a fraction of a millisecond is not allowed.
int duration(const QString &word)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d+(?:\\.\\d+)?)(ms|s)?$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(word);
    // These are read before the match is checked; without a match the captures are empty, and the
    // check below refuses the word.
    const double number = match.captured(1).toDouble();
    const bool inMs = match.captured(2).compare(u"ms", Qt::CaseInsensitive) == 0;
    const double ms = inMs ? number : number * 1000;
    if (!match.hasMatch() || (inMs && match.captured(1).contains(u'.')))
        throw Refusal{
            QStringLiteral("neplatná doba %1 (platí např. 500ms, 2s nebo 1.5)").arg(quoted(word))};
    // Checked on the double before narrowing, so "100000s", which is 100,000,000 ms, is refused.
    if (ms > longestMs)
        throw Refusal{QStringLiteral("doba %1 je delší než 24 hodin").arg(quoted(word))};
    // Rounds to the nearest millisecond, half away from zero: "0.0005" is 0.5 ms and gives 1, and
    // "1.0004" gives 1000.
    return int(std::lround(ms));
}

// Reads a base-10 int and refuses anything outside lowest..highest, both ends included, with what
// naming the field; toInt also fails on overflow, so a huge number is refused as not a number.
int wholeNumber(const QString &word, int lowest, int highest, const QString &what)
{
    bool isNumber = false;
    const int number = word.toInt(&isNumber);
    if (!isNumber || number < lowest || number > highest)
        throw Refusal{QStringLiteral("%1 má být číslo %2 až %3, ne %4")
                          .arg(what)
                          .arg(lowest)
                          .arg(highest)
                          .arg(quoted(word))};
    return number;
}

// The page's own name is tried first, then the aliases; both comparisons ignore case, so "UTF-8"
// and "Utf8" both give Utf8.
CodePage codePageNamed(const QString &name)
{
    for (const CodePage page : CodePages::all)
        if (CodePages::nameOf(page).compare(name, Qt::CaseInsensitive) == 0)
            return page;
    // Keys are lowercase because the name is lowered before the lookup.
    static const QHash<QString, CodePage> alsoNamed{
        {QStringLiteral("windows-1250"), CodePage::Windows1250},
        {QStringLiteral("cp1250"), CodePage::Windows1250},
        {QStringLiteral("utf-8"), CodePage::Utf8},
        {QStringLiteral("utf8"), CodePage::Utf8},
        {QStringLiteral("iso-8859-2"), CodePage::Iso8859_2},
        {QStringLiteral("latin2"), CodePage::Iso8859_2},
        {QStringLiteral("cp852"), CodePage::Cp852},
    };
    if (const auto found = alsoNamed.find(name.toLower()); found != alsoNamed.end())
        return *found;
    throw Refusal{QStringLiteral("neznámé kódování %1 (platí windows-1250, utf-8, iso-8859-2, "
                                 "cp852)")
                      .arg(quoted(name))};
}

// Reads the lines one by one, keeping what a line says for those after it.
class Reader {
public:
    // Filled step by step; after a refusal it holds no steps, only the reason and the line.
    Script script;

    // Lines are split at "\n" and numbered from 1; the first refused line ends reading, so later
    // lines go unchecked. A text ending in "\n" gives an empty last line, which has no tokens and
    // adds nothing.
    void read(const QByteArray &text)
    {
        const QList<QByteArray> lines = text.split('\n');
        // Maps label names to the lines they stand on; it is used only to name the earlier line of
        // a duplicate.
        QHash<QString, int> labelLines;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            lineNumber = int(i) + 1;
            try {
                readLine(lines[i], labelLines);
            } catch (const Refusal &refusal) {
                // refuse returns void, so this records the refusal and also leaves read before
                // resolveLabels runs.
                return refuse(lineNumber, refusal.reason);
            }
        }
        // Run only after every line is read, so a goto or else may name a label further down.
        resolveLabels();
    }

private:
    // Clearing the steps means a refused script has nothing to run.
    void refuse(int line, const QString &reason)
    {
        script.steps.clear();
        script.refusal = reason;
        script.refusedLine = line;
    }

    // Takes the bytes by value, so the chop leaves the caller's list untouched.
    void readLine(QByteArray bytes, QHash<QString, int> &labelLines)
    {
        // Removes the "\r" of a CRLF line end, so Windows line ends read like "\n" ones.
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        // Each line gets a fresh decoder, so an error on one line cannot carry into the next. The
        // script is always UTF-8; page governs only how quoted texts become bytes.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            throw Refusal{QStringLiteral("řádek není v kódování UTF-8")};
        // The page in force now: the one set by the latest encoding line above, or Windows-1250.
        LineReader reader(text, page);
        const std::vector<Token> tokens = tokensOf(reader);
        if (tokens.empty())
            return;
        // A quoted text or a pattern at the start cannot be a command.
        if (tokens[0].kind != Token::Kind::Word)
            throw Refusal{QStringLiteral("řádek má začínat příkazem")};
        ScriptStep step;
        step.line = lineNumber;
        step.source = reader.source();
        // Kept per step, so an expect reads arrivals in the page of its own line.
        step.codePage = page;
        // Lowered, so commands match in any case; arguments keep their case.
        const QString command = tokens[0].text.toLower();
        const std::vector<Token> arguments(tokens.begin() + 1, tokens.end());
        // encoding and pace lines change the reader's state and add no step.
        if (!readStep(command, arguments, step))
            return;
        // Label names are compared with case, so "Start" and "start" are two labels.
        if (step.kind == ScriptStep::Kind::Label) {
            if (const auto earlier = labelLines.constFind(step.text); earlier != labelLines.cend())
                throw Refusal{QStringLiteral("návěští %1 už je na řádku %2")
                                  .arg(quoted(step.text))
                                  .arg(*earlier)};
            labelLines.insert(step.text, lineNumber);
        }
        script.steps.append(step);
    }

    // False for a line that sets what holds for the lines after it.
    bool readStep(const QString &command, const std::vector<Token> &arguments, ScriptStep &step)
    {
        using Kind = ScriptStep::Kind;
        if (command == u"send") {
            step.kind = Kind::Send;
            step.bytes = onlyQuoted(arguments, command);
            // A snapshot of the pace in force at this line. It is empty until a pace line appears,
            // which leaves the pace to the runner's host.
            step.pace = pace;
        } else if (command == u"sendsecret") {
            step.kind = Kind::Send;
            step.bytes = onlyQuoted(arguments, command);
            step.pace = pace;
            step.secret = true;
            // The source is replaced so that the shown line holds the placeholder; bytes keeps the
            // real text to send.
            step.source = QStringLiteral("%1 \"%2\"")
                              .arg(command, QLatin1StringView(Scripts::hiddenSecret));
        } else if (command == u"sendhex") {
            step.kind = Kind::Send;
            step.bytes = hexBytes(arguments);
            step.pace = pace;
        } else if (command == u"expect") {
            step.kind = Kind::Expect;
            readExpect(arguments, step);
        } else if (command == u"label" || command == u"goto") {
            step.kind = command == u"label" ? Kind::Label : Kind::Goto;
            step.text = onlyWord(arguments, command);
        } else if (command == u"wait") {
            step.kind = Kind::Wait;
            step.ms = duration(onlyWord(arguments, command));
        } else if (command == u"dtr" || command == u"rts") {
            step.kind = command == u"dtr" ? Kind::Dtr : Kind::Rts;
            step.on = onOrOff(onlyWord(arguments, command), command);
        } else if (command == u"break") {
            step.kind = Kind::Break;
            // Without an argument the break lasts defaultBreakMs, 250 ms.
            step.ms = arguments.empty() ? Scripts::defaultBreakMs
                                        : duration(onlyWord(arguments, command));
        } else if (command == u"mark") {
            step.kind = Kind::Mark;
            // The quoted bytes are decoded back in the page, so a \xHH escape becomes the
            // character that byte stands for in that page.
            step.text = LineSyntax::decode(page, onlyQuoted(arguments, command));
        } else if (command == u"exit") {
            step.kind = Kind::Exit;
            step.exitCode = wholeNumber(onlyWord(arguments, command), 0, 255, command);
        } else if (command == u"encoding") {
            // Takes effect from the next line on; this line adds no step.
            page = codePageNamed(onlyWord(arguments, command));
            return false;
        } else if (command == u"pace") {
            readPace(arguments);
            return false;
        } else {
            throw Refusal{QStringLiteral("neznámý příkaz %1").arg(quoted(command))};
        }
        return true;
    }

    void readExpect(const std::vector<Token> &arguments, ScriptStep &step)
    {
        // A bare word is refused here, which leaves a quoted text or a pattern.
        if (arguments.empty() || arguments[0].kind == Token::Kind::Word)
            throw Refusal{QStringLiteral("expect chce text v uvozovkách nebo /regulární výraz/")};
        if (arguments[0].kind == Token::Kind::Quoted) {
            // The text is kept as characters decoded in the line's page and is matched against
            // arrivals decoded in the same page.
            step.text = LineSyntax::decode(page, arguments[0].bytes);
            // Refused because the runner's text search needs a non-empty text to find the last
            // character of a match.
            if (step.text.isEmpty())
                throw Refusal{QStringLiteral("expect s prázdným textem")};
        } else {
            step.pattern = LineSyntax::patternOf(arguments[0]);
        }
        // Set before the options, so a timeout among them overrides it.
        step.ms = Scripts::defaultExpectMs;
        // Options come in word pairs and may repeat, and the last one of each kind wins. For
        // expect "OK" timeout 5s else retry, timeout 5s is read at index 1 and else retry at index
        // 3.
        for (size_t i = 1; i < arguments.size(); i += 2) {
            const QString option = arguments[i].text.toLower();
            if (arguments[i].kind != Token::Kind::Word
                || (option != u"timeout" && option != u"else"))
                throw Refusal{QStringLiteral("za expect smí být jen timeout DOBA a else NÁVĚŠTÍ")};
            if (i + 1 >= arguments.size() || arguments[i + 1].kind != Token::Kind::Word)
                throw Refusal{QStringLiteral("za %1 chybí %2")
                                  .arg(option,
                                      option == u"timeout" ? QStringLiteral("doba")
                                                           : QStringLiteral("návěští"))};
            if (option == u"timeout")
                step.ms = duration(arguments[i + 1].text);
            else
                step.elseLabel = arguments[i + 1].text;
        }
    }

    void readPace(const std::vector<Token> &arguments)
    {
        // Takes one or two numbers: "pace 20" gives 20 ms after a character and 0 after a line.
        if (arguments.empty() || arguments.size() > 2)
            throw Refusal{QStringLiteral("pace chce prodlevu po znaku a po řádku v ms")};
        int character = 0, line = 0;
        for (size_t i = 0; i < arguments.size(); ++i) {
            if (arguments[i].kind != Token::Kind::Word)
                throw Refusal{QStringLiteral("pace chce čísla v ms")};
            (i == 0 ? character : line)
                = wholeNumber(arguments[i].text, 0, 10'000, QStringLiteral("prodleva"));
        }
        // Even "pace 0" sets a pace, which makes later sends unpaced whatever the host's pace is.
        pace = std::pair(character, line);
    }

    static QByteArray onlyQuoted(const std::vector<Token> &arguments, const QString &command)
    {
        // Exactly one quoted argument; its bytes are already encoded in the line's page.
        if (arguments.size() != 1 || arguments[0].kind != Token::Kind::Quoted)
            throw Refusal{QStringLiteral("%1 chce jeden text v uvozovkách").arg(command)};
        return arguments[0].bytes;
    }

    static QString onlyWord(const std::vector<Token> &arguments, const QString &command)
    {
        // A missing or non-word argument gets the general message; an extra one is named, or shown
        // as "…" when it is not a word.
        if (arguments.empty() || arguments[0].kind != Token::Kind::Word)
            throw Refusal{QStringLiteral("%1 chce jeden údaj").arg(command)};
        if (arguments.size() > 1)
            throw Refusal{
                QStringLiteral("za %1 %2 je navíc %3")
                    .arg(command, arguments[0].text,
                        quoted(arguments[1].kind == Token::Kind::Word ? arguments[1].text
                                                                      : QStringLiteral("…")))};
        return arguments[0].text;
    }

    static bool onOrOff(const QString &word, const QString &command)
    {
        // Both words are accepted in any case.
        if (word.compare(u"on", Qt::CaseInsensitive) == 0)
            return true;
        if (word.compare(u"off", Qt::CaseInsensitive) == 0)
            return false;
        throw Refusal{QStringLiteral("%1 chce on nebo off, ne %2").arg(command, quoted(word))};
    }

    // Each argument must be a word that appendHexRun accepts; the first one it refuses, or any
    // quoted argument, shown as "\"…\"", refuses the line.
    static QByteArray hexBytes(const std::vector<Token> &arguments)
    {
        QByteArray bytes;
        for (const Token &token : arguments) {
            const bool word = token.kind == Token::Kind::Word;
            if (!word || !appendHexRun(token.text, bytes))
                throw Refusal{QStringLiteral("%1 není šestnáctkový bajt")
                                  .arg(quoted(word ? token.text : QStringLiteral("\"…\"")))};
        }
        // A line with no arguments reaches here with nothing appended.
        if (bytes.isEmpty())
            throw Refusal{QStringLiteral("sendhex chce aspoň jeden bajt")};
        return bytes;
    }

    // Every goto and else names a label of the script.
    void resolveLabels()
    {
        // Maps label names to step indices; duplicates were refused while reading, so each name
        // has one index.
        QHash<QString, int> labelSteps;
        for (qsizetype i = 0; i < script.steps.size(); ++i)
            if (script.steps[i].kind == ScriptStep::Kind::Label)
                labelSteps.insert(script.steps[i].text, int(i));
        for (ScriptStep &step : script.steps) {
            // Only a Goto's name or an Expect's else label is a target; other steps have an empty
            // elseLabel and are skipped.
            const QString &target
                = step.kind == ScriptStep::Kind::Goto ? step.text : step.elseLabel;
            if (target.isEmpty())
                continue;
            const auto found = labelSteps.constFind(target);
            // The first unknown target in step order refuses the whole script at that step's line,
            // clearing all steps.
            if (found == labelSteps.cend())
                return refuse(
                    step.line, QStringLiteral("návěští %1 ve skriptu není").arg(quoted(target)));
            // The index of the label step itself; the runner passes over it as a step that does
            // nothing.
            step.gotoStep = *found;
        }
    }

    // In force until an encoding line changes it.
    CodePage page = CodePage::Windows1250;
    // Empty until a pace line; from then on it is copied into each later send step.
    std::optional<std::pair<int, int>> pace;
    int lineNumber = 0;
};

} // namespace

// Turns a text into bytes using the escapes and code page of a script's quoted text. On failure
// the bytes are empty and refusal holds the reason; on success refusal is left as it was.
QByteArray Scripts::bytesOf(const QString &text, CodePage page, QString &refusal)
{
    try {
        return LineReader(text, page).wholeText();
    } catch (const Refusal &refused) {
        refusal = refused.reason;
        return {};
    }
}

// Never throws: a refusal comes back inside the Script, which then has no steps.
Script Scripts::parse(const QByteArray &text)
{
    Reader reader;
    reader.read(text);
    return reader.script;
}

// A match that is only partial reached the end of what arrived: it may yet
// become whole, so the look after the next bytes starts from it. A place
// tried without reaching the end has failed for good; so the look stops
// before a character still to be finished. A match that is not
// valid is the engine giving up (Qt reports no other error for a valid
// pattern).
Scripts::PatternLook Scripts::lookFor(
    const QRegularExpression &pattern, DecodedText::Piece text, qint64 from)
{
    // Maps a character index to the byte offset where that character starts. ends holds each
    // character's end, so with start 100 and ends {102, 104}, character 0 is at byte 100,
    // character 1 at 102, and 2, the text's end, at 104.
    const auto byteAt = [&text](qsizetype character) {
        return character > 0 ? text.ends[size_t(character - 1)] : text.start;
    };
    // The first character that ends after from, that is, the one from falls in or begins. With
    // ends {102, 104}, from 102 gives character 1 and from 101 gives character 0.
    const qsizetype start
        = std::upper_bound(text.ends.begin(), text.ends.end(), from) - text.ends.begin();
    // A complete match is preferred; failing that, a partial match is reported when an attempt ran
    // into the end of the text.
    const QRegularExpressionMatch match
        = pattern.match(text.text, start, QRegularExpression::PartialPreferCompleteMatch);
    if (!match.isValid())
        return {.tooCostly = true};
    // The byte just after the match's last character.
    if (match.hasMatch())
        return {.end = byteAt(match.capturedEnd(0))};
    // The partial match's start, never earlier than where this look began, is where the next look
    // retries. /ABC/ over "xAB" gives a partial match at 1, so settled becomes the byte of "A".
    if (match.hasPartialMatch())
        return {.settled = byteAt(std::max(start, match.capturedStart(0)))};
    // No attempt can still succeed, so the whole text is settled and the next look starts after
    // it.
    return {.settled = byteAt(text.text.size())};
}
