// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "RecordWriter.h"

#include "ReceivedText.h"
#include "serial/Reasons.h"
#include "serial/Windows1250.h"

#include <QDir>
#include <QElapsedTimer>

#include <chrono>

namespace {

const QString lineBreak = QStringLiteral("\r\n");
const QByteArray recordEnd = QByteArrayLiteral("\r\n\r\n");

constexpr qsizetype sliceBytes = 256 * 1024;
constexpr qsizetype piecesInHand = 2;
constexpr int sliceMs = 10;
constexpr std::chrono::milliseconds lockRetry{20};

} // namespace

QByteArray RecordWriter::head(QTime time, const QByteArray &sendText)
{
    return Windows1250::encode(QStringLiteral("ČAS ZÁPISU :")
               + time.toString(QStringLiteral("HH:mm:ss")) + lineBreak
               + QStringLiteral("ZÁPIS TEXT :") + lineBreak)
        + sendText + Windows1250::encode(lineBreak + QStringLiteral("ČTENÍ TEXT :") + lineBreak);
}

RecordWriter::RecordWriter(const QString &fileName, const QByteArray &head,
    const ReceivedText &received, qsizetype receivedEnd, Finished finished, QObject *parent)
    : QObject(parent)
    , fileName(fileName)
    , received(received)
    , end(std::min(receivedEnd, received.size()))
    , finished(std::move(finished))
    , file(fileName)
{
    if (!file.isOpen()) {
        const Failure failure{fileFailureReason(file.openError())};
        QMetaObject::invokeMethod(
            this, [this, failure] { finish(failure); }, Qt::QueuedConnection);
        return;
    }
    pieces.push_back(head);
    writer = std::thread([this] { writePieces(); });
    // A timer, not posted calls, so that the window's own timers and events
    // take their turns between slices.
    feeder.setInterval(0);
    connect(&feeder, &QTimer::timeout, this, [this] { feed(); });
    feeder.start();
}

RecordWriter::~RecordWriter()
{
    if (!writer.joinable())
        return;
    {
        const std::lock_guard lock(mutex);
        abandoned = true;
    }
    wake.notify_one();
    writer.join();
    if (!done)
        file.takeBack();
}

// On the window's thread: adds pieces while the writer has room, for at
// most sliceMs at a time; the writer starts it again as it takes them.
void RecordWriter::feed()
{
    QElapsedTimer slice;
    slice.start();
    while (hasRoom() && !lastQueued && slice.elapsed() < sliceMs)
        queue(nextPiece());
    if (!hasRoom() || lastQueued)
        feeder.stop();
}

QByteArray RecordWriter::nextPiece()
{
    if (next == end) {
        lastQueued = true;
        return recordEnd;
    }
    const qsizetype to = std::min(next + sliceBytes, end);
    const QByteArray piece = received.textBytes(next, to, "\r\n");
    next = to;
    return piece;
}

// The writer took a piece: there is room again.
void RecordWriter::feedAgain()
{
    if (!lastQueued && !feeder.isActive())
        feeder.start();
}

bool RecordWriter::hasRoom()
{
    const std::lock_guard lock(mutex);
    return qsizetype(pieces.size()) < piecesInHand && error == 0;
}

void RecordWriter::queue(QByteArray piece)
{
    {
        const std::lock_guard lock(mutex);
        pieces.push_back(std::move(piece));
        allQueued = lastQueued;
    }
    wake.notify_one();
}

// On the writer's thread: false when the writer was given up meanwhile.
bool RecordWriter::waitForLock()
{
    while (!file.tryLock()) {
        std::unique_lock lock(mutex);
        if (wake.wait_for(lock, lockRetry, [this] { return abandoned; }))
            return false;
    }
    return true;
}

// On the writer's thread: writes pieces as they come, then syncs.
void RecordWriter::writePieces()
{
    if (!waitForLock())
        return;
    for (;;) {
        QByteArray piece;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return abandoned || !pieces.empty() || allQueued; });
            if (abandoned)
                return;
            if (pieces.empty())
                break;
            piece = std::move(pieces.front());
            pieces.pop_front();
        }
        QMetaObject::invokeMethod(
            this, [this] { feedAgain(); }, Qt::QueuedConnection);
        if (const int failed = file.write(piece); failed != 0)
            return report(failed);
    }
    report(file.sync());
}

void RecordWriter::report(int failed)
{
    {
        const std::lock_guard lock(mutex);
        error = failed;
    }
    QMetaObject::invokeMethod(
        this, [this] { written(); }, Qt::QueuedConnection);
}

// Back on the window's thread once the writer is done.
void RecordWriter::written()
{
    writer.join();
    done = true;
    const Failure failure
        = error == 0 ? Failure{} : Failure{fileFailureReason(error), file.takeBack()};
    file.close(); // the next record, of this program or another, may go in
    finish(failure);
}

void RecordWriter::finish(const Failure &failure)
{
    lastQueued = true; // no more feeding
    feeder.stop();
    finished(failure.reason.isEmpty() ? QString() : failureMessage(failure));
}

QString RecordWriter::failureMessage(const Failure &failure) const
{
    QString message = QStringLiteral("Záznam nelze uložit do souboru %1: %2.")
                          .arg(QDir::current().absoluteFilePath(fileName), failure.reason);
    if (failure.leftBehind > 0)
        message
            += QStringLiteral(" V souboru zůstalo %1 B neúplného záznamu.").arg(failure.leftBehind);
    return message;
}
