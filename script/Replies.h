// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reply rules: when a text, a regular expression or hex bytes arrive, a
// reply (text or hex) goes out, after an optional delay, once or every
// time.
//
// The rules hear bytes from the arrivals as the line reads them, so a reply
// does not wait for the window's poll; with no delay it goes out before
// the line's read returns. Each rule looks at what arrived since it last
// fired, over the arrivals' reach back, so the bytes that fired it do not
// fire it again. A texts' escapes are those of a script's quoted text (\r \n \t
// \\ \" \xHH) and it is encoded in the code page the rules are set in; a
// pattern reads the bytes in that code page, and is matched as a script's
// expect is: within the engine's budget and only from where a match can
// still begin. A rule that fires more than 10 times within a second is
// switched off, as a reply that calls itself forth would otherwise flood
// the line, and so is a rule whose pattern the engine gives up on.
#pragma once

#include "text/CodePage.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRegularExpression>

#include <deque>

class Arrivals;
class SerialLine;

struct ReplyRule {
    enum class When { Text, Pattern, Hex };
    enum class Reply { Text, Hex };

    When when = When::Text;
    QString trigger; // as the operator wrote it
    Reply reply = Reply::Text;
    QString answer; // as the operator wrote it
    int delayMs = 0;
    bool once = false;
    bool enabled = true;

    bool operator==(const ReplyRule &) const = default;
};

class Replies : public QObject {
    Q_OBJECT

public:
    static constexpr int mostPerSecond = 10;
    // Why a rule went off by itself.
    enum class Off { Once, TooOften, TooCostly };
    Q_ENUM(Off)

    Replies(SerialLine &line, Arrivals &arrivals, QObject *parent = nullptr);

    // Why the rule cannot work, in Czech; empty when it can.
    static QString refusalOf(const ReplyRule &rule, CodePage page);
    // The rules from now on; those that cannot work stay unused.
    void setRules(const QList<ReplyRule> &rules, CodePage page);
    QList<ReplyRule> rules() const;

signals:
    void replied(const QByteArray &bytes);
    // The rule fired once and is done, fired too often, or the engine gave
    // up on its pattern: it is now off.
    void switchedOff(int rule, Replies::Off why);

private:
    struct Active {
        ReplyRule rule;
        QByteArray trigger; // Text and Hex
        QRegularExpression pattern;
        QByteArray answer;
        qint64 lookedTo = 0; // in all that arrived, where it looks on from
        // Where a text or hex trigger was last looked for up to; where a
        // pattern can still begin to match.
        qint64 searchedTo = 0;
        std::deque<qint64> firings; // ms on the clock, within the last second
        bool usable = false;
    };
    void heard();
    void look(int index);
    qint64 patternEnd(int index, qint64 from);
    void switchOff(int index, Off why);
    void fire(int index);

    SerialLine &line;
    Arrivals &arrivals;
    CodePage page = CodePage::Windows1250;
    QList<Active> active;
    QElapsedTimer clock;
};
