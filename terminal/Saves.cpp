// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Saves.h"

#include "receive/RecordWriter.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QWidget>

Saves::Saves(const QString &fileName, const ReceivedText &received, QWidget *window)
    : QObject(window)
    , fileName(fileName)
    , received(received)
    , window(window)
{
}

// A save cut short takes back its part record as it goes (with its
// parent); its busy cursor goes now.
Saves::~Saves()
{
    // A writer still set means the override cursor set in start has not been restored.
    if (writer)
        QApplication::restoreOverrideCursor();
}

void Saves::save(const QByteArray &head, qsizetype receivedEnd)
{
    // head and receivedEnd are captured by value, so a save that waits still writes what it held
    // at the click.
    after([this, head, receivedEnd] { start(head, receivedEnd); });
}

void Saves::after(const std::function<void()> &step)
{
    // While a save runs, each step waits in call order.
    if (writer)
        waiting.push_back(step);
    else
        step();
}

void Saves::start(const QByteArray &head, qsizetype receivedEnd)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    writer = new RecordWriter(
        fileName, head, received, receivedEnd,
        [this](const QString &failureMessage) { finished(failureMessage); }, this);
}

void Saves::finished(const QString &failureMessage)
{
    // deleteLater, because finished is called from the writer's own callback.
    writer->deleteLater();
    writer = nullptr;
    QApplication::restoreOverrideCursor();
    // A failure is reported here, after the cursor is back.
    if (!failureMessage.isEmpty())
        showMessageBox(window, QStringLiteral("Záznam neuložen"), failureMessage);
    // A step may start another save; the loop then stops, and that save's finish runs the steps
    // left.
    while (!writer && !waiting.empty()) {
        const std::function<void()> step = std::move(waiting.front());
        waiting.pop_front();
        step();
    }
}
