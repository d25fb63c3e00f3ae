// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The watch rules at work on what arrives. Each whole line, as the received
// document reads it (its code page, its rule for a lone LF), is matched
// once, in order, when its line break arrives, against the rules in force
// then: a line that comes in pieces seconds apart is matched once, when its
// end comes. Lines are heard from the arrivals as the serial line reads
// them, not at the window's repaint. The arrivals let their record of lines
// go a block at a time, so the line still waiting for its end is kept here,
// its first longestLine bytes, which are what is matched of a longer one.
//
// What a match does goes out three ways: a matched event for each line and
// rule, with where the pattern matched; the line's marks (WatchMarks) for
// the view; and the rule's alerts (speech, the alert sound, a mark), paced
// (AlertPacer), each with a note for the recording's "#" entries. Alerts
// go out once the piece that brought their line has reached the recording,
// so the entry follows the line that caused it. A pattern the engine gives
// up on switches its rule off with the reason, as the reply rules do.
//
// Rules can change while lines arrive: the next whole line meets the new
// ones. A rule that stays as it was keeps its id, so the marks it made
// still show.
#pragma once

#include "AlertPacer.h"
#include "WatchMarks.h"
#include "WatchRules.h"
#include "receive/ReceivedText.h"

#include <QObject>

#include <vector>

class Arrivals;

struct WatchMatch {
    int rule = 0; // among the rules in force
    qint64 lineStart = 0; // among all bytes that arrived
    QString text; // the line as it reads
    // Where the pattern matched: characters of the text, from and past the
    // end; the first mostMatches of them.
    QList<std::pair<qsizetype, qsizetype>> found;
    qint64 arrivedAt = 0; // when the line's end arrived
};

class Watcher : public QObject {
    Q_OBJECT

public:
    static constexpr qsizetype longestLine = 64 << 10;
    static constexpr int mostMatches = 64;

    explicit Watcher(Arrivals &arrivals, QObject *parent = nullptr);

    void setRules(const QList<WatchRule> &rules);
    QList<WatchRule> rules() const;
    // The code page the received document reads in, for the lines after.
    void setCodePage(CodePage page);

    // Why the rule does nothing, in Czech; empty while it works.
    QString offReason(int rule) const;
    quint32 idOf(int rule) const { return active[rule].id; }
    // Whether the rule with that id is in force and works.
    bool isOn(quint32 id) const;
    const WatchMarks &marks() const { return lineMarks; }
    AlertPacer &pacer() { return alertPacer; }

signals:
    void matched(const WatchMatch &match);
    // The engine gave up on the rule's pattern, or the code page cannot
    // write its text: the rule does nothing from now on.
    void switchedOff(int rule, const QString &reason);
    // A rule's speech, to be said; the alert sound, to be sounded.
    void spoken(const QString &text);
    void sounded();
    // A "#" entry for the recording, at that time.
    void noted(const QString &text, qint64 at);

private:
    struct Active {
        WatchRule rule;
        quint32 id = 0;
        QRegularExpression pattern;
        QString off;
    };
    struct Alert {
        quint32 rule;
        QString text;
        qint64 at;
    };
    // The line that waits for its end, as it reads.
    struct Line {
        QString text;
        std::vector<qint32> ends; // past each character's last byte, from the line's start
    };
    void heard(const ReceivedText &lines, qsizetype from, qint64 arrivedAt);
    void take(const ReceivedText::LinePiece &piece, qint64 base, qint64 arrivedAt);
    Line lineRead() const;
    void matchLine(qint64 arrivedAt);
    QList<std::pair<qsizetype, qsizetype>> matchesIn(int rule, const QString &text);
    QList<WatchMarks::Paint> paintsOf(
        const Active &rule, const WatchMatch &match, const Line &line) const;
    void compile(Active &rule);
    void alertArrived();
    void announce(quint32 rule, const QString &text, qint64 count, qint64 at);

    Arrivals &arrivals;
    CodePage page = CodePage::Windows1250;
    QList<Active> active;
    quint32 lastId = 0;
    QByteArray waiting; // the line that waits for its end, as it came
    qint64 waitingStart = -1; // where it starts; -1 while none has begun
    std::vector<Alert> alerts; // of lines in the piece that is on its way
    WatchMarks lineMarks;
    AlertPacer alertPacer;
};
