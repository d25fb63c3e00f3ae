// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceivedDocument.h"

ReceivedDocument::ReceivedDocument(QObject *parent)
    : QObject(parent)
{
}

void ReceivedDocument::setLayout(Layout *laidOutBy)
{
    layout = laidOutBy;
    if (layout)
        layOutAgain();
}

void ReceivedDocument::layOutAgain()
{
    reading.clear();
    if (layout)
        layout->startLayout(true);
    readForLayout();
}

void ReceivedDocument::append(const QByteArray &bytes, qint64 arrivedAt)
{
    if (bytes.isEmpty())
        return;
    const qsizetype from = received.size();
    received.append(bytes, arrivedAt);
    if (layout)
        layout->startLayout(false);
    readForLayout();
    tellOverflowFailure();
    emit appended(from, arrivedAt);
}

// Units that are complete now go to the layout; with none, they are still
// read, for the marks that positions are found by.
void ReceivedDocument::readForLayout()
{
    if (!layout) {
        reading.grow([](const unsigned char *, qsizetype, qsizetype) {}, [](const ShownUnit &) {});
        return;
    }
    reading.grow([this](const unsigned char *data, qsizetype from,
                     qsizetype count) { layout->layRun(data, from, count); },
        [this](const ShownUnit &unit) { layout->layUnit(unit); });
}

void ReceivedDocument::clear()
{
    received.clear();
    reading.clear();
    if (layout)
        layout->startLayout(true);
    emit cleared();
}

void ReceivedDocument::setReading(Reading how)
{
    const qsizetype oldLength = reading.length();
    reading.setReading(how);
    layOutAgain();
    emit readingChanged(oldLength);
}

// The overflow file failed: the text stays in memory, and the operator
// hears of it once, after the poll that found it.
void ReceivedDocument::tellOverflowFailure()
{
    const QString reason = received.takeOverflowFailure();
    if (!reason.isEmpty())
        QMetaObject::invokeMethod(
            this, [this, reason] { emit overflowFailed(reason); }, Qt::QueuedConnection);
}
