// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "PlotReadings.h"

#include "receive/ReceivedDocument.h"

#include <QThread>
#include <QTimer>

#include <vector>

namespace {

constexpr qsizetype sliceSize = 1 << 20;
constexpr int slicesInFlight = 2;
constexpr int readingBudgetMs = 8; // the longest the window waits for the plot's reading
// Between two readings, about a frame of the plot apart, the window is left
// to itself: the port reads a flood a piece per turn of the event loop, and
// a reading at every turn would leave the next poll little to take.
constexpr int readingIntervalMs = 32;

constexpr auto allBreak = ReceivedText::LineFeeds::AllBreak;

// A copied slice: the pieces of its lines, their bytes one after another
// (each piece's data set to them once the copy is whole).
struct Slice {
    QByteArray bytes;
    std::vector<ReceivedText::LinePiece> pieces;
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
        readArrived();
}

PlotReadings::~PlotReadings()
{
    stopBuilding();
}

int PlotReadings::progress() const
{
    return building ? int(building->built * 100 / std::max<qsizetype>(1, received.size())) : 100;
}

bool PlotReadings::caughtUp() const
{
    return !building && read == received.size();
}

// Noted now and read between polls, a slice at a time, so the poll takes
// what arrives at its own pace; the plot catches up once a flood is over.
void PlotReadings::take()
{
    if (building)
        return; // the copier reaches these bytes
    if (!reader.isActive())
        reader.start();
}

void PlotReadings::readArrived()
{
    readFor(QDeadlineTimer(QDeadlineTimer::Forever));
}

// What arrived, in pieces of at most 64 KiB, until the time is up.
void PlotReadings::readFor(QDeadlineTimer until)
{
    constexpr qsizetype pieceSize = 64 * 1024;
    const qsizetype rows = current->rows();
    const qsizetype others = current->otherLines();
    const ReceivedText &text = received.text();
    while (read < text.size() && !until.hasExpired()) {
        const qsizetype to = std::min(text.size(), read + pieceSize);
        text.forEachTimedLinePiece(read, to, allBreak,
            [this](const ReceivedText::LinePiece &piece) { current->take(piece); });
        read = to;
    }
    if (read == text.size())
        reader.stop();
    if (current->rows() != rows || current->otherLines() != others)
        emit changed();
}

void PlotReadings::clear()
{
    stopBuilding();
    read = 0;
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
    auto slice = std::make_shared<Slice>();
    const qsizetype to = std::min(received.size(), state.copied + sliceSize);
    slice->bytes.reserve(to - state.copied);
    received.text().forEachTimedLinePiece(
        state.copied, to, allBreak, [&slice](const ReceivedText::LinePiece &piece) {
            slice->bytes.append(piece.data, piece.size);
            slice->pieces.push_back(piece);
        });
    state.copied = to;
    ++state.inFlight;
    const std::shared_ptr<ReadingSummary> summary = state.summary;
    QMetaObject::invokeMethod(&state.builder, [this, summary, slice, to] {
        const char *data = slice->bytes.constData();
        for (ReceivedText::LinePiece &piece : slice->pieces) {
            piece.data = data;
            data += piece.size;
            summary->take(piece);
        }
        QMetaObject::invokeMethod(this, [this, summary, to] {
            if (building && building->summary == summary)
                sliceBuilt(to);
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
    read = state.copied;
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
