// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Replies.h"

#include "Script.h"
#include "line/SerialLine.h"
#include "receive/Arrivals.h"
#include "text/HexBytes.h"
#include "text/LineSyntax.h"

#include <QTimer>

namespace {

// \w and \b know Czech letters.
constexpr auto patternOptions = QRegularExpression::UseUnicodePropertiesOption;

// A refusal that is not empty means the bytes are not to be used.
struct Bytes {
    QByteArray bytes;
    QString refusal;
};

// Hex text is read by parseHexBytes; other text is encoded in the code page by Scripts::bytesOf,
// which fills the refusal itself.
Bytes bytesOf(const QString &text, bool hex, CodePage page)
{
    if (hex) {
        const HexBytes parsed = parseHexBytes(text);
        return {parsed.bytes, parsed.refusal};
    }
    Bytes made;
    made.bytes = Scripts::bytesOf(text, page, made.refusal);
    return made;
}

} // namespace

Replies::Replies(SerialLine &line, Arrivals &arrivals, QObject *parent)
    : QObject(parent)
    , line(line)
    , arrivals(arrivals)
{
    // Each arrival makes every rule look at what it has not yet seen.
    connect(&arrivals, &Arrivals::arrived, this, &Replies::heard);
    // Firing times are read from this clock, for the limit of firings per second.
    clock.start();
}

// Gives an empty string when the rule can be used. The trigger is checked first, then the answer
// and then the delay, so only the first problem found is reported.
QString Replies::refusalOf(const ReplyRule &rule, CodePage page)
{
    if (rule.when == ReplyRule::When::Pattern) {
        const QRegularExpression pattern(rule.trigger, patternOptions);
        if (rule.trigger.isEmpty())
            return QStringLiteral("prázdný spouštěč");
        if (!pattern.isValid())
            return QStringLiteral("neplatný regulární výraz (chyba u znaku %1)")
                .arg(pattern.patternErrorOffset() + 1);
        // A pattern that matches an empty string is refused.
        if (pattern.match(QString()).hasMatch())
            return QStringLiteral("regulární výraz odpovídá i prázdnému textu");
    } else {
        const Bytes trigger = bytesOf(rule.trigger, rule.when == ReplyRule::When::Hex, page);
        if (!trigger.refusal.isEmpty())
            return QStringLiteral("spouštěč: ") + trigger.refusal;
        if (trigger.bytes.isEmpty())
            return QStringLiteral("prázdný spouštěč");
    }
    const Bytes answer = bytesOf(rule.answer, rule.reply == ReplyRule::Reply::Hex, page);
    if (!answer.refusal.isEmpty())
        return QStringLiteral("odpověď: ") + answer.refusal;
    if (rule.delayMs < 0)
        return QStringLiteral("záporná prodleva");
    return {};
}

// Rules that are refused are kept, but marked unusable, so each index still points at the same
// rule in the list given. switchedOff reports rules by that index.
void Replies::setRules(const QList<ReplyRule> &rules, CodePage codePage)
{
    page = codePage;
    active.clear();
    for (const ReplyRule &rule : rules) {
        Active made;
        made.rule = rule;
        // Both marks start at the current total, so bytes that arrived earlier never fire the
        // rule.
        made.lookedTo = made.searchedTo = arrivals.total(); // only what arrives from now on
        made.usable = refusalOf(rule, page).isEmpty();
        if (made.usable) {
            if (rule.when == ReplyRule::When::Pattern)
                made.pattern
                    = LineSyntax::withBudget(QRegularExpression(rule.trigger, patternOptions));
            else
                made.trigger = bytesOf(rule.trigger, rule.when == ReplyRule::When::Hex, page).bytes;
            made.answer = bytesOf(rule.answer, rule.reply == ReplyRule::Reply::Hex, page).bytes;
        }
        active.append(made);
    }
}

// Each rule is given back with enabled as switchOff left it.
QList<ReplyRule> Replies::rules() const
{
    QList<ReplyRule> kept;
    for (const Active &each : active)
        kept.append(each.rule);
    return kept;
}

void Replies::heard()
{
    for (int i = 0; i < active.size(); ++i)
        look(i);
}

// Every match in what the rule has not looked at fires it, each after the
// last; a text or hex trigger may begin in what came before.
void Replies::look(int index)
{
    // Each pass fires the rule once. The loop ends when no new match ends past from, or when the
    // rule has been switched off.
    while (active[index].usable && active[index].rule.enabled) {
        Active &rule = active[index];
        const qint64 from = std::max(rule.lookedTo, arrivals.reachStart());
        qint64 end = -1;
        if (rule.rule.when == ReplyRule::When::Pattern) {
            end = patternEnd(index, from);
        } else {
            // Only what came since the last look, and the start of a trigger
            // just before it.
            const qint64 unseen = std::max(from, rule.searchedTo - rule.trigger.size() + 1);
            const qsizetype found = arrivals.bytesFrom(unseen).indexOf(rule.trigger);
            if (found >= 0)
                end = unseen + found + rule.trigger.size();
            else
                rule.searchedTo = arrivals.total();
        }
        // Covers both no match (-1) and a match that ends where the search started.
        if (end <= from)
            return;
        rule.lookedTo = end;
        fire(index);
    }
}

// Among all that arrived, the end of the first match from `from` on; -1
// for none.
qint64 Replies::patternEnd(int index, qint64 from)
{
    Active &rule = active[index];
    // The search goes on from the settled point of the last look. That point is stored so that the
    // next call goes on from it in turn.
    const Scripts::PatternLook look = Scripts::lookFor(
        rule.pattern, arrivals.textFrom(page, from), std::max(rule.searchedTo, from));
    if (look.tooCostly) {
        switchOff(index, Off::TooCostly);
        return -1;
    }
    rule.searchedTo = look.settled;
    return look.end;
}

void Replies::switchOff(int index, Off why)
{
    active[index].rule.enabled = false;
    emit switchedOff(index, why);
}

void Replies::fire(int index)
{
    Active &rule = active[index];
    const qint64 now = clock.elapsed();
    rule.firings.push_back(now);
    // Only firings within the last 1000 ms are kept. For example, a firing at 1500 drops those at
    // 500 and before.
    while (!rule.firings.empty() && rule.firings.front() <= now - 1000)
        rule.firings.pop_front();
    if (rule.firings.size() > mostPerSecond)
        return switchOff(index, Off::TooOften);
    const QByteArray answer = rule.answer;
    if (rule.rule.once)
        switchOff(index, Off::Once);
    // The lambda holds its own copy of the answer, so a delayed send does not depend on the rule
    // still being there.
    const auto send = [this, answer] {
        line.SENDSTRING(answer);
        emit replied(answer);
    };
    // With no delay the answer goes out at once, inside heard. A delayed send is tied to this
    // object as its context, so it is dropped if the object is destroyed first.
    if (rule.rule.delayMs == 0)
        send();
    else
        QTimer::singleShot(rule.rule.delayMs, Qt::PreciseTimer, this, send);
}
