// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Recording.h"

#include "StatusLine.h"
#include "receive/Arrivals.h"
#include "receive/Recorder.h"
#include "text/Reasons.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

// The menu item is checkable: triggered passes the new checked state to choose, true to start and
// false to stop, so the check mark shows whether a recording runs.
Recording::Recording(StatusLine *status, const Arrivals &arrivals, QWidget *window)
    : QObject(window)
    , status(status)
    , arrivals(arrivals)
    , window(window)
    , item(new QAction(QStringLiteral("Průběžný záznam…"), this))
{
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, &Recording::choose);
    // While a recording runs, each status line message is written to it with the current time in
    // milliseconds since the epoch; with no recording the message is dropped.
    connect(status, &StatusLine::said, this, [this](const QString &said) {
        if (recorder)
            recorder->statusChanged(said, QDateTime::currentMSecsSinceEpoch());
    });
}

// The dialog offers a new file in the working folder, named by the time.
void Recording::choose(bool start)
{
    if (!start)
        return stop();
    // The name holds the time of the click: at 14:03:07 the suggested file ends in -140307.txt, in
    // the current directory.
    const QString suggested = QDir::current().absoluteFilePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'zaznam-'yyyy-MM-dd-HHmmss'.txt'")));
    const QString path = askFileName(
        window, QStringLiteral("Průběžný záznam do souboru"), suggested, FileUse::Append);
    // With an empty path nothing starts, so the check mark that the click set is taken back.
    if (path.isEmpty())
        item->setChecked(false);
    else
        this->start(path);
}

// The recording starts with the status line as it is.
void Recording::start(const QString &path)
{
    // Any earlier recording ends first, so at most one Recorder exists at a time.
    stop();
    auto *started = new Recorder(QFileInfo(path).absoluteFilePath(), this);
    // A non-empty openFailure is the reason the file cannot be written; that Recorder is deleted
    // before anything is connected to it, and recorder stays null.
    if (!started->openFailure().isEmpty()) {
        showMessageBox(window, QStringLiteral("Průběžný záznam nezačal"),
            QStringLiteral("Do souboru %1 nelze zapisovat: %2.")
                .arg(started->path(), started->openFailure()));
        delete started;
        item->setChecked(false);
        return;
    }
    recorder = started;
    connect(recorder, &Recorder::failed, this, &Recording::failed);
    // The recorder is the receiver here, so deleting it in stop also drops this connection.
    connect(&arrivals, &Arrivals::heard, recorder,
        qOverload<const ReceivedText &, qsizetype, qint64>(&Recorder::received));
    item->setChecked(true);
    // The file starts with the status line as it stands; an empty text is not written.
    if (!status->text().isEmpty())
        recorder->statusChanged(status->text(), QDateTime::currentMSecsSinceEpoch());
    // The tooltip names the file and its size at once, without waiting for the next tick.
    follow();
}

void Recording::stop()
{
    // std::exchange nulls the pointer before the delete, and deleting null does nothing, so stop
    // can be called with no recording under way.
    delete std::exchange(recorder, nullptr);
    item->setChecked(false);
    // Clears the tooltip note that follow sets.
    status->setNote(QString());
}

void Recording::sent(const QByteArray &bytes)
{
    if (recorder)
        recorder->sent(bytes, QDateTime::currentMSecsSinceEpoch());
}

void Recording::note(const QString &text)
{
    if (recorder)
        recorder->note(text, QDateTime::currentMSecsSinceEpoch());
}

bool Recording::isBehind() const
{
    // False with no recording, so callers need not check whether one runs.
    return recorder && recorder->isBehind();
}

void Recording::failed(const QString &reason, qint64 bytesInFile)
{
    // The path is read before stop deletes the recorder.
    const QString path = recorder->path();
    stop();
    // The port state goes first, so the status line still tells how the port stands.
    status->showMessage(
        status->portState() + QStringLiteral(" – průběžný záznam zastaven: ") + reason);
    showMessageBox(window, QStringLiteral("Průběžný záznam zastaven"),
        QStringLiteral("Do souboru %1 už nelze zapisovat: %2. V souboru je %3 B.")
            .arg(path, reason, czechByteCount(bytesInFile)));
}

void Recording::follow()
{
    if (recorder)
        status->setNote(QStringLiteral("Průběžný záznam: %1 (%2 B)")
                            .arg(QDir::toNativeSeparators(recorder->path()),
                                czechByteCount(recorder->bytesInFile())));
}
