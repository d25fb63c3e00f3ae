// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotReadings.h"

#include "receive/ReceivedDocument.h"

#include <QThread>
#include <QTimer>

#include <vector>

namespace {

constexpr qsizetype sliceSize = 1 << 20;
constexpr qsizetype bytesPerTime = 16 * 1024; // how often a slice says when its bytes arrived
constexpr int slicesInFlight = 2;
constexpr int readingBudgetMs = 8; // the longest the window waits for the plot's reading
// Between two readings, about a frame of the plot apart, the window is left
// to itself: the port reads a flood a piece per turn of the event loop, and
// a reading at every turn would leave the next poll little to take.
constexpr int readingIntervalMs = 32;

// A copied slice: its bytes, where they start, and the arrival time of the
// line each piece of bytesPerTime starts in.
struct Slice {
    QByteArray bytes;
    qsizetype offset = 0;
    std::vector<qint64> times;
};

} // namespace

// What the builder's thread and the window's share: the summary the
// builder fills, and whether it is still wanted.
struct PlotReadings::Building {
    QThread thread;
    QObject builder; // lives on the thread
    std::shared_ptr<ReadingSummary> summary = std::make_shared<ReadingSummary>();
    qsizetype copied = 0;
    qsizetype built = 0;
    int inFlight = 0;
    QTimer copier;
};

PlotReadings::PlotReadings(ReceivedDocument &document, QObject *parent)
    : QObject(parent)
    , received(document)
    , current(std::make_shared<ReadingSummary>())
{
    connect(&received, &ReceivedDocument::appended, this, &PlotReadings::take);
    reader.setInterval(readingIntervalMs);
    connect(&reader, &QTimer::timeout, this, [this] { readFor(QDeadlineTimer(readingBudgetMs)); });
    connect(&received, &ReceivedDocument::cleared, this, &PlotReadings::clear);
    if (received.size() > builtApartFrom)
        startBuilding();
    else
        takeExisting();
}

PlotReadings::~PlotReadings()
{
    stopBuilding();
}

int PlotReadings::progress() const
{
    return building ? int(building->built * 100 / std::max<qsizetype>(1, received.size())) : 100;
}

// Noted now and read between polls, a slice at a time, so the poll takes
// what arrives at its own pace; the plot catches up once a flood is over.
void PlotReadings::take(qsizetype from, qint64 arrivedAt)
{
    if (building)
        return; // the copier reaches these bytes
    if (arrivals.empty() || arrivals.back().second != arrivedAt)
        arrivals.emplace_back(from, arrivedAt);
    if (!reader.isActive())
        reader.start();
}

void PlotReadings::readArrived()
{
    readFor(QDeadlineTimer(QDeadlineTimer::Forever));
}

// What arrived, in pieces of at most 64 KiB, each with the time its
// bytes arrived, until the time is up.
void PlotReadings::readFor(QDeadlineTimer until)
{
    constexpr qsizetype pieceSize = 64 * 1024;
    const qsizetype rows = current->rows();
    const qsizetype others = current->otherLines();
    const ReceivedText &text = received.text();
    while (!arrivals.empty() && !until.hasExpired()) {
        const auto [from, arrivedAt] = arrivals.front();
        const qsizetype to = arrivals.size() > 1 ? arrivals[1].first : text.size();
        const auto [data, inBlock] = text.pieceAt(from);
        const qsizetype size = std::min({inBlock, pieceSize, to - from});
        current->take(data, size, from, arrivedAt);
        if (from + size < to)
            arrivals.front().first = from + size;
        else if (arrivals.size() > 1)
            arrivals.pop_front();
        else
            arrivals.clear();
    }
    if (arrivals.empty())
        reader.stop();
    if (current->rows() != rows || current->otherLines() != others)
        emit changed();
}

// What the document held before, with its lines' arrival times.
void PlotReadings::takeExisting()
{
    const ReceivedText &text = received.text();
    for (qsizetype offset = 0; offset < text.size(); offset += bytesPerTime) {
        const qint64 time = text.lineArrival(text.lineOf(offset));
        text.forEachPiece(offset, std::min(text.size(), offset + bytesPerTime),
            [&](const char *data, qsizetype size) { current->take(data, size, offset, time); });
    }
}

void PlotReadings::clear()
{
    stopBuilding();
    arrivals.clear();
    reader.stop();
    current = std::make_shared<ReadingSummary>();
    emit cleared();
    emit changed();
}

void PlotReadings::startBuilding()
{
    building = std::make_unique<Building>();
    building->builder.moveToThread(&building->thread);
    building->thread.start(QThread::LowPriority);
    building->copier.setInterval(5);
    connect(&building->copier, &QTimer::timeout, this, &PlotReadings::copySlice);
    building->copier.start();
}

// A slice at a time, at most slicesInFlight ahead of the builder, so the
// copies never hold much.
void PlotReadings::copySlice()
{
    Building &state = *building;
    if (state.inFlight >= slicesInFlight || state.copied >= received.size())
        return;
    const ReceivedText &text = received.text();
    auto slice = std::make_shared<Slice>();
    slice->offset = state.copied;
    slice->bytes = text.bytes(state.copied, std::min(received.size(), state.copied + sliceSize));
    for (qsizetype at = 0; at < slice->bytes.size(); at += bytesPerTime)
        slice->times.push_back(text.lineArrival(text.lineOf(slice->offset + at)));
    state.copied += slice->bytes.size();
    ++state.inFlight;
    const std::shared_ptr<ReadingSummary> summary = state.summary;
    QMetaObject::invokeMethod(&state.builder, [this, summary, slice] {
        for (size_t piece = 0; piece < slice->times.size(); ++piece) {
            const qsizetype at = qsizetype(piece) * bytesPerTime;
            summary->take(slice->bytes.constData() + at,
                std::min(bytesPerTime, slice->bytes.size() - at), slice->offset + at,
                slice->times[piece]);
        }
        const qsizetype end = slice->offset + slice->bytes.size();
        QMetaObject::invokeMethod(this, [this, summary, end] {
            if (building && building->summary == summary)
                sliceBuilt(end);
        });
    });
}

void PlotReadings::sliceBuilt(qsizetype end)
{
    Building &state = *building;
    --state.inFlight;
    state.built = end;
    emit progressed(progress());
    if (state.inFlight > 0 || state.copied < received.size())
        return;
    current = state.summary;
    stopBuilding();
    emit progressed(100);
    emit changed();
}

// The builder finishes the slice it reads, at most sliceSize bytes.
void PlotReadings::stopBuilding()
{
    if (!building)
        return;
    building->copier.stop();
    building->thread.quit();
    building->thread.wait();
    building.reset();
}
