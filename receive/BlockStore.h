// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes that only grow, at a memory cost that stays flat however many come.
//
// They sit in blocks that are filled and never moved. The newest blocks
// stay in memory; older ones go to an overflow file that no other program
// sees (removed from its folder as soon as it is created, so nothing is
// left behind however the program ends), and come back through a small
// cache only when something reads them. A block is written to the file on
// a thread of its own, so a flood does not wait for the disk, while the
// block stays readable in memory; the next block to go waits for that
// write. If the file cannot take a block, the blocks stay in memory and the
// failure is reported once: no byte is ever dropped.
#pragma once

#include <QString>
#include <QThreadPool>

#include <array>
#include <future>
#include <memory>
#include <vector>

class QFile;

class BlockStore {
public:
    BlockStore(qsizetype blockSize, qsizetype blocksInMemory);
    ~BlockStore();
    BlockStore(const BlockStore &) = delete;
    BlockStore &operator=(const BlockStore &) = delete;

    void append(const char *data, qsizetype size);
    void clear(); // the overflow file's contents go too

    qsizetype size() const { return length; }
    qsizetype blockSize() const { return bytesPerBlock; }
    unsigned char at(qsizetype offset) const
    {
        const qsizetype index = offset / bytesPerBlock;
        if (index != lastIndex) {
            lastBlock = block(index);
            lastIndex = index;
        }
        return static_cast<unsigned char>(lastBlock[offset % bytesPerBlock]);
    }
    // A block's bytes, valid until the next read of another block that is
    // on the file.
    const char *block(qsizetype index) const;

    // How many bytes have gone to the overflow file.
    qsizetype bytesOnFile() const { return blocksOnFile * bytesPerBlock; }
    // Why the overflow file stopped taking blocks, the first time it did;
    // empty otherwise, and after it has been taken once.
    QString takeOverflowFailure();

private:
    void startBlock();
    bool openOverflow();
    // Hands the block to the writing thread, once the block before it is on
    // the file.
    void sendToFile(qsizetype index);
    // Waits for the block under way, and lets its memory go once it is on
    // the file.
    void settleWrite();

    const qsizetype bytesPerBlock;
    const qsizetype blocksKept;
    std::vector<std::unique_ptr<char[]>> blocks; // null once on the file
    qsizetype length = 0;
    qsizetype blocksOnFile = 0; // blocks 0 to this are on the file

    std::unique_ptr<QFile> overflow; // written on the writing thread alone
    std::unique_ptr<QFile> overflowReader; // read on the owner's thread alone
    qsizetype writing = -1; // the block under way, -1 for none
    std::future<int> written; // its C library error, 0 when it is on the file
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

    // Last, so that it is gone, its write finished, before the blocks.
    QThreadPool writer;
};
