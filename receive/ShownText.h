// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The received bytes as they read: decoded in a code page, and with
// terminal colours, the control sequences hidden and their colours kept.
//
// The stored bytes never change; this reads them as units, each one or more
// bytes that show as one character or, for a control sequence, as none:
//
// - A single-byte code page makes each byte a unit. UTF-8 makes each valid
//   sequence one, and a byte that does not form a character (a stray
//   continuation, an overlong form, a surrogate, past U+10FFFF) shows as
//   U+FFFD alone; the next byte starts afresh.
// - With colours, ESC '[' ... final byte, ESC ']' (or 'P', 'X', '^', '_')
//   ... BEL or ESC '\', and ESC with a byte or two after it are units that
//   show nothing; the SGR ones ('m') set the style of what follows. Any
//   other byte inside one (a line break among them), or a 65th, means it
//   was no sequence: the ESC shows as itself and the next byte starts
//   afresh.
// - A unit that the bytes so far leave open at the end of the text is held:
//   it shows nothing until more arrives.
//
// A line break is always a unit of its own and ends whatever was open, so
// every line starts a unit; so is every LF, which shows as a line break
// where it breaks a line (ReceivedText says where) and as nothing where it
// does not. Every 16 KiB, a mark keeps where a unit starts, how many
// characters (UTF-16 code units) show before it and the style there; so a
// question about any place decodes at most that much, and the marks cost
// 32 bytes for each 16 KiB received.
#pragma once

#include "ReceivedText.h"
#include "text/CodePage.h"

#include <QString>

#include <array>
#include <limits>
#include <vector>

// How the received bytes read.
struct Reading {
    CodePage codePage = CodePage::Windows1250;
    bool colours = false;
    bool operator==(const Reading &) const = default;
};

// What colour sequences set for the characters after them.
struct CharacterStyle {
    // A colour is 0 for the palette's own, indexed | n for one of the 256
    // colours of a terminal (the first 16 as its theme has them), or
    // direct | 0xRRGGBB.
    static constexpr quint32 indexed = 1u << 24;
    static constexpr quint32 direct = 2u << 24;
    quint32 foreground = 0;
    quint32 background = 0;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool operator==(const CharacterStyle &) const = default;
};

struct ShownUnit {
    qsizetype from = 0;
    qsizetype to = 0; // past its last byte
    // What it stands for: a character (a control character as itself, CR
    // for a line break), or none for a control sequence or for bytes held
    // until they complete a unit.
    static constexpr char32_t none = 0xFFFFFFFF;
    char32_t character = none;
    CharacterStyle style;
    bool held = false;
};

class ShownText {
public:
    explicit ShownText(const ReceivedText &text);

    const ReceivedText &received() const { return text; }
    Reading reading() const { return how; }
    // Reads the whole text again in a new way.
    void setReading(Reading reading);
    // Whether every byte is a unit of its own, as without colours in a
    // single-byte code page: each shows as one character, but an LF that
    // breaks no line, which shows as none.
    bool isPlain() const { return CodePages::isSingleByte(how.codePage) && !how.colours; }

    // Reads what was appended since, from where the text was held before,
    // handing each unit that is complete now to take(unit). With two
    // takers, runs of bytes that are each a unit of one character (the one
    // characterOf gives, in the style of the unit before) go to
    // takeRun(data, from, count) as unsigned chars straight from storage
    // (where the text is plain, a run may hold the LF of a CR LF, which
    // shows as none),
    // and the other units to takeUnit(unit); up to the unit that starts at
    // or past upTo, if given.
    template <typename Take> void grow(Take take);
    template <typename TakeRun, typename TakeUnit>
    void grow(
        TakeRun takeRun, TakeUnit takeUnit, qsizetype upTo = std::numeric_limits<qsizetype>::max());
    // The character of a byte that is a unit by itself; none for a byte that
    // starts a longer one.
    char32_t characterOf(unsigned char byte) const { return characterAlone[byte]; }
    // Forgets what was read, as when the text was cleared, or to read it all
    // again.
    void clear();
    // How far grow() has read.
    qsizetype readEnd() const { return readTo; }

    // Hands take(unit) the units from the one that holds `from` up to the
    // one that holds to - 1, while it returns true.
    template <typename Take> void forEachUnit(qsizetype from, qsizetype to, Take take) const;

    // The character positions what shows is counted in, and the offset of
    // the unit at a position (of the first one that shows there).
    qsizetype length() const { return positionOf(text.size()); }
    qsizetype positionOf(qsizetype offset) const;
    qsizetype offsetAt(qsizetype position) const;
    // The start of the unit that holds offset.
    qsizetype unitStart(qsizetype offset) const;
    // Where the caret goes right and left of offset: past the next unit that
    // shows, and to the start of the last one before it.
    qsizetype nextCharacter(qsizetype offset) const;
    qsizetype previousCharacter(qsizetype offset) const;

    // The characters from..to as they show, what screen readers read: line
    // breaks as "\n", tabs as themselves, other control characters as their
    // pictures, since AT-SPI carries no NUL and readers pass over the
    // others unsaid.
    QString shown(qsizetype from, qsizetype to) const;
    // The characters from..to as copying gives them, control characters as
    // themselves and each line break as lineBreakAs.
    QString copied(qsizetype from, qsizetype to, QStringView lineBreakAs = u"\n") const;
    // How a character shows: control characters as their pictures (the C1
    // ones as a replacement mark), since they have no glyph of their own.
    static char32_t pictureOf(char32_t character);

    // The run around offset that a reader takes as one piece: a word
    // (letters, digits, '_'), a run of blanks, or any other single
    // character. A sentence ends after '.', '!' or '?' and the blanks that
    // follow; neither crosses a line break.
    ReceivedText::Range wordAt(qsizetype offset) const;
    ReceivedText::Range sentenceAt(qsizetype offset) const;
    // Where the caret goes for Ctrl+Right and Ctrl+Left: the start of the
    // next word, or of this or the previous one; a line's end is a stop too.
    qsizetype nextWordStart(qsizetype offset) const;
    qsizetype previousWordStart(qsizetype offset) const;

private:
    struct Mark {
        qsizetype offset;
        qsizetype position;
        CharacterStyle style;
    };
    static constexpr qsizetype bytesPerMark = 16 * 1024;
    // The last mark at or before offset (or position).
    const Mark &markBefore(qsizetype offset) const;
    const Mark &markAtPosition(qsizetype position) const;
    // Reads units from offset (where one starts), with the style there:
    // runs of bytes that are each a unit to takeRun(data, from, count,
    // hidden), hidden being how many of them are LFs that show nothing, the
    // others to takeUnit(unit), until one starts at or past `to` or a taker
    // returns false; returns where the next unit (or the run or unit
    // refused) starts.
    template <typename TakeRun, typename TakeUnit>
    qsizetype read(qsizetype offset, qsizetype to, CharacterStyle &style, TakeRun takeRun,
        TakeUnit takeUnit) const;
    ShownUnit unitAt(qsizetype offset, CharacterStyle &style) const;
    ShownUnit lineFeedAt(qsizetype offset, unsigned char before, const CharacterStyle &style) const
    {
        return {offset, offset + 1,
            text.lineFeedBreaksAt(offset, before) ? char32_t(ReceivedText::lineBreak)
                                                  : ShownUnit::none,
            style};
    }
    // Where the first LF in data..data+count is, or count.
    static qsizetype lineFeedIn(const unsigned char *data, qsizetype count);
    // Where a plain run that starts at data[from] ends: at the first LF
    // that does not follow a CR within it, or at count; hidden counts the
    // LFs it holds.
    static qsizetype plainRunEnd(
        const unsigned char *data, qsizetype from, qsizetype count, qsizetype &hidden)
    {
        for (qsizetype at = from;; ++at, ++hidden) {
            at += lineFeedIn(data + at, count - at);
            if (at == count || at == from || data[at - 1] != ReceivedText::lineBreak)
                return at;
        }
    }
    qsizetype hiddenLineFeedsIn(qsizetype from, qsizetype to) const;
    ShownUnit unitHolding(qsizetype offset) const;
    ShownUnit sequenceAt(qsizetype offset, CharacterStyle &style) const;
    // The control sequence count bytes start with (at ESC): its length, with
    // the style it sets; 0 when it needs more bytes than count; -1 when it
    // is no sequence.
    static int controlSequence(const unsigned char *bytes, qsizetype count, CharacterStyle &style);
    static void applyGraphicRendition(
        const unsigned char *bytes, qsizetype count, CharacterStyle &style);
    ShownUnit utf8At(qsizetype offset, const CharacterStyle &style) const;
    static qsizetype widthOf(const ShownUnit &unit)
    {
        return unit.character == ShownUnit::none ? 0 : unit.character > 0xFFFF ? 2 : 1;
    }
    enum class Kind { Word, Blank, Other, Hidden };
    static Kind kindOf(const ShownUnit &unit);
    // The units of the line piece around offset, from at most a mark before.
    std::vector<ShownUnit> unitsAround(qsizetype offset) const;

    const ReceivedText &text;
    Reading how;
    std::vector<Mark> marks{{0, 0, {}}};
    // Where reading goes on when more arrives: the first unit held, or the
    // end, with the position and style there.
    qsizetype readTo = 0;
    qsizetype readPosition = 0;
    CharacterStyle readStyle;
    qsizetype nextMark = bytesPerMark;
    // The character of each byte that is a unit by itself; none for those
    // that start a longer one.
    std::array<char32_t, 256> characterAlone{};
};

// Most bytes are a unit of their own: runs of them go to takeRun as they
// stand in the block, and UTF-8 characters and control sequences within it
// are decoded there; one that crosses into the next block (or the end of
// what came) is gathered by unitAt, which may read that block, so the
// block is looked up again after it.
template <typename TakeRun, typename TakeUnit>
qsizetype ShownText::read(
    qsizetype offset, qsizetype to, CharacterStyle &style, TakeRun takeRun, TakeUnit takeUnit) const
{
    to = std::min(to, text.size());
    while (offset < to) {
        const auto [block, available] = text.pieceAt(offset);
        const auto *data = reinterpret_cast<const unsigned char *>(block);
        const qsizetype pieceFrom = offset;
        const qsizetype pieceTo = std::min(pieceFrom + available, to);
        while (offset < pieceTo) {
            // A plain run ends at the next mark's place at the latest.
            const qsizetype markPlace
                = std::min(pieceTo, (offset / bytesPerMark + 1) * bytesPerMark);
            qsizetype hidden = 0;
            qsizetype runEnd = isPlain()
                ? pieceFrom + plainRunEnd(data, offset - pieceFrom, markPlace - pieceFrom, hidden)
                : offset;
            while (runEnd < pieceTo && characterAlone[data[runEnd - pieceFrom]] != ShownUnit::none)
                ++runEnd;
            if (runEnd > offset) {
                if (!takeRun(data + (offset - pieceFrom), offset, runEnd - offset, hidden))
                    return offset;
                offset = runEnd;
                continue;
            }
            const unsigned char *here = data + (offset - pieceFrom);
            const qsizetype inBlock = pieceFrom + available - offset;
            if (*here == uchar(ReceivedText::lineFeed)) {
                // The byte before may lie in another block, read as the
                // block is looked up again.
                const bool beforeInPiece = offset > pieceFrom;
                const ShownUnit unit = lineFeedAt(offset,
                    beforeInPiece    ? here[-1]
                        : offset > 0 ? text.at(offset - 1)
                                     : 0,
                    style);
                if (!takeUnit(unit))
                    return offset;
                offset = unit.to;
                if (beforeInPiece)
                    continue;
                break;
            }
            char32_t character = 0;
            const bool escape = *here == 0x1B;
            const int length = escape            ? controlSequence(here, inBlock, style)
                : how.codePage == CodePage::Utf8 ? CodePages::utf8Sequence(here, inBlock, character)
                                                 : 0;
            if (length == 0) {
                const ShownUnit unit = unitAt(offset, style);
                if (!takeUnit(unit))
                    return offset;
                offset = unit.to;
                break;
            }
            const char32_t alone = escape ? 0x1B : char32_t(QChar::ReplacementCharacter);
            const ShownUnit unit = length > 0
                ? ShownUnit{offset, offset + length, escape ? ShownUnit::none : character, style}
                : ShownUnit{offset, offset + 1, alone, style};
            if (!takeUnit(unit))
                return offset;
            offset = unit.to;
        }
    }
    return offset;
}

template <typename Take> void ShownText::forEachUnit(qsizetype from, qsizetype to, Take take) const
{
    const Mark &mark = markBefore(from);
    CharacterStyle style = mark.style;
    const auto takeUnit = [&](const ShownUnit &unit) { return unit.to <= from || take(unit); };
    read(
        isPlain() ? std::max<qsizetype>(from, 0) : mark.offset, to, style,
        [&](const unsigned char *data, qsizetype at, qsizetype count, qsizetype) {
            for (qsizetype i = std::max<qsizetype>(0, from - at); i < count; ++i)
                if (!take(ShownUnit{at + i, at + i + 1, characterAlone[data[i]], style}))
                    return false;
            return true;
        },
        takeUnit);
}

template <typename TakeRun, typename TakeUnit>
void ShownText::grow(TakeRun takeRun, TakeUnit takeUnit, qsizetype upTo)
{
    readTo = read(
        readTo, std::min(upTo, text.size()), readStyle,
        [&](const unsigned char *data, qsizetype from, qsizetype count, qsizetype hidden) {
            takeRun(data, from, count);
            // The LFs a run hides lie before any mark it reaches, as a plain
            // run ends at a mark's place at the latest.
            readPosition += count - hidden;
            for (; nextMark <= from + count; nextMark += bytesPerMark)
                marks.push_back({nextMark, readPosition - (from + count - nextMark), readStyle});
            return true;
        },
        [&](const ShownUnit &unit) {
            if (unit.held)
                return false;
            takeUnit(unit);
            readPosition += widthOf(unit);
            if (unit.to >= nextMark) {
                marks.push_back({unit.to, readPosition, readStyle});
                nextMark = (unit.to / bytesPerMark + 1) * bytesPerMark;
            }
            return true;
        });
}

template <typename Take> void ShownText::grow(Take take)
{
    grow(
        [&](const unsigned char *data, qsizetype from, qsizetype count) {
            for (qsizetype i = 0; i < count; ++i)
                take(ShownUnit{from + i, from + i + 1, characterAlone[data[i]], readStyle});
        },
        take);
}
