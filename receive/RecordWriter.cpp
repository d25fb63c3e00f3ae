// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "RecordWriter.h"

#include "ReceivedText.h"
#include "text/Reasons.h"
#include "text/Windows1250.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

const QString lineBreak = QStringLiteral("\r\n");
const QByteArray recordEnd = QByteArrayLiteral("\r\n\r\n");

constexpr qsizetype sliceBytes = 256 * 1024;
constexpr qsizetype piecesInHand = 2;
constexpr int sliceMs = 10;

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
    , channel(FileWriter::shared(), fileName, LogFile::Readers::Anyone, this,
          [this](int error) { written(error); })
{
    if (!channel.file().isOpen()) {
        const Failure failure{fileFailureReason(channel.file().openError())};
        QMetaObject::invokeMethod(
            this, [this, failure] { finish(failure); }, Qt::QueuedConnection);
        return;
    }
    queue(head);
    // A timer, not posted calls, so that the window's own timers and events
    // take their turns between slices.
    feeder.setInterval(0);
    connect(&feeder, &QTimer::timeout, this, [this] { feed(); });
    feeder.start();
}

// Taken back while the record's lock still keeps others out of the file.
RecordWriter::~RecordWriter()
{
    if (done || !channel.file().isOpen())
        return;
    channel.abandon();
    channel.file().takeBack();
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
    return !channel.isOver() && qsizetype(channel.waiting()) < piecesInHand;
}

// The writer takes the file's lock before the head and keeps it until the
// record is taken back or the file closed (written()).
void RecordWriter::queue(QByteArray piece)
{
    channel.hand(
        [this, piece = std::move(piece)](LogFile &file) {
            QMetaObject::invokeMethod(
                this, [this] { feedAgain(); }, Qt::QueuedConnection);
            return file.write(piece);
        },
        FileWriter::Batch::GoesOn);
    if (lastQueued)
        channel.end();
}

// Back on the window's thread once the writer is done.
void RecordWriter::written(int error)
{
    done = true;
    const Failure failure
        = error == 0 ? Failure{} : Failure{fileFailureReason(error), channel.file().takeBack()};
    channel.file().close(); // the next record, of this program or another, may go in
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
