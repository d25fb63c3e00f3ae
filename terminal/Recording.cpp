// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A recording of what goes on at the port into a file of the operator's
// choice (Recorder): "Průběžný záznam…" in the status line's and the
// receive box's menus starts it and stops it, and so may the command line.
// While it runs, the status line's tooltip names the file and its size. If
// the file cannot be written, the recording stops and the status line and a
// message box say why; the box and the port go on as before.
#include "Terminal.h"

#include "MessageBox.h"
#include "StatusLine.h"
#include "receive/Recorder.h"
#include "serial/Reasons.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

void Terminal::setUpRecording()
{
    recordingChoice = new QAction(QStringLiteral("Průběžný záznam…"), this);
    recordingChoice->setCheckable(true);
    connect(recordingChoice, &QAction::triggered, this, &Terminal::chooseRecording);
    connect(Text2, &StatusLine::said, this, [this](const QString &status) {
        if (recorder)
            recorder->statusChanged(status, QDateTime::currentMSecsSinceEpoch());
    });
}

// The dialog offers a new file in the working folder, named by the time.
void Terminal::chooseRecording(bool start)
{
    if (!start)
        return stopRecording();
    const QString suggested = QDir::current().absoluteFilePath(
        QDateTime::currentDateTime().toString(QStringLiteral("'zaznam-'yyyy-MM-dd-HHmmss'.txt'")));
    const QString path = askFileName(
        this, QStringLiteral("Průběžný záznam do souboru"), suggested, FileUse::Append);
    if (path.isEmpty())
        recordingChoice->setChecked(false);
    else
        startRecording(path);
}

// The recording starts with the status line as it is.
void Terminal::startRecording(const QString &path)
{
    stopRecording();
    auto *started = new Recorder(QFileInfo(path).absoluteFilePath(), this);
    if (!started->openFailure().isEmpty()) {
        showMessageBox(this, QStringLiteral("Průběžný záznam nezačal"),
            QStringLiteral("Do souboru %1 nelze zapisovat: %2.")
                .arg(started->path(), started->openFailure()));
        delete started;
        recordingChoice->setChecked(false);
        return;
    }
    recorder = started;
    connect(recorder, &Recorder::failed, this, &Terminal::recordingFailed);
    recordingChoice->setChecked(true);
    if (!Text2->text().isEmpty())
        recorder->statusChanged(Text2->text(), QDateTime::currentMSecsSinceEpoch());
    noteRecording();
}

void Terminal::stopRecording()
{
    delete std::exchange(recorder, nullptr);
    recordingChoice->setChecked(false);
    Text2->setNote(QString());
}

void Terminal::recordingFailed(const QString &reason, qint64 bytesInFile)
{
    const QString path = recorder->path();
    stopRecording();
    Text2->showMessage(
        Text2->portState() + QStringLiteral(" – průběžný záznam zastaven: ") + reason);
    showMessageBox(this, QStringLiteral("Průběžný záznam zastaven"),
        QStringLiteral("Do souboru %1 už nelze zapisovat: %2. V souboru je %3 B.")
            .arg(path, reason, czechByteCount(bytesInFile)));
}

// On every tick while a recording runs.
void Terminal::noteRecording()
{
    if (recorder)
        Text2->setNote(QStringLiteral("Průběžný záznam: %1 (%2 B)")
                           .arg(QDir::toNativeSeparators(recorder->path()),
                               czechByteCount(recorder->bytesInFile())));
}
