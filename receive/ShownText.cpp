// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ShownText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char bell = 0x07;
// A sequence still open after this many bytes is taken as no sequence, so controlSequence gives -1
// rather than holding the bytes; it also sizes the byte and parameter buffers.
constexpr qsizetype longestSequence = 64;
// How far around a place a word or a sentence is looked for.
constexpr qsizetype pieceReach = 4096;

// A parameter of an SGR sequence ("1;38;5;208", "38:2::0:128:0"): its
// number (0 when empty), and whether a colon set it apart from the one
// before, making it part of that one's group.
struct Parameter {
    int value;
    bool afterColon;
};

// A colour given after 38 or 48 as 5, n or as 2, r, g, b (with a colour
// space before r when the parts are set apart by colons); how many of the
// parameters it took goes to used.
quint32 colourOf(const Parameter *parts, int count, bool colons, int &used)
{
    // The 5;n form is a palette index, clamped to 0..255, so 38;5;300 gives indexed | 255.
    if (count >= 2 && parts[0].value == 5) {
        used = 2;
        return CharacterStyle::indexed | quint32(std::clamp(parts[1].value, 0, 255));
    }
    if (count >= 4 && parts[0].value == 2) {
        // With colons and five or more parts, the part after 2 is a colour space and is skipped:
        // 38:2::0:128:0 gives parts 2,0,0,128,0, so red is index 2 and the colour is direct |
        // 0x008000. 38;2;0;128;0 gives parts 2,0,128,0, so red is index 1 and used is 4.
        const int red = colons && count >= 5 ? 2 : 1;
        used = red + 3;
        quint32 rgb = 0;
        for (int i = red; i < red + 3; ++i)
            rgb = rgb << 8 | quint32(std::clamp(parts[i].value, 0, 255));
        return CharacterStyle::direct | rgb;
    }
    // An unknown or short form takes only its selector (none when nothing follows) and yields 0,
    // the palette's own colour; so 38;9;1 resets the foreground and then reads 1 as bold.
    used = std::min(count, 1);
    return 0;
}

// Codes are read group by group, left to right; a code not listed leaves the style as it is.
void applyGraphicRendition(const Parameter *parameters, int count, CharacterStyle &style)
{
    for (int i = 0; i < count;) {
        // A group is a parameter and the colon-separated ones after it, so in 4:3 the 3 is not
        // read as a code of its own.
        int groupEnd = i + 1;
        while (groupEnd < count && parameters[groupEnd].afterColon)
            ++groupEnd;
        const int code = parameters[i].value;
        int next = groupEnd;
        if (code == 38 || code == 48) {
            // 38:5:208 carries its colour inside its group; 38;5;208 takes it from the parameters
            // after the group, and next skips the ones used.
            const bool colons = groupEnd - i > 1;
            int used = 0;
            const quint32 colour = colons
                ? colourOf(parameters + i + 1, groupEnd - i - 1, true, used)
                : colourOf(parameters + groupEnd, count - groupEnd, false, used);
            if (!colons)
                next = groupEnd + used;
            (code == 38 ? style.foreground : style.background) = colour;
        } else if (code == 0) {
            // An empty parameter reads as 0, so ESC [ m and ESC [ ; m reset the whole style too.
            style = CharacterStyle();
        } else if (code == 1) {
            style.bold = true;
        } else if (code == 22) {
            style.bold = false;
        } else if (code == 4) {
            // 4:0 turns underline off; 4 alone, or 4:3 and any other sub-parameter, turns it on.
            style.underline = groupEnd - i < 2 || parameters[i + 1].value != 0;
        } else if (code == 24) {
            style.underline = false;
        } else if (code == 7) {
            style.reverse = true;
        } else if (code == 27) {
            style.reverse = false;
        } else if (code >= 30 && code <= 37) {
            // 30..37 and 40..47 are indexes 0..7; 90..97 and 100..107 are the bright ones, 8..15.
            style.foreground = CharacterStyle::indexed | quint32(code - 30);
        } else if (code == 39) {
            style.foreground = 0;
        } else if (code >= 40 && code <= 47) {
            style.background = CharacterStyle::indexed | quint32(code - 40);
        } else if (code == 49) {
            style.background = 0;
        } else if (code >= 90 && code <= 97) {
            style.foreground = CharacterStyle::indexed | quint32(code - 90 + 8);
        } else if (code >= 100 && code <= 107) {
            style.background = CharacterStyle::indexed | quint32(code - 100 + 8);
        }
        i = next;
    }
}

} // namespace

ShownText::ShownText(const ReceivedText &text)
    : text(text)
{
    // Building the table and clearing the marks here means a new ShownText starts with nothing
    // read, from the first byte.
    setReading(Reading());
}

void ShownText::setReading(Reading reading)
{
    how = reading;
    // A byte gets none when it may start a longer unit: any byte from 0x80 in a multi-byte code
    // page, ESC when colours are on, and LF, whose showing depends on the byte before it.
    for (int byte = 0; byte < 256; ++byte)
        characterAlone[byte] = (byte >= 0x80 && !CodePages::isSingleByte(how.codePage))
                || (byte == escape && how.colours) || byte == ReceivedText::lineFeed
            ? ShownUnit::none
            : CodePages::decodeByte(how.codePage, uchar(byte)).unicode();
    // Marks, positions and the style all depend on the reading, so everything is read again from
    // offset 0.
    clear();
}

void ShownText::clear()
{
    // The mark at offset 0 always stays, so markBefore and markAtPosition find one for any offset
    // or position of 0 or more.
    marks.assign(1, Mark{0, 0, {}});
    readTo = 0;
    readPosition = 0;
    readStyle = CharacterStyle();
    nextMark = bytesPerMark;
}

const ShownText::Mark &ShownText::markBefore(qsizetype offset) const
{
    // upper_bound finds the first mark past offset; the one before it is the last at or before it,
    // a place where a unit starts.
    return *std::prev(std::upper_bound(marks.begin(), marks.end(), offset,
        [](qsizetype offset, const Mark &mark) { return offset < mark.offset; }));
}

const ShownText::Mark &ShownText::markAtPosition(qsizetype position) const
{
    // Where hidden units leave several marks at one position, this takes the last of them.
    return *std::prev(std::upper_bound(marks.begin(), marks.end(), position,
        [](qsizetype position, const Mark &mark) { return position < mark.position; }));
}

qsizetype ShownText::lineFeedIn(const unsigned char *data, qsizetype count)
{
    const void *found = std::memchr(data, ReceivedText::lineFeed, size_t(count));
    // count when there is no LF, so a caller can step past the end of a block.
    return found ? static_cast<const unsigned char *>(found) - data : count;
}

ShownUnit ShownText::unitAt(qsizetype offset, CharacterStyle &style) const
{
    const unsigned char byte = text.at(offset);
    // Whether an LF shows depends on the byte before it, which may lie in another block.
    if (byte == uchar(ReceivedText::lineFeed))
        return lineFeedAt(offset, offset > 0 ? text.at(offset - 1) : 0, style);
    if (characterAlone[byte] != ShownUnit::none)
        return {offset, offset + 1, characterAlone[byte], style};
    // What is left is ESC with colours on, or a byte from 0x80 in a multi-byte code page.
    return byte == escape ? sequenceAt(offset, style) : utf8At(offset, style);
}

// A character split between blocks: its bytes gathered first.
ShownUnit ShownText::utf8At(qsizetype offset, const CharacterStyle &style) const
{
    unsigned char bytes[4];
    // At most 4 bytes, read across blocks through text.at.
    const qsizetype count = std::min<qsizetype>(4, text.size() - offset);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = text.at(offset + i);
    char32_t character = 0;
    const int length = CodePages::utf8Sequence(bytes, count, character);
    if (length > 0)
        return {offset, offset + length, character, style};
    // The held unit runs to the end of the text and shows nothing until more arrives.
    if (length == 0) // cut short by the end of what came so far
        return {offset, text.size(), ShownUnit::none, style, true};
    // An invalid byte is U+FFFD alone, and the next byte starts afresh.
    return {offset, offset + 1, char32_t(QChar::ReplacementCharacter), style};
}

// ESC and what follows it, gathered when it crosses blocks: a control
// sequence that shows nothing, held while it may still complete, or an ESC
// alone.
ShownUnit ShownText::sequenceAt(qsizetype offset, CharacterStyle &style) const
{
    unsigned char bytes[longestSequence];
    const qsizetype count = std::min(longestSequence, text.size() - offset);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = text.at(offset + i);
    const int length = controlSequence(bytes, count, style);
    if (length > 0)
        return {offset, offset + length, ShownUnit::none, style};
    if (length == 0)
        return {offset, text.size(), ShownUnit::none, style, true};
    // No sequence: the ESC shows as itself, as its control picture, and the byte after it starts
    // afresh.
    return {offset, offset + 1, escape, style};
}

int ShownText::controlSequence(const unsigned char *bytes, qsizetype count, CharacterStyle &style)
{
    const qsizetype end = std::min(count, longestSequence);
    // Bytes that end before the sequence does may yet complete it, unless
    // it is as long as a sequence may be.
    const int ranOut = end < longestSequence ? 0 : -1;
    if (end < 2)
        return ranOut;
    const unsigned char kind = bytes[1];
    // A CSI has parameter bytes 0x30..0x3F, intermediates 0x20..0x2F, then a final 0x40..0x7E; a
    // byte outside these, a line break among them, makes it no sequence.
    if (kind == '[') {
        // Parameters, then intermediates, then the final byte.
        qsizetype at = 2;
        while (at < end && bytes[at] >= 0x30 && bytes[at] <= 0x3F)
            ++at;
        const qsizetype intermediates = at;
        while (at < end && bytes[at] >= 0x20 && bytes[at] <= 0x2F)
            ++at;
        if (at == end)
            return ranOut;
        if (bytes[at] < 0x40 || bytes[at] > 0x7E)
            return -1;
        // Only an 'm' with no intermediates sets the style: ESC [ 1 m sets bold, while ESC [ 1 $ m
        // is a hidden unit that leaves the style as it is.
        if (bytes[at] == 'm' && intermediates == at)
            applyGraphicRendition(bytes + 2, at - 2, style);
        return int(at + 1);
    }
    // OSC, DCS, SOS, PM and APC hold printable text until BEL or ESC '\'.
    if (kind == ']' || kind == 'P' || kind == 'X' || kind == '^' || kind == '_') {
        // A string, ended by BEL or ESC '\'.
        for (qsizetype at = 2; at < end; ++at) {
            if (bytes[at] == bell)
                return int(at + 1);
            if (bytes[at] == escape) {
                if (at + 1 == end)
                    return ranOut;
                return bytes[at + 1] == '\\' ? int(at + 2) : -1;
            }
            // A control byte or DEL inside the string means it was no sequence.
            if (bytes[at] < 0x20 || bytes[at] == 0x7F)
                return -1;
        }
        return ranOut;
    }
    // ESC, intermediates, and a final byte.
    qsizetype at = 1;
    // ESC ( B takes '(' as an intermediate and B as the final byte; ESC 7 has its final byte
    // straight after the ESC.
    while (at < end && bytes[at] >= 0x20 && bytes[at] <= 0x2F)
        ++at;
    if (at == end)
        return ranOut;
    return bytes[at] >= 0x30 && bytes[at] <= 0x7E ? int(at + 1) : -1;
}

// The parameters of an SGR sequence, read into the style unless they are
// of a private kind ('<', '=', '>' or '?') or not numbers.
void ShownText::applyGraphicRendition(
    const unsigned char *bytes, qsizetype count, CharacterStyle &style)
{
    // The first parameter exists even with no digits, so ESC [ m reads as a single 0, a reset.
    Parameter parameters[longestSequence];
    parameters[0] = {0, false};
    int found = 1;
    for (qsizetype at = 0; at < count; ++at) {
        const unsigned char byte = bytes[at];
        // Values stop at 2^20, so multiplying by 10 never overflows an int; any other byte, such
        // as a private '?', leaves the style unchanged.
        if (byte >= '0' && byte <= '9')
            parameters[found - 1].value
                = std::min(parameters[found - 1].value * 10 + (byte - '0'), 1 << 20);
        else if (byte == ';' || byte == ':')
            parameters[found++] = {0, byte == ':'};
        else
            return;
    }
    ::applyGraphicRendition(parameters, found, style);
}

qsizetype ShownText::positionOf(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    // Without plain reading, what lies past readTo is held and shows nothing yet, so every offset
    // there is at readPosition.
    if (offset >= readTo && !isPlain())
        return readPosition;
    const Mark &mark = offset >= readTo ? Mark{readTo, readPosition, {}} : markBefore(offset);
    if (isPlain()) // each byte is a character, but the LFs that break no line
        return mark.position + offset - mark.offset - hiddenLineFeedsIn(mark.offset, offset);
    qsizetype position = mark.position;
    forEachUnit(mark.offset, offset, [&](const ShownUnit &unit) {
        // Only units that end by offset count, so an offset inside a UTF-8 character gives the
        // position before that character.
        if (unit.to <= offset)
            position += widthOf(unit);
        return true;
    });
    return position;
}

qsizetype ShownText::offsetAt(qsizetype position) const
{
    const Mark &mark = markAtPosition(position);
    qsizetype reached = mark.position;
    qsizetype found = text.size();
    forEachUnit(mark.offset, text.size(), [&](const ShownUnit &unit) {
        // Units that show nothing add 0, so found is the first unit whose width reaches past
        // position: for a character of two UTF-16 units at 10..11, position 11 gives its start.
        // When none does, the answer is the text's size.
        reached += widthOf(unit);
        if (reached > position)
            found = unit.from;
        return reached <= position;
    });
    return found;
}

qsizetype ShownText::hiddenLineFeedsIn(qsizetype from, qsizetype to) const
{
    qsizetype hidden = 0;
    qsizetype pieceFrom = from;
    text.forEachPiece(from, to, [&](const char *data, qsizetype size) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(data);
        for (qsizetype at = lineFeedIn(bytes, size); at < size;
             at += 1 + lineFeedIn(bytes + at + 1, size - at - 1)) {
            // At a piece's start, the byte before comes from the previous block through text.at;
            // at offset 0 it is 0.
            const unsigned char before = at > 0 ? bytes[at - 1]
                : pieceFrom > 0                 ? text.at(pieceFrom - 1)
                                                : 0;
            // ReceivedText decides whether each LF breaks a line; an LF that does not, such as
            // that of a CR LF, shows as nothing and is counted.
            hidden += !text.lineFeedBreaksAt(pieceFrom + at, before);
        }
        pieceFrom += size;
    });
    return hidden;
}

ShownUnit ShownText::unitHolding(qsizetype offset) const
{
    // An empty unit at offset is what comes back when no unit is read there, as at or past the end
    // of the text.
    ShownUnit held{offset, offset, ShownUnit::none, {}};
    forEachUnit(offset, offset + 1, [&](const ShownUnit &unit) {
        held = unit;
        return false;
    });
    return held;
}

qsizetype ShownText::unitStart(qsizetype offset) const
{
    // In plain reading every byte starts a unit, and 0 and the end are the bounds of the text.
    if (isPlain() || offset <= 0 || offset >= text.size())
        return std::clamp<qsizetype>(offset, 0, text.size());
    return unitHolding(offset).from;
}

qsizetype ShownText::nextCharacter(qsizetype offset) const
{
    qsizetype next = text.size();
    forEachUnit(offset, text.size(), [&](const ShownUnit &unit) {
        // The unit holding offset comes first even when it starts before offset; it and units that
        // show nothing are passed over, so the caret lands past the first unit that shows and
        // starts at or after offset.
        if (unit.from < offset || unit.character == ShownUnit::none)
            return true;
        next = unit.to;
        return false;
    });
    return next;
}

qsizetype ShownText::previousCharacter(qsizetype offset) const
{
    // In plain reading the byte before is a unit that shows, unless it is an LF, which may be
    // hidden and takes the slow path.
    if (isPlain() && offset > 0 && text.at(offset - 1) != uchar(ReceivedText::lineFeed))
        return offset - 1;
    // Back a mark at a time until a unit that shows is found.
    for (qsizetype to = offset; to > 0;) {
        // Marks lie where units start, so reading from one is exact, and each step decodes at most
        // one mark's stretch.
        const Mark &mark = markBefore(to - 1);
        qsizetype last = -1;
        forEachUnit(mark.offset, to, [&](const ShownUnit &unit) {
            if (unit.character != ShownUnit::none && unit.from < to)
                last = unit.from;
            return true;
        });
        if (last >= 0)
            return last;
        // Nothing showed in this stretch, so the search steps back to the mark before.
        to = mark.offset;
    }
    return 0;
}

char32_t ShownText::pictureOf(char32_t character)
{
    // C0 controls become Control Pictures: BEL 0x07 becomes U+2407, NUL U+2400; DEL becomes
    // U+2421.
    if (character < 0x20)
        return 0x2400 + character;
    if (character == 0x7F)
        return 0x2421;
    if (character >= 0x80 && character < 0xA0)
        return char32_t(QChar::ReplacementCharacter);
    return character;
}

QString ShownText::shown(qsizetype from, qsizetype to) const
{
    QString shownText;
    // One character per byte, as the usual case.
    shownText.reserve(to - from);
    forEachUnit(from, to, [&](const ShownUnit &unit) {
        // A line break unit stands as CR, so it becomes "\n" before pictureOf would turn it into a
        // picture.
        if (unit.character == uchar(ReceivedText::lineBreak))
            shownText.append(u'\n');
        else if (unit.character == '\t')
            shownText.append(u'\t');
        else if (unit.character != ShownUnit::none)
            shownText.append(QChar::fromUcs4(pictureOf(unit.character)));
        return true;
    });
    return shownText;
}

QString ShownText::copied(qsizetype from, qsizetype to, QStringView lineBreakAs) const
{
    QString copiedText;
    copiedText.reserve(to - from);
    forEachUnit(from, to, [&](const ShownUnit &unit) {
        if (unit.character == uchar(ReceivedText::lineBreak))
            copiedText.append(lineBreakAs);
        else if (unit.character != ShownUnit::none)
            copiedText.append(QChar::fromUcs4(unit.character));
        return true;
    });
    return copiedText;
}

ShownText::Kind ShownText::kindOf(const ShownUnit &unit)
{
    if (unit.character == ShownUnit::none)
        return Kind::Hidden;
    if (unit.character == ' ' || unit.character == '\t')
        return Kind::Blank;
    // Punctuation and control characters are Other, so each is a piece of its own in wordAt.
    return unit.character == '_' || QChar::isLetterOrNumber(unit.character) ? Kind::Word
                                                                            : Kind::Other;
}

// The units of the line around offset, at most pieceReach bytes either side.
std::vector<ShownUnit> ShownText::unitsAround(qsizetype offset) const
{
    const qsizetype line = text.lineOf(offset);
    const qsizetype lineFrom = text.lineStart(line);
    // The range stays within the line and pieceReach bytes on either side, so a huge line costs at
    // most about 8 KiB of decoding plus the read from a mark.
    const qsizetype from = std::max(lineFrom, offset - pieceReach);
    const qsizetype to = std::min(text.lineEnd(line), offset + pieceReach);
    std::vector<ShownUnit> units;
    forEachUnit(from, to, [&](const ShownUnit &unit) {
        units.push_back(unit);
        return true;
    });
    return units;
}

ReceivedText::Range ShownText::wordAt(qsizetype offset) const
{
    if (offset >= text.size())
        return {text.size(), text.size()};
    const std::vector<ShownUnit> units = unitsAround(offset);
    // The first unit ending past offset is the one that holds it; hidden ones after it are passed
    // over.
    auto at = std::find_if(
        units.begin(), units.end(), [&](const ShownUnit &unit) { return unit.to > offset; });
    while (at != units.end() && kindOf(*at) == Kind::Hidden)
        ++at;
    // Only hidden units remain up to the piece's end, as at a line's end, so the range runs past
    // the next unit that shows, such as the line break.
    if (at == units.end())
        return {offset, nextCharacter(offset)};
    const Kind kind = kindOf(*at);
    if (kind == Kind::Other)
        return {at->from, at->to};
    // Hidden units inside a word belong to it.
    auto first = at;
    for (auto before = at; before != units.begin();) {
        --before;
        if (kindOf(*before) == kind)
            first = before;
        else if (kindOf(*before) != Kind::Hidden)
            break;
    }
    auto last = at;
    for (auto after = std::next(at); after != units.end(); ++after) {
        if (kindOf(*after) == kind)
            last = after;
        else if (kindOf(*after) != Kind::Hidden)
            break;
    }
    return {first->from, last->to};
}

ReceivedText::Range ShownText::sentenceAt(qsizetype offset) const
{
    if (offset >= text.size())
        return {text.size(), text.size()};
    const qsizetype lineTo = text.lineEnd(text.lineOf(offset));
    std::vector<ShownUnit> units = unitsAround(offset);
    // Dropping hidden units keeps a sequence from splitting a sentence or starting one.
    std::erase_if(units, [](const ShownUnit &unit) { return kindOf(unit) == Kind::Hidden; });
    if (units.empty())
        return {offset, std::min(lineTo + 1, text.size())};
    // A sentence starts at the piece's start, or at a character that is not
    // blank after a '.', '!' or '?' and at least one blank.
    const auto startsSentence = [&](size_t index) {
        if (index == 0)
            return true;
        // In "Hi. There", T at index 4 follows a blank, the scan back reaches '.' at index 2, so T
        // starts a sentence.
        if (kindOf(units[index]) == Kind::Blank || kindOf(units[index - 1]) != Kind::Blank)
            return false;
        size_t before = index - 1;
        while (before > 0 && kindOf(units[before]) == Kind::Blank)
            --before;
        const char32_t character = units[before].character;
        return character == '.' || character == '!' || character == '?';
    };
    size_t at = std::find_if(units.begin(), units.end(), [&](const ShownUnit &unit) {
        return unit.to > offset;
    }) - units.begin();
    // An offset past the last unit falls on the last one.
    at = std::min(at, units.size() - 1);
    size_t from = at;
    // Index 0 always starts a sentence, so this stops.
    while (!startsSentence(from))
        --from;
    size_t to = at + 1;
    while (to < units.size() && !startsSentence(to))
        ++to;
    if (to < units.size())
        return {units[from].from, units[to].from};
    // The last sentence takes the line break.
    return {units[from].from,
        units.back().to >= lineTo ? std::min(lineTo + 1, text.size()) : units.back().to};
}

qsizetype ShownText::nextWordStart(qsizetype offset) const
{
    if (offset >= text.size())
        return text.size();
    // An empty word means no piece holds offset, so the caret moves by one character instead.
    qsizetype next = wordAt(offset).second;
    if (next == offset)
        return nextCharacter(offset);
    forEachUnit(next, text.size(), [&](const ShownUnit &unit) {
        const Kind kind = kindOf(unit);
        // Blanks and hidden units are stepped over; the next word, punctuation or line break stops
        // the caret.
        if (kind == Kind::Blank || kind == Kind::Hidden) {
            next = unit.to;
            return true;
        }
        next = unit.from;
        return false;
    });
    return next;
}

qsizetype ShownText::previousWordStart(qsizetype offset) const
{
    qsizetype before = previousCharacter(offset);
    // Blanks before offset are passed over, so Ctrl+Left from the start of a word goes to the
    // start of the word before it.
    while (before > 0 && kindOf(unitHolding(before)) == Kind::Blank)
        before = previousCharacter(before);
    return wordAt(before).first;
}
