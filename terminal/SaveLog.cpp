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

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>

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
constexpr qsizetype writeBlock = 64 * 1024;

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

// Writes the received text as a record holds it, a block at a time, so the
// save needs no copy of the box.
int writeReceived(LogFile &file, const ReceivedText &received)
{
    QByteArray block;
    block.reserve(writeBlock + 1);
    int error = 0;
    received.forEachPiece(0, received.size(), [&](const char *data, qsizetype size) {
        while (size > 0 && error == 0) {
            const qsizetype room = std::min(size, writeBlock - block.size());
            const auto *carriageReturn
                = static_cast<const char *>(memchr(data, '\r', size_t(room)));
            const qsizetype span = carriageReturn ? carriageReturn - data + 1 : room;
            block.append(data, span);
            if (carriageReturn)
                block.append('\n');
            data += span;
            size -= span;
            if (block.size() >= writeBlock) {
                error = file.write(block);
                block.clear();
            }
        }
    });
    return error != 0 ? error : file.write(block);
}

SaveFailure appendToLog(QTime time, const QString &sendText, const ReceivedText &received)
{
    LogFile file;
    if (!file.isOpen())
        return {fileFailureReason(file.openError())};
    int error = file.write(recordHead(time, sendText));
    if (error == 0)
        error = writeReceived(file, received);
    if (error == 0)
        error = file.write(recordEnd);
    if (error == 0)
        error = file.sync();
    if (error == 0)
        return {};
    return {fileFailureReason(error), file.takeBack()};
}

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

void Terminal::Command10_Click()
{
    const SaveFailure failure = appendToLog(timeOfDay(), wholeText(Text4), Text5->received());
    if (!failure.reason.isEmpty())
        showMessageBox(this, QStringLiteral("Záznam neuložen"), failureMessage(failure));
}
