// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Appending a time-stamped record of both boxes to DATA.TXT in the current
// directory. The file is append-only and never held open between saves.
//
// A record is all or nothing: when a write or the sync fails, exactly the
// bytes this save wrote are taken back, so what another program appended
// meanwhile stays, and a file is removed only if this save created it.
// The C library is called directly so that each error number is read right
// after the call that set it.
#include "Terminal.h"

#include "MessageBox.h"
#include "ReceiveView.h"
#include "serial/Reasons.h"
#include "serial/Windows1250.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

const QString logFileName = QStringLiteral("DATA.TXT");
const QString lineBreak = QStringLiteral("\r\n");

// The C library's file calls under one set of names on every platform.
namespace sys {
#ifdef Q_OS_WIN
    constexpr int closeOnExec = 0;
    using Stat = struct _stat64;
    inline int open(const char *path, int flags, int mode = 0)
    {
        return ::_open(path, flags | _O_BINARY, mode);
    }
    inline qint64 write(int file, const char *data, qint64 size)
    {
        return ::_write(file, data, unsigned(std::min<qint64>(size, 1 << 30)));
    }
    inline qint64 position(int file)
    {
        return ::_lseeki64(file, 0, SEEK_CUR);
    }
    inline int truncate(int file, qint64 size)
    {
        return ::_chsize_s(file, size) == 0 ? 0 : -1;
    }
    inline int sync(int file)
    {
        return ::_commit(file);
    }
    inline int stat(int file, Stat *status)
    {
        return ::_fstat64(file, status);
    }
    inline int stat(const char *path, Stat *status)
    {
        return ::_stat64(path, status);
    }
    inline int close(int file)
    {
        return ::_close(file);
    }
    inline int unlink(const char *path)
    {
        return ::_unlink(path);
    }
#else
    constexpr int closeOnExec = O_CLOEXEC;
    using Stat = struct stat;
    inline int open(const char *path, int flags, int mode = 0)
    {
        return ::open(path, flags, mode);
    }
    inline qint64 write(int file, const char *data, qint64 size)
    {
        return ::write(file, data, size_t(std::min<qint64>(size, 1 << 30)));
    }
    inline qint64 position(int file)
    {
        return ::lseek(file, 0, SEEK_CUR);
    }
    inline int truncate(int file, qint64 size)
    {
        return ::ftruncate(file, size);
    }
    inline int sync(int file)
    {
        return ::fsync(file);
    }
    inline int stat(int file, Stat *status)
    {
        return ::fstat(file, status);
    }
    inline int stat(const char *path, Stat *status)
    {
        return ::stat(path, status);
    }
    inline int close(int file)
    {
        return ::close(file);
    }
    inline int unlink(const char *path)
    {
        return ::unlink(path);
    }
#endif
} // namespace sys

// A record is its head (the time, the send box and the headings), the
// receive box, and an empty line that sets it apart from the next. The
// receive box goes in straight from the received bytes, which are already
// Windows-1250, each CR written as CR LF; only the head is encoded.
QByteArray recordHead(QTime time, const QString &sendText)
{
    return Windows1250::encode(QStringLiteral("ČAS ZÁPISU :")
        + time.toString(QStringLiteral("HH:mm:ss")) + lineBreak + QStringLiteral("ZÁPIS TEXT :")
        + lineBreak + sendText + lineBreak + QStringLiteral("ČTENÍ TEXT :") + lineBreak);
}
const QByteArray recordEnd = QByteArrayLiteral("\r\n\r\n");

struct SaveFailure {
    QString reason; // empty when the record is on disk
    qint64 leftBehind = 0; // bytes of a partial record that could not be taken back
};

// DATA.TXT opened for appending, created if it does not exist. A link to a
// file that does not exist yet creates its target, as appending always did.
class LogFile {
public:
    LogFile()
    {
        const QByteArray name = QFile::encodeName(logFileName);
        const int flags = O_WRONLY | O_APPEND | sys::closeOnExec;
        descriptor = sys::open(name.constData(), flags);
        error = errno;
        if (descriptor >= 0 || error != ENOENT)
            return;
        descriptor = sys::open(name.constData(), flags | O_CREAT | O_EXCL, 0666);
        error = errno;
        if (descriptor < 0 && error == EEXIST) { // a link to nothing yet
            createdPath = QFile::encodeName(QFileInfo(logFileName).symLinkTarget());
            descriptor = sys::open(createdPath.constData(), flags | O_CREAT | O_EXCL, 0666);
            error = errno;
        } else {
            createdPath = name;
        }
        if (descriptor < 0)
            createdPath.clear();
    }
    ~LogFile()
    {
        if (descriptor >= 0)
            sys::close(descriptor);
    }
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    bool isOpen() const { return descriptor >= 0; }
    int openError() const { return error; }

    // Appends; returns the C library's error, 0 when all is written.
    int write(const QByteArray &bytes)
    {
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 n = sys::write(descriptor, bytes.constData() + done, bytes.size() - done);
            if (n < 0 && errno != EINTR)
                return errno;
            done += std::max<qint64>(n, 0);
            written += std::max<qint64>(n, 0);
        }
        return 0;
    }
    // A file that cannot be synced (a device) has nothing more to do.
    int sync() { return sys::sync(descriptor) == 0 || errno == EINVAL ? 0 : errno; }

    // Takes back what append() wrote: the file is cut where this save's bytes
    // began, unless someone appended after them, and a file this save created
    // and left empty is removed. Returns the bytes left behind.
    qint64 takeBack()
    {
        sys::Stat status{};
        const qint64 end = sys::position(descriptor);
        if (written > 0
            && (end < 0 || sys::stat(descriptor, &status) != 0 || status.st_size != end
                || sys::truncate(descriptor, end - written) != 0))
            return written;
        if (!createdPath.isEmpty() && end - written == 0 && isStill(createdPath))
            sys::unlink(createdPath.constData());
        return 0;
    }

private:
    // Whether the path still names the file this save opened.
    bool isStill(const QByteArray &path) const
    {
        sys::Stat opened{}, named{};
        return sys::stat(descriptor, &opened) == 0 && sys::stat(path.constData(), &named) == 0
            && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

    int descriptor = -1;
    int error = 0;
    QByteArray createdPath; // the file this save created, if it did
    qint64 written = 0;
};

QString failureMessage(const SaveFailure &failure)
{
    QString message = QStringLiteral("Záznam nelze uložit do souboru %1: %2.")
                          .arg(QDir::current().absoluteFilePath(logFileName), failure.reason);
    if (failure.leftBehind > 0)
        message
            += QStringLiteral(" V souboru zůstalo %1 B neúplného záznamu.").arg(failure.leftBehind);
    return message;
}

} // namespace

// One record being written while the window goes on. The window reads the
// received bytes a slice at a time (each CR as CR LF) and hands the pieces to
// a thread that writes them, so neither a large box nor a slow disk holds
// it; at most three pieces of 512 KiB are in hand at once. The record is all
// or nothing: a failed write or sync takes back what this save wrote.
class RecordSave : public QObject {
public:
    using Finished = std::function<void(const QString &failureMessage)>;

    RecordSave(const QByteArray &head, const ReceivedText &received, qsizetype receivedEnd,
        Finished finished, QObject *parent)
        : QObject(parent)
        , received(received)
        , end(std::min(receivedEnd, received.size()))
        , finished(std::move(finished))
    {
        if (!file.isOpen()) {
            const SaveFailure failure{fileFailureReason(file.openError())};
            QMetaObject::invokeMethod(
                this, [this, failure] { finish(failure); }, Qt::QueuedConnection);
            return;
        }
        pieces.push_back(head);
        writer = std::thread([this] { writePieces(); });
        // A timer, not posted calls, so that the window's own timers and
        // events take their turns between slices.
        feeder.setInterval(0);
        connect(&feeder, &QTimer::timeout, this, [this] { feed(); });
        feeder.start();
    }

    // A save cut short (the window destroyed under it) leaves no part record.
    ~RecordSave() override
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

private:
    static constexpr qsizetype sliceBytes = 256 * 1024;
    static constexpr qsizetype piecesInHand = 2;
    static constexpr int sliceMs = 10;

    // On the window's thread: adds pieces while the writer has room, for at
    // most sliceMs at a time; the writer starts it again as it takes them.
    void feed()
    {
        QElapsedTimer slice;
        slice.start();
        while (hasRoom() && !lastQueued && slice.elapsed() < sliceMs)
            queue(nextPiece());
        if (!hasRoom() || lastQueued)
            feeder.stop();
    }

    QByteArray nextPiece()
    {
        if (next == end) {
            lastQueued = true;
            return recordEnd;
        }
        const qsizetype to = std::min(next + sliceBytes, end);
        QByteArray piece;
        piece.reserve(2 * (to - next));
        received.forEachPiece(next, to, [&](const char *data, qsizetype size) {
            for (const char *lineBreak; size > 0;) {
                lineBreak = static_cast<const char *>(std::memchr(data, '\r', size_t(size)));
                const qsizetype span = lineBreak ? lineBreak - data + 1 : size;
                piece.append(data, span);
                if (lineBreak)
                    piece.append('\n');
                data += span;
                size -= span;
            }
        });
        next = to;
        return piece;
    }

    // The writer took a piece: there is room again.
    void feedAgain()
    {
        if (!lastQueued && !feeder.isActive())
            feeder.start();
    }

    bool hasRoom()
    {
        const std::lock_guard lock(mutex);
        return qsizetype(pieces.size()) < piecesInHand && error == 0;
    }

    void queue(QByteArray piece)
    {
        {
            const std::lock_guard lock(mutex);
            pieces.push_back(std::move(piece));
            allQueued = lastQueued;
        }
        wake.notify_one();
    }

    // On the writer's thread: writes pieces as they come, then syncs.
    void writePieces()
    {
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

    void report(int failed)
    {
        {
            const std::lock_guard lock(mutex);
            error = failed;
        }
        QMetaObject::invokeMethod(
            this, [this] { written(); }, Qt::QueuedConnection);
    }

    // Back on the window's thread once the writer is done.
    void written()
    {
        writer.join();
        done = true;
        finish(error == 0 ? SaveFailure{} : SaveFailure{fileFailureReason(error), file.takeBack()});
    }

    void finish(const SaveFailure &failure)
    {
        lastQueued = true; // no more feeding
        feeder.stop();
        finished(failure.reason.isEmpty() ? QString() : failureMessage(failure));
    }

    const ReceivedText &received;
    const qsizetype end;
    qsizetype next = 0;
    bool lastQueued = false;
    bool done = false;
    Finished finished;
    LogFile file;
    QTimer feeder;
    std::thread writer;

    std::mutex mutex; // guards what follows
    std::condition_variable wake;
    std::deque<QByteArray> pieces;
    bool allQueued = false;
    bool abandoned = false;
    int error = 0;
};

// The record holds both boxes as they are at the click; it is written once
// the saves and clears before it are done.
void Terminal::Command10_Click()
{
    const QByteArray head = recordHead(timeOfDay(), wholeText(Text4));
    const qsizetype receivedEnd = Text5->received().size();
    afterSaves([this, head, receivedEnd] { startSave(head, receivedEnd); });
}

void Terminal::afterSaves(const std::function<void()> &step)
{
    if (recordSave)
        waitingForSave.push_back(step);
    else
        step();
}

// The operator sees a save under way by the busy cursor.
void Terminal::startSave(const QByteArray &head, qsizetype receivedEnd)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    recordSave = new RecordSave(
        head, Text5->received(), receivedEnd,
        [this](const QString &failureMessage) { saveFinished(failureMessage); }, this);
}

void Terminal::saveFinished(const QString &failureMessage)
{
    recordSave->deleteLater();
    recordSave = nullptr;
    QApplication::restoreOverrideCursor();
    if (!failureMessage.isEmpty())
        showMessageBox(this, QStringLiteral("Záznam neuložen"), failureMessage);
    while (!recordSave && !waitingForSave.empty()) {
        const std::function<void()> step = std::move(waitingForSave.front());
        waitingForSave.pop_front();
        step();
    }
}
