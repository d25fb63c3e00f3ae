// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Watcher.h"

#include "receive/Arrivals.h"
#include "text/DecodedText.h"

namespace {

// Gives the wording of a "#" entry for an alert. announce calls this only for alert actions, so
// every kind but speech and sound gets the mark's wording.
QString actionEntry(WatchAction::Kind kind, const QString &said)
{
    switch (kind) {
    case WatchAction::Kind::Speech:
        return QStringLiteral("řeč: ") + said;
    case WatchAction::Kind::Sound:
        return QStringLiteral("zvuk: ") + said;
    default:
        return QStringLiteral("značka: ") + said;
    }
}

} // namespace

// Lines come in through heard as they arrive. Queued alerts go to the pacer on arrived, and the
// pacer's announced comes back to announce.
Watcher::Watcher(Arrivals &arrivals, QObject *parent)
    : QObject(parent)
    , arrivals(arrivals)
{
    connect(&arrivals, &Arrivals::heard, this, &Watcher::heard);
    connect(&arrivals, &Arrivals::arrived, this, &Watcher::alertArrived);
    connect(&alertPacer, &AlertPacer::announced, this, &Watcher::announce);
}

// A rule as it was keeps its id; what a rule that is gone held goes nowhere.
void Watcher::setRules(const QList<WatchRule> &rules)
{
    QList<Active> kept;
    for (const WatchRule &rule : rules) {
        // An old rule equal to this one can be taken only once, because taking it sets its id to
        // 0. Ids start at 1, so a second equal rule in the list gets a fresh id.
        const auto same = std::find_if(active.begin(), active.end(),
            [&](const Active &each) { return each.id != 0 && each.rule == rule; });
        Active made{rule, same != active.end() ? std::exchange(same->id, 0) : ++lastId, {}, {}};
        compile(made);
        kept.append(made);
    }
    // Entries that were taken over have id 0 by now, so only the ids of rules that are gone reach
    // forget.
    for (const Active &gone : std::as_const(active))
        alertPacer.forget(gone.id);
    active = kept;
}

QList<WatchRule> Watcher::rules() const
{
    QList<WatchRule> rules;
    for (const Active &each : active)
        rules.append(each.rule);
    return rules;
}

void Watcher::setCodePage(CodePage codePage)
{
    // Every rule is compiled anew. This also clears the reason a rule was switched off for, so a
    // rule the engine gave up on works again.
    page = codePage;
    for (Active &each : active)
        compile(each);
}

QString Watcher::offReason(int rule) const
{
    return active[rule].off;
}

bool Watcher::isOn(quint32 id) const
{
    return std::any_of(active.begin(), active.end(),
        [id](const Active &each) { return each.id == id && each.off.isEmpty(); });
}

void Watcher::compile(Active &rule)
{
    // Cleared first, so the only reason left afterwards is the one patternOf gives, if any.
    rule.off.clear();
    rule.pattern = WatchRules::patternOf(rule.rule, page, rule.off);
}

// The record's offsets count from where it was last let go: base is where
// that was among all that arrived.
void Watcher::heard(const ReceivedText &lines, qsizetype from, qint64 arrivedAt)
{
    // The record holds lines.size() bytes ending at the total, so its offset 0 sits at total minus
    // that size. With 1000 bytes arrived and 300 held, offset 0 is byte 700.
    const qint64 base = arrivals.total() - lines.size();
    lines.forEachLinePiece(from, lines.size(), ReceivedText::LineFeeds::AsTold,
        [&](const ReceivedText::LinePiece &piece) { take(piece, base, arrivedAt); });
}

void Watcher::take(const ReceivedText::LinePiece &piece, qint64 base, qint64 arrivedAt)
{
    if (waitingStart < 0)
        waitingStart = base + piece.offset;
    // Bytes past longestLine are dropped, and the line is still matched when its end comes.
    waiting.append(piece.data, std::min(piece.size, longestLine - waiting.size()));
    if (!piece.ends)
        return;
    matchLine(arrivedAt);
    waiting.clear();
    // This is not reset to -1, so the next line's start is taken from here and not from its first
    // piece.
    waitingStart = base + piece.offset + piece.size + 1; // past its line break
}

// An LF within a line is one that breaks no line: it shows nothing, so it
// is no part of the line's text either.
Watcher::Line Watcher::lineRead() const
{
    DecodedText reading(page);
    reading.read(waiting);
    const DecodedText::Piece piece = reading.from(0);
    Line line;
    line.text.reserve(piece.text.size());
    line.ends.reserve(piece.ends.size());
    for (qsizetype i = 0; i < piece.text.size(); ++i) {
        if (piece.text[i] == u'\n')
            continue;
        line.text += piece.text[i];
        // ends keeps the byte end of each character that is kept, so byte offsets still count a
        // dropped LF. The bytes "a\nb" read as the text "ab", with ends 1 and 3.
        line.ends.push_back(qint32(piece.ends[size_t(i)]));
    }
    return line;
}

void Watcher::matchLine(qint64 arrivedAt)
{
    if (active.isEmpty())
        return;
    const Line line = lineRead();
    QList<WatchMarks::Paint> paints;
    for (int rule = 0; rule < active.size(); ++rule) {
        // A rule that is off is skipped. The rule index is its position, as matched and
        // switchedOff report it.
        if (!active[rule].off.isEmpty())
            continue;
        WatchMatch match{rule, waitingStart, line.text, matchesIn(rule, line.text), arrivedAt};
        if (match.found.isEmpty())
            continue;
        paints.append(paintsOf(active[rule], match, line));
        // A line queues at most one alert per rule, however many alert actions the rule has;
        // announce goes through the actions.
        if (std::any_of(active[rule].rule.actions.begin(), active[rule].rule.actions.end(),
                [](const WatchAction &action) { return action.isAlert(); }))
            alerts.push_back({active[rule].id, line.text, arrivedAt});
        emit matched(match);
    }
    lineMarks.add(waitingStart, paints);
}

// Only a rule that colours what it matched needs more than the first
// match. Matches are looked for one by one, as a match that is not valid is
// the engine giving up, which a global match would take for the end.
QList<std::pair<qsizetype, qsizetype>> Watcher::matchesIn(int rule, const QString &text)
{
    const Active &watching = active[rule];
    const bool colours = std::any_of(watching.rule.actions.begin(), watching.rule.actions.end(),
        [](const WatchAction &action) { return action.kind == WatchAction::Kind::Colour; });
    QList<std::pair<qsizetype, qsizetype>> found;
    // The bound lets from equal the size, so an empty match at the very end of the text is found
    // too.
    for (qsizetype from = 0; from <= text.size() && found.size() < (colours ? mostMatches : 1);) {
        const QRegularExpressionMatch match = watching.pattern.match(text, from);
        if (!match.isValid()) {
            // The rule stays off until it is compiled again.
            active[rule].off = QStringLiteral("vzor je pro tento text příliš náročný");
            emit switchedOff(rule, active[rule].off);
            return {};
        }
        if (!match.hasMatch())
            break;
        found.append({match.capturedStart(), match.capturedEnd()});
        // An empty match moves on by one character. "x*" in "ab" matches empty at 0, 1 and 2, then
        // from becomes 3 and the loop ends.
        from = std::max(match.capturedEnd(), match.capturedStart() + 1);
    }
    return found;
}

QList<WatchMarks::Paint> Watcher::paintsOf(
    const Active &rule, const WatchMatch &match, const Line &line) const
{
    using Kind = WatchAction::Kind;
    // Turns a character index into a byte offset from the line's start. Character 0 is byte 0, and
    // any other starts where the one before it ends.
    const auto byteAt = [&line](qsizetype character) {
        return character > 0 ? line.ends[size_t(character - 1)] : 0;
    };
    QList<WatchMarks::Paint> paints;
    for (const WatchAction &action : rule.rule.actions) {
        if (action.kind == Kind::Colour) {
            // Empty matches are counted in found but give no paint.
            for (const auto &[from, to] : match.found)
                if (to > from)
                    paints.append({rule.id, action.kind, byteAt(from), byteAt(to), action.colour});
        } else if (action.kind == Kind::LineColour || action.kind == Kind::Hide
            || action.kind == Kind::Mark) {
            // Whole-line actions carry no span, and speech and sound give no paint at all.
            paints.append({rule.id, action.kind, 0, 0, action.colour});
        }
    }
    return paints;
}

// The piece that brought the lines has reached the recording by now.
void Watcher::alertArrived()
{
    // The queue is emptied before it is handed on, so each alert goes to the pacer once.
    for (const Alert &alert : std::exchange(alerts, {}))
        alertPacer.matched(alert.rule, alert.text, alert.at);
}

void Watcher::announce(quint32 rule, const QString &line, qint64 count, qint64 at)
{
    const auto announcing = std::find_if(
        active.begin(), active.end(), [rule](const Active &each) { return each.id == rule; });
    // The rule may have been removed while its alert was paced; if so, nothing is said.
    if (announcing == active.end())
        return;
    for (const WatchAction &action : announcing->rule.actions) {
        if (!action.isAlert())
            continue;
        const QString own = WatchRules::textOf(action);
        // The action's own text, or else the matched line, goes through counted with the pacer's
        // count.
        const QString said = AlertPacer::counted(own.isEmpty() ? line : own, count);
        if (action.kind == WatchAction::Kind::Speech)
            emit spoken(said);
        else if (action.kind == WatchAction::Kind::Sound)
            emit sounded();
        // Every alert action, a mark included, leaves a note at the time the pacer gives.
        emit noted(actionEntry(action.kind, said), at);
    }
}
