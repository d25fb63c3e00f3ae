// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FileWriter.h"

#include <QFileInfo>
#include <QObject>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>

namespace {

constexpr std::chrono::milliseconds lockRetry{20};
// What a power cut may cost.
constexpr std::chrono::seconds syncInterval{1};

} // namespace

// A channel's state, shared by its user and the writer; the writer keeps
// it after the user has gone until its work is over.
struct FileWriter::Lane {
    // The name as it leads to the file now: a later change of the working
    // folder is no removal.
    Lane(const QString &path, LogFile::Readers readers)
        : path(QFileInfo(path).absoluteFilePath())
        , file(path, readers)
    {
    }

    const QString path;
    LogFile file; // the writer's while the channel has work

    // Under the mutex.
    QObject *context = nullptr;
    Channel::Ended ended; // empty once the user no longer listens
    std::deque<std::pair<Work, Batch>> work;
    std::multimap<Clock::time_point, Work> later;
    bool waitingForLock = false; // another holds the file
    bool busy = false; // the writer is at the file
    bool ending = false;
    bool over = false;
    int error = 0; // what ended it
    bool userGone = false;

    // The writer's own.
    bool locked = false;
    Clock::time_point lockRetryAt{};
    Clock::time_point syncDue = Clock::time_point::max();
    qint64 writtenAtSync = 0;
};

FileWriter &FileWriter::shared()
{
    static FileWriter writer;
    return writer;
}

FileWriter::FileWriter()
    : thread([this] { run(); })
{
}

FileWriter::~FileWriter()
{
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

void FileWriter::run()
{
    std::unique_lock lock(mutex);
    while (!stopping || !lanes.empty()) {
        const Turn turn = nextTurn(Clock::now());
        if (turn.lane) {
            serve(turn, lock);
            continue;
        }
        const Clock::time_point deadline = nextDeadline();
        if (deadline == Clock::time_point::max())
            wake.wait(lock);
        else
            wake.wait_until(lock, deadline);
    }
}

// The channels take turns, so that a busy one does not starve the others.
FileWriter::Turn FileWriter::nextTurn(Clock::time_point now)
{
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const std::size_t at = (turnFrom + i) % lanes.size();
        if (const Step step = stepFor(*lanes[at], now); step != Step::None) {
            turnFrom = at + 1;
            return {lanes[at], step};
        }
    }
    return {};
}

// What the lane is to do now, once the work due by now has joined the rest.
FileWriter::Step FileWriter::stepFor(Lane &lane, Clock::time_point now)
{
    if (lane.busy || lane.over)
        return Step::None;
    for (auto due = lane.later.begin(); due != lane.later.end() && due->first <= now;
         due = lane.later.erase(due))
        lane.work.emplace_back(std::move(due->second), Batch::Ends);
    if (!lane.work.empty() && lane.locked)
        return Step::Write;
    if (!lane.work.empty() && now >= lane.lockRetryAt)
        return Step::Lock;
    if (now >= lane.syncDue)
        return Step::Sync;
    if (lane.ending && lane.work.empty())
        return Step::End;
    return Step::None;
}

FileWriter::Clock::time_point FileWriter::nextDeadline() const
{
    Clock::time_point deadline = Clock::time_point::max();
    for (const std::shared_ptr<Lane> &lane : lanes) {
        if (lane->busy || lane->over)
            continue;
        if (!lane->later.empty())
            deadline = std::min(deadline, lane->later.begin()->first);
        if (!lane->work.empty() && !lane->locked)
            deadline = std::min(deadline, lane->lockRetryAt);
        deadline = std::min(deadline, lane->syncDue);
    }
    return deadline;
}

// The mutex is held on entry and on return, but not while the file is at
// work, so that users hand work over meanwhile.
void FileWriter::serve(const Turn &turn, std::unique_lock<std::mutex> &lock)
{
    Lane &lane = *turn.lane;
    std::pair<Work, Batch> work;
    if (turn.step == Step::Write) {
        work = std::move(lane.work.front());
        lane.work.pop_front();
    }
    lane.busy = true;
    lock.unlock();
    const int error = carryOut(lane, turn.step, work.first, work.second);
    lock.lock();
    lane.busy = false;
    if (turn.step == Step::Lock)
        lane.waitingForLock = !lane.locked;
    if (error != 0 || turn.step == Step::End)
        end(turn.lane, error);
    progress.notify_all();
}

// Without the mutex: the writer alone is at the file.
int FileWriter::carryOut(Lane &lane, Step step, const Work &work, Batch batch)
{
    switch (step) {
    case Step::Lock:
        lane.locked = lane.file.tryLock();
        if (!lane.locked)
            lane.lockRetryAt = Clock::now() + lockRetry;
        return 0;
    case Step::Write:
        if (const int error = work(lane.file); error != 0)
            return error;
        if (batch == Batch::Ends) {
            lane.file.unlock();
            lane.locked = false;
        }
        if (lane.syncDue == Clock::time_point::max()
            && lane.file.bytesWritten() != lane.writtenAtSync)
            lane.syncDue = Clock::now() + syncInterval;
        return 0;
    case Step::Sync:
        return sync(lane);
    case Step::End:
        return lane.file.bytesWritten() != lane.writtenAtSync ? sync(lane) : 0;
    case Step::None:
        break;
    }
    return 0;
}

int FileWriter::sync(Lane &lane)
{
    if (!lane.file.isStillNamed(lane.path))
        return ENOENT;
    if (const int error = lane.file.sync(); error != 0)
        return error;
    lane.writtenAtSync = lane.file.bytesWritten();
    lane.syncDue = Clock::time_point::max();
    return 0;
}

// With the mutex held. The user hears of it if it still listens; a lane
// whose user has gone is the writer's to drop.
void FileWriter::end(const std::shared_ptr<Lane> &lane, int error)
{
    lane->over = true;
    lane->error = error;
    lane->work.clear();
    lane->later.clear();
    if (lane->ended)
        QMetaObject::invokeMethod(
            lane->context, [ended = lane->ended, error] { ended(error); }, Qt::QueuedConnection);
    if (lane->userGone)
        std::erase(lanes, lane);
}

FileWriter::Channel::Channel(FileWriter &writer, const QString &path, LogFile::Readers readers,
    QObject *context, Ended ended)
    : writer(writer)
    , lane(std::make_shared<Lane>(path, readers))
{
    lane->context = context;
    lane->ended = std::move(ended);
    if (!lane->file.isOpen()) {
        lane->over = true;
        return;
    }
    const std::lock_guard lock(writer.mutex);
    writer.lanes.push_back(lane);
}

FileWriter::Channel::~Channel()
{
    if (!lane->ending)
        abandon();
    {
        const std::lock_guard lock(writer.mutex);
        lane->ended = nullptr;
        lane->userGone = true;
        if (lane->over)
            std::erase(writer.lanes, lane);
    }
    writer.wake.notify_one();
}

LogFile &FileWriter::Channel::file() const
{
    return lane->file;
}

void FileWriter::Channel::hand(Work work, Batch batch)
{
    {
        const std::lock_guard lock(writer.mutex);
        if (lane->over || lane->ending)
            return;
        lane->work.emplace_back(std::move(work), batch);
    }
    writer.wake.notify_one();
}

void FileWriter::Channel::handLater(std::chrono::milliseconds delay, Work work)
{
    {
        const std::lock_guard lock(writer.mutex);
        if (lane->over || lane->ending)
            return;
        lane->later.emplace(Clock::now() + delay, std::move(work));
    }
    writer.wake.notify_one();
}

std::size_t FileWriter::Channel::waiting() const
{
    const std::lock_guard lock(writer.mutex);
    return lane->work.size();
}

bool FileWriter::Channel::isOver() const
{
    const std::lock_guard lock(writer.mutex);
    return lane->over;
}

int FileWriter::Channel::error() const
{
    const std::lock_guard lock(writer.mutex);
    return lane->error;
}

void FileWriter::Channel::end()
{
    {
        const std::lock_guard lock(writer.mutex);
        lane->ending = true;
    }
    writer.wake.notify_one();
}

// Only a try of the lock after this call tells whether another holds it now.
void FileWriter::Channel::finish()
{
    end();
    std::unique_lock lock(writer.mutex);
    lane->waitingForLock = false;
    writer.progress.wait(lock, [this] { return lane->over || lane->waitingForLock; });
}

void FileWriter::Channel::abandon()
{
    std::unique_lock lock(writer.mutex);
    lane->over = true;
    lane->work.clear();
    lane->later.clear();
    lane->ended = nullptr;
    writer.progress.wait(lock, [this] { return !lane->busy; });
}
