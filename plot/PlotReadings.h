// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The readings of a received document, summed up for the plot as they
// arrive: the document's appended bytes are read between the polls that
// hand them over, a few milliseconds at a time, so that the poll takes
// what arrives at its own pace and the window answers meanwhile; its
// clearing clears them.
//
// The document's text hands the bytes line by line, every LF a line break,
// each piece with its arrival time: the plot finds no line end of its own.
//
// Taken over a document that already holds much, the summary of what is
// there is built on a thread of its own. The document's storage is not to
// be read from another thread (a read of an older block goes through a
// cache that every read changes, and appending moves the block table), so
// the window's thread copies what is there a slice at a time, between
// polls, as the text hands it (the pieces of its lines with their arrival
// times), and the builder reads the copies. Whatever arrives meanwhile is copied in its turn; once
// the builder has caught up, its summary takes over and what arrives is
// read at once again.
#pragma once

#include "ReadingSummary.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QThread;
class ReceivedDocument;

class PlotReadings : public QObject {
    Q_OBJECT

public:
    // A document holding more than this is summed up on another thread.
    static constexpr qsizetype builtApartFrom = 4 << 20;

    explicit PlotReadings(ReceivedDocument &document, QObject *parent = nullptr);
    ~PlotReadings() override;

    const ReceivedDocument &document() const { return received; }
    const ReadingSummary &summary() const { return *current; }
    // How far the summary of what was there is built, 0 to 100; 100 once
    // it is built.
    int progress() const;
    // Reads at once what has arrived and waits to be read.
    void readArrived();
    // Whether everything received has been read.
    bool caughtUp() const;

signals:
    void changed(); // rows or channels came, or the summary took over
    void cleared();
    void progressed(int percent);

private:
    void take();
    void readFor(QDeadlineTimer until);
    void clear();
    void startBuilding();
    void copySlice();
    void sliceBuilt(qsizetype end);
    void stopBuilding();

    ReceivedDocument &received;
    std::shared_ptr<ReadingSummary> current;
    qsizetype read = 0; // the bytes before have been read
    QTimer reader;

    // The summary being built apart, and how far it has been copied and read.
    struct Building;
    std::unique_ptr<Building> building;
};
