// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceivedText.h"

#include "serial/Reasons.h"
#include "serial/Windows1250.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

ReceivedText::ReceivedText() = default;
ReceivedText::~ReceivedText() = default;

void ReceivedText::append(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    for (qsizetype left = bytes.size(); left > 0;) {
        if (length % blockSize == 0)
            startBlock();
        const qsizetype piece = std::min(left, blockSize - length % blockSize);
        std::memcpy(&blocks.back()[length % blockSize], data, size_t(piece));
        for (const char *found = data; (found = static_cast<const char *>(std::memchr(
                                            found, lineBreak, size_t(data + piece - found))));
             ++found) {
            lastLineStart = length + (found - data) + 1;
            if (lines++ % linesPerMark == 0
                || lastLineStart - lineMarks.back().start >= bytesPerMark)
                lineMarks.push_back({lines - 1, lastLineStart});
        }
        length += piece;
        data += piece;
        left -= piece;
    }
}

void ReceivedText::clear()
{
    blocks.clear();
    length = 0;
    blocksOnFile = 0;
    if (overflow)
        overflow->resize(0);
    overflowFailed = false;
    overflowFailure.clear();
    for (CachedBlock &cached : cache)
        cached.index = -1;
    lastIndex = -1;
    lineMarks.assign(1, {0, 0});
    lines = 1;
    lastLineStart = 0;
}

// A new block, left unwritten so that it takes no memory until it is used;
// the oldest block beyond those kept in memory goes to the file.
void ReceivedText::startBlock()
{
    blocks.emplace_back(new char[blockSize]);
    const qsizetype oldest = blocksOnFile;
    if (!overflowFailed && qsizetype(blocks.size()) - oldest > blocksInMemory
        && moveToFile(oldest)) {
        blocks[oldest].reset();
        ++blocksOnFile;
        if (lastIndex == oldest)
            lastIndex = -1;
    }
}

// The overflow file lives in the user's cache folder, or else the temporary
// one, and is removed from its folder at once: it is this process's alone
// and goes when the process does, however that ends.
bool ReceivedText::moveToFile(qsizetype index)
{
    if (!overflow) {
        for (const QString &folder :
            {QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QDir::tempPath()}) {
            auto file
                = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/received-XXXXXX"));
            if (QDir().mkpath(folder) && file->open()) {
                QFile::remove(file->fileName());
                overflow = std::move(file);
                break;
            }
        }
    }
    errno = 0;
    if (overflow && overflow->seek(index * blockSize)
        && overflow->write(blocks[index].get(), blockSize) == blockSize)
        return true;
    const int error = errno != 0 ? errno : ENOSPC;
    overflowFailed = true;
    overflowFailure
        = overflow ? fileFailureReason(error) : QStringLiteral("nelze vytvořit dočasný soubor");
    return false;
}

QString ReceivedText::takeOverflowFailure()
{
    return std::exchange(overflowFailure, QString());
}

const char *ReceivedText::block(qsizetype index) const
{
    if (index >= blocksOnFile)
        return blocks[index].get();
    CachedBlock *slot = &cache[0];
    for (CachedBlock &cached : cache) {
        if (cached.index == index) {
            cached.used = ++reads;
            return cached.bytes.get();
        }
        if (cached.used < slot->used)
            slot = &cached;
    }
    if (!slot->bytes)
        slot->bytes.reset(new char[blockSize]);
    if (slot->index == lastIndex)
        lastIndex = -1;
    // The file is this process's own; a block it cannot give back reads as
    // zeros rather than as another block's bytes.
    if (!overflow->seek(index * blockSize)
        || overflow->read(slot->bytes.get(), blockSize) != blockSize)
        std::memset(slot->bytes.get(), 0, blockSize);
    slot->index = index;
    slot->used = ++reads;
    return slot->bytes.get();
}

// Counts the line breaks in from..to, at most atMost of them; after is where
// the line after the last one counted starts.
qsizetype ReceivedText::lineBreaksIn(
    qsizetype from, qsizetype to, qsizetype atMost, qsizetype *after) const
{
    qsizetype count = 0;
    *after = from;
    while (from < to && count < atMost) {
        const qsizetype inBlock = std::min(to - from, blockSize - from % blockSize);
        const char *data = block(from / blockSize) + from % blockSize;
        for (const char *found = data; count < atMost
             && (found = static_cast<const char *>(
                     std::memchr(found, lineBreak, size_t(data + inBlock - found))));
             ++found) {
            ++count;
            *after = from + (found - data) + 1;
        }
        from += inBlock;
    }
    return count;
}

qsizetype ReceivedText::lineStart(qsizetype line) const
{
    if (line >= lines - 1)
        return lastLineStart;
    const auto mark = std::prev(std::upper_bound(lineMarks.begin(), lineMarks.end(), line,
        [](qsizetype line, const LineMark &mark) { return line < mark.line; }));
    qsizetype start = mark->start;
    lineBreaksIn(mark->start, length, line - mark->line, &start);
    return start;
}

qsizetype ReceivedText::lineEnd(qsizetype line) const
{
    return line + 1 < lines ? lineStart(line + 1) - 1 : length;
}

// Every line start between two marks lies within bytesPerMark of the first,
// so the count stops there.
qsizetype ReceivedText::lineOf(qsizetype offset) const
{
    if (offset >= lastLineStart)
        return lines - 1;
    const auto mark = std::prev(std::upper_bound(lineMarks.begin(), lineMarks.end(), offset,
        [](qsizetype offset, const LineMark &mark) { return offset < mark.start; }));
    qsizetype after = 0;
    return mark->line
        + lineBreaksIn(mark->start, std::min(offset, mark->start + bytesPerMark), length, &after);
}

QByteArray ReceivedText::bytes(qsizetype from, qsizetype to) const
{
    QByteArray range;
    range.reserve(to - from);
    forEachPiece(from, to, [&](const char *data, qsizetype size) { range.append(data, size); });
    return range;
}

QString ReceivedText::characters(qsizetype from, qsizetype to, QStringView lineBreakAs) const
{
    QString text;
    text.reserve(to - from);
    for (qsizetype offset = from; offset < to; ++offset) {
        if (at(offset) == static_cast<unsigned char>(lineBreak))
            text.append(lineBreakAs);
        else
            text.append(Windows1250::decodeByte(at(offset)));
    }
    return text;
}

QChar ReceivedText::shownAs(unsigned char byte)
{
    if (byte < 0x20)
        return QChar(char16_t(0x2400 + byte));
    if (byte == 0x7F)
        return QChar(char16_t(0x2421));
    const QChar character = Windows1250::decodeByte(byte);
    return character.category() == QChar::Other_Control ? QChar(QChar::ReplacementCharacter)
                                                        : character;
}

QString ReceivedText::shown(qsizetype from, qsizetype to) const
{
    QString text(to - from, Qt::Uninitialized);
    for (qsizetype offset = from; offset < to; ++offset) {
        const unsigned char byte = at(offset);
        text[offset - from] = byte == static_cast<unsigned char>(lineBreak) ? QChar(u'\n')
            : byte == '\t'                                                  ? QChar(u'\t')
                                                                            : shownAs(byte);
    }
    return text;
}

ReceivedText::Kind ReceivedText::kindAt(qsizetype offset) const
{
    const unsigned char byte = at(offset);
    if (byte == ' ' || byte == '\t')
        return Kind::Blank;
    const QChar character = Windows1250::decodeByte(byte);
    return character.isLetterOrNumber() || character == u'_' ? Kind::Word : Kind::Other;
}

ReceivedText::Range ReceivedText::wordAt(qsizetype offset) const
{
    if (offset >= length)
        return {length, length};
    const Kind kind = kindAt(offset);
    if (kind == Kind::Other)
        return {offset, offset + 1};
    qsizetype from = offset;
    while (from > 0 && kindAt(from - 1) == kind)
        --from;
    qsizetype to = offset + 1;
    while (to < length && kindAt(to) == kind)
        ++to;
    return {from, to};
}

ReceivedText::Range ReceivedText::sentenceAt(qsizetype offset) const
{
    if (offset >= length)
        return {length, length};
    const qsizetype line = lineOf(offset);
    const qsizetype lineFrom = lineStart(line);
    const qsizetype lineTo = lineEnd(line);
    // A sentence starts at the line's start, or at a character that is not
    // blank after a '.', '!' or '?' and at least one blank.
    const auto startsSentence = [&](qsizetype position) {
        if (position == lineFrom)
            return true;
        if (kindAt(position) == Kind::Blank || kindAt(position - 1) != Kind::Blank)
            return false;
        qsizetype before = position - 1;
        while (before > lineFrom && kindAt(before) == Kind::Blank)
            --before;
        const unsigned char byte = at(before);
        return byte == '.' || byte == '!' || byte == '?';
    };
    qsizetype from = std::min(offset, lineTo);
    while (!startsSentence(from))
        --from;
    qsizetype to = std::min(offset, lineTo) + 1;
    while (to < lineTo && !startsSentence(to))
        ++to;
    if (to >= lineTo)
        to = std::min(lineTo + 1, length); // the last sentence takes the line break
    return {from, to};
}

qsizetype ReceivedText::nextWordStart(qsizetype offset) const
{
    if (offset >= length)
        return length;
    qsizetype next = wordAt(offset).second;
    while (next < length && kindAt(next) == Kind::Blank)
        ++next;
    return next;
}

qsizetype ReceivedText::previousWordStart(qsizetype offset) const
{
    if (offset <= 0)
        return 0;
    qsizetype before = offset - 1;
    while (before > 0 && kindAt(before) == Kind::Blank)
        --before;
    return wordAt(before).first;
}
