// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Everything the receive box holds, as received: one Windows-1250 byte per
// character with CR as the line break, at a memory cost that stays flat
// however much arrives.
//
// The bytes sit in blocks of 1 MiB that are filled and never moved. The
// newest 32 blocks stay in memory; older ones go to an overflow file that no
// other program sees (removed as soon as it is created, so nothing is left
// behind), and come back through a small cache only when something reads
// them. If that file cannot take a block, the blocks stay in memory and the
// failure is reported once: no byte is ever dropped. Lines are found
// through a sparse index (the start of every 64th line, and of any line
// more than 64 KiB past the last one indexed), so finding a line scans at
// most 64 KiB. Appending costs what arrived; every read costs what it
// returns, never the size of the whole.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QFile;

class ReceivedText {
public:
    static constexpr char lineBreak = '\r';
    static constexpr qsizetype blockSize = 1 << 20;
    static constexpr qsizetype blocksInMemory = 32;
    using Range = std::pair<qsizetype, qsizetype>; // from, to (past the end)

    ReceivedText();
    ~ReceivedText();
    ReceivedText(const ReceivedText &) = delete;
    ReceivedText &operator=(const ReceivedText &) = delete;

    void append(const QByteArray &bytes);
    void clear(); // the overflow file's contents go too

    qsizetype size() const { return length; }
    unsigned char at(qsizetype offset) const
    {
        const qsizetype index = offset / blockSize;
        if (index != lastIndex) {
            lastBlock = block(index);
            lastIndex = index;
        }
        return static_cast<unsigned char>(lastBlock[offset % blockSize]);
    }

    qsizetype lineCount() const { return lines; }
    qsizetype lineStart(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const; // the offset of its CR, or the end
    qsizetype lineOf(qsizetype offset) const;

    // Hands the bytes from..to to take(data, size) a block at a time,
    // without copying those in memory.
    template <typename Take> void forEachPiece(qsizetype from, qsizetype to, Take take) const
    {
        while (from < to) {
            const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
            take(block(from / blockSize) + from % blockSize, inBlock);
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

    // How many bytes have gone to the overflow file.
    qsizetype bytesOnFile() const { return blocksOnFile * blockSize; }
    // Why the overflow file stopped taking blocks, the first time it did;
    // empty otherwise, and after it has been taken once.
    QString takeOverflowFailure();

private:
    enum class Kind { Word, Blank, Other };
    Kind kindAt(qsizetype offset) const;
    const char *block(qsizetype index) const;
    void startBlock();
    bool moveToFile(qsizetype index);
    qsizetype lineBreaksIn(qsizetype from, qsizetype to, qsizetype atMost, qsizetype *after) const;

    std::vector<std::unique_ptr<char[]>> blocks; // null once on the file
    qsizetype length = 0;
    qsizetype blocksOnFile = 0; // blocks 0 to this are on the file

    std::unique_ptr<QFile> overflow;
    bool overflowFailed = false;
    QString overflowFailure;

    // Blocks read back from the file, the least recently used replaced first.
    struct CachedBlock {
        qsizetype index = -1;
        std::unique_ptr<char[]> bytes;
        quint64 used = 0;
    };
    mutable std::array<CachedBlock, 4> cache;
    mutable quint64 reads = 0;
    mutable qsizetype lastIndex = -1;
    mutable const char *lastBlock = nullptr;

    // The sparse line index: a line and where it starts.
    struct LineMark {
        qsizetype line;
        qsizetype start;
    };
    static constexpr qsizetype linesPerMark = 64;
    static constexpr qsizetype bytesPerMark = 64 * 1024;
    std::vector<LineMark> lineMarks{{0, 0}};
    qsizetype lines = 1;
    qsizetype lastLineStart = 0;
};
