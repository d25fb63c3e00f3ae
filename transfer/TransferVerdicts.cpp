// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "TransferVerdicts.h"

#include "text/Reasons.h"

#include <QLocale>
#include <QStringList>

namespace {

QString decimal(double value)
{
    // One decimal place with the Czech decimal comma: 2.5 reads "2,5".
    return QLocale(QLocale::Czech).toString(value, 'f', 1);
}

QString seconds(qint64 ms)
{
    // Milliseconds become seconds with one decimal: 1500 gives "1,5 s".
    return decimal(double(ms) / 1000) + QStringLiteral(" s");
}

QString bytes(qint64 count)
{
    return czechByteCount(count) + QStringLiteral(" B");
}

// "X z Y B", or "X B" while the size is not known.
QString doneOf(qint64 done, qint64 size)
{
    // A negative size means it is unknown, so only the count done is shown.
    return size < 0 ? bytes(done) : czechByteCount(done) + QStringLiteral(" z ") + bytes(size);
}

// 2–4 soubory, 0 and 5 and more souborů.
QString files(int count)
{
    // Only 2 to 4 take "soubory"; ended shows the file's name instead when there is exactly one.
    const bool few = count >= 2 && count <= 4;
    return QString::number(count) + (few ? QStringLiteral(" soubory") : QStringLiteral(" souborů"));
}

// The verdict word after the protocol, then the parts that are not empty.
QString said(const QString &head, const QStringList &parts)
{
    // Empty parts are dropped, so a missing reason or file leaves no doubled dash.
    QStringList all{head};
    for (const QString &part : parts)
        if (!part.isEmpty())
            all << part;
    return all.join(QStringLiteral(" – "));
}

QString verdictWord(Transfer::Verdict verdict)
{
    // Running has no word and gives an empty string.
    switch (verdict) {
    case Transfer::Verdict::Running:
        break;
    case Transfer::Verdict::Done:
        return QStringLiteral(" HOTOVO");
    case Transfer::Verdict::Cancelled:
        return QStringLiteral(" ZRUŠENO");
    case Transfer::Verdict::Failed:
        return QStringLiteral(" SELHAL");
    }
    return QString();
}

} // namespace

namespace TransferVerdicts {

int percentDone(const Transfer::Status &status)
{
    // An unknown size gives 0 %, while an empty file that has a name counts as finished. Otherwise
    // the percent is truncated: 500 of 800 gives 62.
    if (status.fileSize <= 0)
        return status.fileSize == 0 && !status.file.isEmpty() ? 100 : 0;
    return int(status.fileDone * 100 / status.fileSize);
}

QString progress(const Transfer::Status &status, qint64 elapsedMs)
{
    const QString head = QStringLiteral(" : ") + status.protocol;
    // Until a file has a name, the line only says it is waiting for the device.
    if (status.file.isEmpty())
        return said(head, {QStringLiteral("čeká na zařízení")});
    // Bytes per millisecond equal kilobytes (of 1000) per second: 250000 B in 2000 ms gives "125,0
    // kB/s". Zero elapsed time gives 0.
    const QString rate = decimal(elapsedMs > 0 ? double(status.bytesDone) / double(elapsedMs) : 0.0)
        + QStringLiteral(" kB/s");
    const QString counts = doneOf(status.fileDone, status.fileSize) + QStringLiteral(", ") + rate;
    // With a known size this reads, for example, "62 % (500 z 800 B, 1,0 kB/s)".
    return said(head,
        {status.file,
            status.fileSize < 0
                ? counts
                : QStringLiteral("%1 % (%2)").arg(percentDone(status)).arg(counts)});
}

QString ended(const Transfer::Status &status, qint64 elapsedMs)
{
    const QString head = QStringLiteral(" : ") + status.protocol + verdictWord(status.verdict);
    switch (status.verdict) {
    case Transfer::Verdict::Running:
        break;
    case Transfer::Verdict::Done:
        // A single file is shown by its name, several by their count.
        return said(head,
            {status.files == 1 ? status.file : files(status.files),
                bytes(status.bytesDone) + QStringLiteral(" za ") + seconds(elapsedMs)});
    case Transfer::Verdict::Cancelled:
        return said(head,
            {status.file, status.reason,
                QStringLiteral("přeneseno ") + doneOf(status.fileDone, status.fileSize)});
    case Transfer::Verdict::Failed:
        return said(head, {status.file, status.reason});
    }
    // A running transfer gets the progress line instead.
    return progress(status, elapsedMs);
}

QString notStarted(const QString &protocol, const QString &reason)
{
    return said(QStringLiteral(" : ") + protocol + QStringLiteral(" NEZAČAL"), {reason});
}

QString fileNote(const QString &protocol, const Transfer::Event &event, qint64 startedAt)
{
    // A start note gives the name, the size or that it is unknown, and the local path.
    if (event.kind == Transfer::Event::Kind::FileStarted)
        return said(protocol + QStringLiteral(" ZAČÁTEK"),
            {event.name, event.size < 0 ? QStringLiteral("velikost neznámá") : bytes(event.size),
                event.path});
    // Time is measured from the startedAt the caller passes.
    const QString took = QStringLiteral(" za ") + seconds(event.at - startedAt);
    if (event.verdict == Transfer::Verdict::Done)
        return said(protocol + verdictWord(event.verdict), {event.name, bytes(event.done) + took});
    // Cancelled and failed files show their reason and how far they got.
    return said(protocol + verdictWord(event.verdict),
        {event.name, event.reason,
            QStringLiteral("přeneseno ") + doneOf(event.done, event.size) + took});
}

} // namespace TransferVerdicts
