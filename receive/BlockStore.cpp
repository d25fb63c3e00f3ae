// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "BlockStore.h"

#include "text/Reasons.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

BlockStore::BlockStore(qsizetype blockSize, qsizetype blocksInMemory)
    : bytesPerBlock(blockSize)
    , blocksKept(blocksInMemory)
{
}

BlockStore::~BlockStore() = default;

void BlockStore::append(const char *data, qsizetype size)
{
    while (size > 0) {
        if (length % bytesPerBlock == 0)
            startBlock();
        const qsizetype piece = std::min(size, bytesPerBlock - length % bytesPerBlock);
        std::memcpy(&blocks.back()[length % bytesPerBlock], data, size_t(piece));
        length += piece;
        data += piece;
        size -= piece;
    }
}

void BlockStore::clear()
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
}

// A new block, left unwritten so that it takes no memory until it is used;
// the oldest block beyond those kept in memory goes to the file.
void BlockStore::startBlock()
{
    blocks.emplace_back(new char[bytesPerBlock]);
    const qsizetype oldest = blocksOnFile;
    if (!overflowFailed && qsizetype(blocks.size()) - oldest > blocksKept && moveToFile(oldest)) {
        blocks[oldest].reset();
        ++blocksOnFile;
        if (lastIndex == oldest)
            lastIndex = -1;
    }
}

// The overflow file lives in the user's cache folder, or else the temporary
// one, and is removed from its folder at once: it is this process's alone
// and goes when the process does, however that ends.
bool BlockStore::moveToFile(qsizetype index)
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
    if (overflow && overflow->seek(index * bytesPerBlock)
        && overflow->write(blocks[index].get(), bytesPerBlock) == bytesPerBlock)
        return true;
    const int error = errno != 0 ? errno : ENOSPC;
    overflowFailed = true;
    overflowFailure
        = overflow ? fileFailureReason(error) : QStringLiteral("nelze vytvořit dočasný soubor");
    return false;
}

QString BlockStore::takeOverflowFailure()
{
    return std::exchange(overflowFailure, QString());
}

const char *BlockStore::block(qsizetype index) const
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
        slot->bytes.reset(new char[bytesPerBlock]);
    if (slot->index == lastIndex)
        lastIndex = -1;
    // The file is this process's own; a block it cannot give back reads as
    // zeros rather than as another block's bytes.
    if (!overflow->seek(index * bytesPerBlock)
        || overflow->read(slot->bytes.get(), bytesPerBlock) != bytesPerBlock)
        std::memset(slot->bytes.get(), 0, bytesPerBlock);
    slot->index = index;
    slot->used = ++reads;
    return slot->bytes.get();
}
