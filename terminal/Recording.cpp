// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Recording.h"

#include "StatusLine.h"
#include "receive/ReceivedDocument.h"
#include "receive/Recorder.h"
#include "serial/Reasons.h"
#include "widgets/MessageBox.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <limits>

Recording::Recording(StatusLine *status, const ReceivedDocument &received, QWidget *window)
    : QObject(window)
    , status(status)
    , received(received)
    , window(window)
    , item(new QAction(QStringLiteral("Průběžný záznam…"), this))
{
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, &Recording::choose);
    connect(status, &StatusLine::said, this, [this](const QString &said) {
        record([this, said, at = QDateTime::currentMSecsSinceEpoch()] {
            recorder->statusChanged(said, at);
        });
    });
    connect(&received, &ReceivedDocument::appended, this, &Recording::arrived);
}

// The dialog offers a new file in the working folder, named by the time.
void Recording::choose(bool start)
{
    if (!start)
        return stop();
    const QString suggested = QDir::current().absoluteFilePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'zaznam-'yyyy-MM-dd-HHmmss'.txt'")));
    const QString path = askFileName(
        window, QStringLiteral("Průběžný záznam do souboru"), suggested, FileUse::Append);
    if (path.isEmpty())
        item->setChecked(false);
    else
        this->start(path);
}

// The recording starts with the status line as it is.
void Recording::start(const QString &path)
{
    stop();
    auto *started = new Recorder(QFileInfo(path).absoluteFilePath(), this);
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
    item->setChecked(true);
    if (!status->text().isEmpty())
        recorder->statusChanged(status->text(), QDateTime::currentMSecsSinceEpoch());
    follow();
}

// Entries still held go into the file they belong to.
void Recording::stop()
{
    release(std::numeric_limits<qint64>::max());
    delete std::exchange(recorder, nullptr);
    item->setChecked(false);
    status->setNote(QString());
}

// The recording keeps the lines as the receive box reads them.
void Recording::arrived(qsizetype from, qint64 arrivedAt)
{
    if (recorder)
        recorder->received(received.text(), from, arrivedAt);
    takenBytes += received.size() - from;
    release(takenBytes);
}

void Recording::heard(qsizetype count)
{
    heardBytes += count;
}

void Recording::caughtUp()
{
    takenBytes = heardBytes;
    release(takenBytes);
}

void Recording::sent(const QByteArray &bytes)
{
    record([this, bytes, at = QDateTime::currentMSecsSinceEpoch()] { recorder->sent(bytes, at); });
}

void Recording::note(const QString &text)
{
    record([this, text, at = QDateTime::currentMSecsSinceEpoch()] { recorder->note(text, at); });
}

// Once one entry waits, those after it wait behind it.
void Recording::record(std::function<void()> entry)
{
    if (!recorder)
        return;
    if (held.empty() && takenBytes >= heardBytes)
        return entry();
    held.push_back({heardBytes, std::move(entry)});
}

// The entries whose causes the document has taken by now.
void Recording::release(qint64 taken)
{
    while (!held.empty() && held.front().heardBefore <= taken) {
        const std::function<void()> write = std::move(held.front().write);
        held.pop_front();
        write();
    }
}

bool Recording::isBehind() const
{
    return recorder && recorder->isBehind();
}

void Recording::failed(const QString &reason, qint64 bytesInFile)
{
    const QString path = recorder->path();
    stop();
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
