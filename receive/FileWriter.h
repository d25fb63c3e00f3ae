// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one thread that writes the program's files: the running recording's
// entries (Recorder) and the saved records (RecordWriter). The window only
// hands work over, so neither a slow disk nor a file another program holds
// ever stalls it.
//
// Each user hands its file's work over through a Channel, and the writer
// runs it in order; it goes round the channels a work at a time, so one
// file's wait for its lock holds up no other, and one file's failure ends
// that channel alone. The rules are the same for every file:
// - Lock: work is written under the file's advisory lock, which the writer
//   takes, never waits for: while another holds it, the writer tries again
//   every 20 ms and serves the other channels meanwhile. A batch of work
//   holds the lock from its first work to its last, so nothing of another's
//   comes between (a recording's entries are each a batch, a save's record
//   is one). A lock held when a channel ends, by failure or at its end, goes
//   with the file, closed by its user (or by the writer once the user has
//   gone), so that a failed record is taken back before anyone may append.
// - Sync: a written file is synced within a second and when its channel
//   ends; the name must still lead to the file, for bytes in a file no one
//   can reach are lost as surely as unsynced ones (ENOENT otherwise).
// - Stop: a channel either finishes (what was handed over is written; the
//   user waits for that, but never for another's lock: then the writer
//   finishes it after the user has gone) or is abandoned (work not begun is
//   dropped; the user waits only for the work under way, and may then take
//   back what was written).
#pragma once

#include "LogFile.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QObject;

class FileWriter {
public:
    // On the writer's thread, under the file's lock: returns the C library's
    // error, 0 when all is written.
    using Work = std::function<int(LogFile &file)>;
    // Whether the lock is given up after a work or kept for the next one.
    enum class Batch { Ends, GoesOn };

    class Channel;

    // The program's one writer.
    static FileWriter &shared();

    FileWriter();
    // Finishes the work of the channels whose users have gone; every
    // channel's user is gone before.
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

private:
    using Clock = std::chrono::steady_clock;
    struct Lane;
    enum class Step { None, Lock, Write, Sync, End };
    struct Turn {
        std::shared_ptr<Lane> lane;
        Step step = Step::None;
    };

    void run();
    Turn nextTurn(Clock::time_point now);
    static Step stepFor(Lane &lane, Clock::time_point now);
    Clock::time_point nextDeadline() const;
    void serve(const Turn &turn, std::unique_lock<std::mutex> &lock);
    static int carryOut(Lane &lane, Step step, const Work &work, Batch batch);
    static int sync(Lane &lane);
    void end(const std::shared_ptr<Lane> &lane, int error);

    std::mutex mutex; // guards the lanes and all they hold but their files
    std::condition_variable wake; // the writer's: work came or a user went
    std::condition_variable progress; // the users': a work is done
    std::vector<std::shared_ptr<Lane>> lanes;
    std::size_t turnFrom = 0;
    bool stopping = false;
    std::thread thread; // last, so that it starts with all the rest there
};

// One file's work on the writer, for as long as its user has the file.
class FileWriter::Channel {
public:
    // Called on the context's thread when the channel ends by itself: with
    // the C library's error, 0 when all was written and synced after end().
    using Ended = std::function<void(int error)>;

    // Opens the file for appending (LogFile); one that did not open takes no
    // work.
    Channel(FileWriter &writer, const QString &path, LogFile::Readers readers, QObject *context,
        Ended ended);
    // Abandons the work unless end() came first.
    ~Channel();
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

    // The user's before it hands work over, and once the channel is over.
    LogFile &file() const;
    void hand(Work work, Batch batch = Batch::Ends);
    // Work that joins the others after that delay, unless the channel is
    // over by then.
    void handLater(std::chrono::milliseconds delay, Work work);
    // Work handed over and not yet begun.
    std::size_t waiting() const;
    // Ended, failed or abandoned: it takes no more work.
    bool isOver() const;
    // The C library's error that ended it, 0 while it goes on or when it
    // ended well.
    int error() const;

    // No more work comes: once what was handed over is written, the file is
    // synced and the channel ends.
    void end();
    // Ends and waits for what was handed over to be written, unless its file
    // is another's meanwhile.
    void finish();
    // Drops the work not begun and waits for the work under way.
    void abandon();

private:
    FileWriter &writer;
    std::shared_ptr<Lane> lane;
};
