// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Appending a time-stamped record of both boxes to DATA.TXT in the current
// directory. The file is append-only and never held open between saves; a
// record is written whole or not at all (RecordWriter), while the window
// goes on.
#include "Terminal.h"

#include "MessageBox.h"
#include "SendBox.h"
#include "receive/ReceiveView.h"
#include "receive/RecordWriter.h"
#include "serial/CodePage.h"

#include <QApplication>

// The record holds both boxes as they are at the click; it is written once
// the saves and clears before it are done.
void Terminal::Command10_Click()
{
    const QByteArray head = RecordWriter::head(
        timeOfDay(), CodePages::encode(Text5->reading().codePage, Text4->wholeText()));
    const qsizetype receivedEnd = Text5->received().size();
    afterSaves([this, head, receivedEnd] { startSave(head, receivedEnd); });
}

void Terminal::afterSaves(const std::function<void()> &step)
{
    if (recordWriter)
        waitingForSave.push_back(step);
    else
        step();
}

// The operator sees a save under way by the busy cursor.
void Terminal::startSave(const QByteArray &head, qsizetype receivedEnd)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    recordWriter = new RecordWriter(
        QStringLiteral("DATA.TXT"), head, Text5->received(), receivedEnd,
        [this](const QString &failureMessage) { saveFinished(failureMessage); }, this);
}

void Terminal::saveFinished(const QString &failureMessage)
{
    recordWriter->deleteLater();
    recordWriter = nullptr;
    QApplication::restoreOverrideCursor();
    if (!failureMessage.isEmpty())
        showMessageBox(this, QStringLiteral("Záznam neuložen"), failureMessage);
    while (!recordWriter && !waitingForSave.empty()) {
        const std::function<void()> step = std::move(waitingForSave.front());
        waitingForSave.pop_front();
        step();
    }
}
