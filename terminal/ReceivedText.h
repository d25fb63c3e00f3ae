// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Everything the receive box holds, as received: one Windows-1250 byte per
// character with CR as the line break, plus where each line starts.
//
// The bytes sit in fixed blocks that are filled and never moved, so a
// growing text is never copied and memory stays near one byte per
// character. Appending costs what arrived; every read (a range of bytes or
// characters, the word or sentence around an offset, the pieces a save
// writes) costs what it returns, never the size of the whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class ReceivedText {
public:
    static constexpr char lineBreak = '\r';
    using Range = std::pair<qsizetype, qsizetype>; // from, to (past the end)

    void append(const QByteArray &bytes);
    void clear();

    qsizetype size() const { return length; }
    unsigned char at(qsizetype offset) const
    {
        return static_cast<unsigned char>(blocks[offset / blockSize][offset % blockSize]);
    }

    qsizetype lineCount() const { return qsizetype(lineStarts.size()); }
    qsizetype lineStart(qsizetype line) const { return lineStarts[line]; }
    qsizetype lineEnd(qsizetype line) const; // the offset of its CR, or the end
    qsizetype lineOf(qsizetype offset) const;

    // Hands the bytes from..to to take(data, size) a block at a time,
    // without copying them.
    template <typename Take> void forEachPiece(qsizetype from, qsizetype to, Take take) const
    {
        while (from < to) {
            const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
            take(&blocks[from / blockSize][from % blockSize], inBlock);
            from += inBlock;
        }
    }
    QByteArray bytes(qsizetype from, qsizetype to) const;
    // The characters from..to, each CR written as lineBreakAs, as copying
    // gives them.
    QString characters(qsizetype from, qsizetype to, QStringView lineBreakAs = u"\n") const;

    // How a byte shows. Control characters have no glyph of their own, so
    // they show as their control pictures (the C1 ones as a replacement
    // mark) instead of vanishing.
    static QChar shownAs(unsigned char byte);
    // The characters from..to as they show, CR as "\n" and tab as itself: what
    // a screen reader reads. It cannot be the control characters themselves,
    // because AT-SPI carries no NUL and readers pass over the others unsaid.
    QString shown(qsizetype from, qsizetype to) const;

    // The run around offset that a reader takes as one piece: a word (letters,
    // digits, '_'), a run of blanks, or any other single character. A sentence
    // ends after '.', '!' or '?' and the blanks that follow; neither crosses a
    // line break.
    Range wordAt(qsizetype offset) const;
    Range sentenceAt(qsizetype offset) const;
    // Where the caret goes for Ctrl+Right and Ctrl+Left: the start of the
    // next word, or of this or the previous one; a line's end is a stop too.
    qsizetype nextWordStart(qsizetype offset) const;
    qsizetype previousWordStart(qsizetype offset) const;

private:
    enum class Kind { Word, Blank, Other };
    Kind kindAt(qsizetype offset) const;

    static constexpr qsizetype blockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    qsizetype length = 0;
    std::vector<qsizetype> lineStarts{0};
};
