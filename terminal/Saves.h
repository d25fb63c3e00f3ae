// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Records of both boxes appended to the log file, one after another, while
// the window goes on (RecordWriter); the operator sees a save under way by
// the busy cursor and hears of a failed one in a message box. What must
// not overtake a save (another save, a clear of the receive box, the end
// of the program) waits for it, in order.
#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

class ReceivedText;
class RecordWriter;
class QWidget;

class Saves : public QObject {
    Q_OBJECT

public:
    Saves(const QString &fileName, const ReceivedText &received, QWidget *window);
    ~Saves() override;

    // A record with that head and the received bytes up to that end, once
    // the saves before it are done.
    void save(const QByteArray &head, qsizetype receivedEnd);
    // Runs the step now, or once the saves under way are done.
    void after(const std::function<void()> &step);
    bool busy() const { return writer != nullptr; }

private:
    void start(const QByteArray &head, qsizetype receivedEnd);
    void finished(const QString &failureMessage);

    QString fileName;
    const ReceivedText &received;
    QWidget *window;
    RecordWriter *writer = nullptr;
    std::deque<std::function<void()>> waiting;
};
