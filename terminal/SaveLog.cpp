// Appending a time-stamped record of both boxes to DATA.TXT in the current
// directory. The file is append-only and never held open between saves.
#include "Terminal.h"

#include "MessageBox.h"
#include "ReceiveView.h"
#include "serial/Reasons.h"
#include "serial/Windows1250.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

const QString logFileName = QStringLiteral("DATA.TXT");
const QString lineBreak = QStringLiteral("\r\n");

// One record, ending in an empty line that sets it apart from the next.
QString record(QTime time, const QString &sendText, const QString &receiveText)
{
    return QStringLiteral("ČAS ZÁPISU :") + time.toString(QStringLiteral("HH:mm:ss")) + lineBreak
        + QStringLiteral("ZÁPIS TEXT :") + lineBreak + sendText + lineBreak
        + QStringLiteral("ČTENÍ TEXT :") + lineBreak + receiveText + lineBreak + lineBreak;
}

// Returns the C library's error, 0 when the data reached the disk. A file
// that cannot be synced (a device) has nothing more to do.
int syncToDisk(QFile &file)
{
#ifdef Q_OS_WIN
    const bool synced = ::_commit(file.handle()) == 0;
#else
    const bool synced = ::fsync(file.handle()) == 0;
#endif
    return synced || errno == EINVAL ? 0 : errno;
}

// A short write leaves Qt without an error of its own; the C library still
// knows why it stopped.
QString failureReason(int error, const QFile &file)
{
    return fileFailureReason(
        error, error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : file.errorString());
}

// Appends the bytes in one write and syncs them. On failure the file is
// left as it was, with no partial record, and the reason is returned.
QString appendToLog(const QByteArray &bytes)
{
    QFile file(logFileName);
    const bool existed = file.exists();
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return failureReason(errno, file);
    const qint64 sizeBefore = file.size();
    errno = 0;
    const bool written = file.write(bytes) == bytes.size();
    const int error = written ? syncToDisk(file) : errno;
    if (written && error == 0)
        return {};
    const QString reason = failureReason(error, file);
    if (existed)
        file.resize(sizeBefore);
    else
        file.remove();
    return reason;
}

} // namespace

void Terminal::Command10_Click()
{
    const QString text = record(timeOfDay(), wholeText(Text4), Text5->text());
    const QString failure = appendToLog(Windows1250::encode(text));
    if (!failure.isEmpty())
        showMessageBox(this, QStringLiteral("Záznam neuložen"),
            QStringLiteral("Záznam nelze uložit do souboru %1: %2.")
                .arg(QDir::current().absoluteFilePath(logFileName), failure));
}
