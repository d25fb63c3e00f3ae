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
    writer.setMaxThreadCount(1);
}

BlockStore::~BlockStore()
{
    settleWrite();
}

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
    settleWrite();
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
    settleWrite();
    const qsizetype oldest = blocksOnFile;
    if (!overflowFailed && qsizetype(blocks.size()) - oldest > blocksKept && openOverflow())
        sendToFile(oldest);
}

// The overflow file lives in the user's cache folder, or else the temporary
// one, and is removed from its folder at once: it is this process's alone
// and goes when the process does, however that ends. It is opened twice, so
// that the writing thread and the reads each have a file of their own.
bool BlockStore::openOverflow()
{
    for (const QString &folder :
        {QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QDir::tempPath()}) {
        if (overflow)
            break;
        auto file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/received-XXXXXX"));
        if (!QDir().mkpath(folder) || !file->open())
            continue;
        auto reader = std::make_unique<QFile>(file->fileName());
        if (!reader->open(QIODevice::ReadOnly))
            continue;
        QFile::remove(file->fileName());
        overflow = std::move(file);
        overflowReader = std::move(reader);
    }
    if (!overflow) {
        overflowFailed = true;
        overflowFailure = QStringLiteral("nelze vytvořit dočasný soubor");
    }
    return overflow != nullptr;
}

void BlockStore::sendToFile(qsizetype index)
{
    auto write = std::make_shared<std::packaged_task<int()>>(
        [file = overflow.get(), at = index * bytesPerBlock, bytes = blocks[index].get(),
            size = bytesPerBlock] {
            errno = 0;
            if (file->seek(at) && file->write(bytes, size) == size && file->flush())
                return 0;
            return errno != 0 ? errno : ENOSPC;
        });
    written = write->get_future();
    writing = index;
    writer.start([write] { (*write)(); });
}

void BlockStore::settleWrite()
{
    if (writing < 0)
        return;
    const int error = written.get();
    const qsizetype index = std::exchange(writing, -1);
    if (error != 0) {
        overflowFailed = true;
        overflowFailure = fileFailureReason(error);
        return;
    }
    blocks[index].reset();
    ++blocksOnFile;
    if (lastIndex == index)
        lastIndex = -1;
}

QString BlockStore::takeOverflowFailure()
{
    return std::exchange(overflowFailure, QString());
}

const char *BlockStore::block(qsizetype index) const
{
    if (blocks[index])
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
    if (!overflowReader->seek(index * bytesPerBlock)
        || overflowReader->read(slot->bytes.get(), bytesPerBlock) != bytesPerBlock)
        std::memset(slot->bytes.get(), 0, bytesPerBlock);
    slot->index = index;
    slot->used = ++reads;
    return slot->bytes.get();
}
