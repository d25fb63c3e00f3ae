// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pace of a rule's alerts (speech, the alert sound, a mark in the
// recording): a match after a quiet period goes out at once, and the
// matches within the period after it are counted and go out as one when
// the period is over, whether or not more come, so a flood of ten thousand
// matching lines says "Chyba", then "Chyba ×9 999", not ten thousand
// times. Times are milliseconds since the epoch, those the lines arrived
// at; the timer lets out what is due at the clock's time, and a test calls
// release with a time of its own.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

class AlertPacer : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 periodMs = 2000;

    explicit AlertPacer(QObject *parent = nullptr);

    // The rule matched a line at that time; what it says is the line's
    // text or the rule's own.
    void matched(quint32 rule, const QString &text, qint64 at);
    // Lets out what was held for periods over by now.
    void release(qint64 now);
    // The rule is gone: what it held goes nowhere.
    void forget(quint32 rule);

    // "TEXT ×N" for more than one, the count grouped as Czech writes it.
    static QString counted(const QString &text, qint64 count);

signals:
    // What the rule says, how many matches it stands for, and when.
    void announced(quint32 rule, const QString &text, qint64 count, qint64 at);

private:
    struct Period {
        qint64 end = 0;
        qint64 held = 0; // matches since it began
        QString text; // the latest held match's
    };
    void startTimer();

    QMap<quint32, Period> periods; // by rule, so that those due together go in order
    QTimer timer;
};
