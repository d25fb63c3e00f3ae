// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ScriptRunner.h"

#include "line/SerialLine.h"
#include "port/Outgoing.h"
#include "receive/Arrivals.h"
#include "text/LineSyntax.h"

#include <algorithm>

namespace {

// A loop of steps that never wait lets the event loop in this often, so
// that it can still be stopped.
constexpr int stepsBetweenEvents = 1000;

// Whole seconds are shown as seconds and anything else as milliseconds: 2000 gives "2 s", 1500
// gives "1500 ms".
QString seconds(int ms)
{
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

} // namespace

ScriptRunner::ScriptRunner(SerialLine &line, Arrivals &arrivals, Script script, QObject *parent)
    : QObject(parent)
    , serial(line)
    , arrivals(arrivals)
    , script(std::move(script))
    , paced(new Outgoing(line, this))
{
    // A paced send waits twice: first for the pacer to finish, then on the timer for the pace
    // still due after the last byte; that timer's timeout resumes the steps in timeUp.
    connect(paced, &Outgoing::finished, this, [this] { waitFor(int(paced->paceLeft())); });
    // Every arrival may complete a waiting expect.
    connect(&arrivals, &Arrivals::arrived, this, &ScriptRunner::heard);
    // One timer serves the lengths of Wait and Break, an expect's timeout and a paced send's last
    // pause; at most one of them is waiting at a time.
    stepTimer.setSingleShot(true);
    stepTimer.setTimerType(Qt::PreciseTimer);
    connect(&stepTimer, &QTimer::timeout, this, &ScriptRunner::timeUp);
}

void ScriptRunner::setPace(int afterCharacterMs, int afterLineMs)
{
    // Used by each send whose script set no pace.
    hostPace = {afterCharacterMs, afterLineMs};
}

void ScriptRunner::start()
{
    running = true;
    // Expects look only at bytes that arrive after the start.
    lookFrom = arrivals.total();
    runSteps();
}

void ScriptRunner::stop()
{
    if (!running)
        return;
    // A break held by a waiting Break step is lifted, so the line is not left in break.
    if (current >= 0 && current < script.steps.size()
        && script.steps[current].kind == ScriptStep::Kind::Break && waiting)
        serial.setBreak(false);
    finish(Ending::Stopped);
}

int ScriptRunner::line() const
{
    // 0 before the first step and after the last.
    return current >= 0 && current < script.steps.size() ? script.steps[current].line : 0;
}

QString ScriptRunner::waitingFor() const
{
    // Empty unless a step is waiting; Label, Goto, Dtr, Rts, Mark and Exit never wait.
    if (!waiting || current < 0)
        return {};
    const ScriptStep &step = script.steps[current];
    switch (step.kind) {
    case ScriptStep::Kind::Expect:
        return QStringLiteral("čeká na %1 (nejvýš %2)").arg(awaited(), timeout());
    case ScriptStep::Kind::Wait:
        return QStringLiteral("čeká %1").arg(seconds(step.ms));
    case ScriptStep::Kind::Break:
        return QStringLiteral("BREAK %1 ms").arg(step.ms);
    case ScriptStep::Kind::Send:
        return QStringLiteral("odesílá, zbývá %1 B").arg(remaining());
    default:
        return {};
    }
}

QString ScriptRunner::awaited() const
{
    if (current < 0 || current >= script.steps.size()
        || script.steps[current].kind != ScriptStep::Kind::Expect)
        return {};
    const ScriptStep &step = script.steps[current];
    // An empty pattern marks a text expect.
    return step.pattern.pattern().isEmpty() ? QStringLiteral("„%1“").arg(step.text)
                                            : QStringLiteral("/%1/").arg(step.pattern.pattern());
}

QString ScriptRunner::timeout() const
{
    return current >= 0 && current < script.steps.size() ? seconds(script.steps[current].ms)
                                                         : QString();
}

QString ScriptRunner::failure() const
{
    // finish keeps current, so awaited and timeout still describe the expect that ended the run.
    switch (endedAs) {
    case Ending::TimedOut:
        return QStringLiteral("%1 nepřišlo do %2").arg(awaited(), timeout());
    case Ending::TooCostly:
        return QStringLiteral("%1: vzor je pro tento text příliš náročný").arg(awaited());
    default:
        return {};
    }
}

void ScriptRunner::heard()
{
    // Looked at only while an expect waits; other arrivals are left for the next expect.
    if (running && waiting && script.steps[current].kind == ScriptStep::Kind::Expect)
        settleExpect(lookForExpected());
}

void ScriptRunner::settleExpect(Look look)
{
    // Nothing found yet: keep waiting for more bytes or the timeout.
    if (look == Look::NotYet)
        return;
    stepTimer.stop();
    waiting = false;
    if (look == Look::TooCostly)
        return finish(Ending::TooCostly);
    runSteps();
}

void ScriptRunner::runSteps()
{
    // Runs until a step waits or the script ends. After 1000 steps in one go it yields to the
    // event loop through a zero timer and then carries on, so a loop of "label a" and "goto a" can
    // still be stopped.
    for (int carried = 0; running && !waiting; ++carried) {
        if (next >= script.steps.size())
            return finish(Ending::Done);
        if (carried == stepsBetweenEvents) {
            QTimer::singleShot(0, this, &ScriptRunner::runSteps);
            return;
        }
        // next moves on before the step runs, so a Goto or an expect's timeout can set it instead.
        current = next++;
        const ScriptStep &step = script.steps[current];
        emit stepStarted(step.line, step.source);
        if (!running) // the host stopped it on hearing of the step
            return;
        // carryOut returns false when the step waits for the timer, the pacer or arrivals.
        waiting = !carryOut(step);
    }
}

bool ScriptRunner::carryOut(const ScriptStep &step)
{
    using Kind = ScriptStep::Kind;
    switch (step.kind) {
    case Kind::Send: {
        // The step's own pace, taken from a pace line before it, wins over the host's.
        const std::pair<int, int> pace = step.pace.value_or(hostPace);
        // An empty send is done at once, and nothing is reported as sent.
        if (step.bytes.isEmpty())
            return true;
        // A secret is reported as the placeholder, so a recording of what was sent shows only
        // that.
        emit sent(step.secret ? QByteArray(Scripts::hiddenSecret) : step.bytes);
        // Any pause, after a character or after a line, sends through the pacer, and the step
        // waits for it.
        if (pace.first > 0 || pace.second > 0) {
            sendPaced(step.bytes, pace);
            return false;
        }
        serial.SENDSTRING(step.bytes);
        return true;
    }
    case Kind::Expect: {
        // Only a pattern gets a compiled copy bounded by the engine's budget; a text expect is
        // searched for directly.
        expected = step.pattern.pattern().isEmpty() ? QRegularExpression()
                                                    : LineSyntax::withBudget(step.pattern);
        // A new expect begins its pattern search where the last match ended.
        settled = lookFrom;
        const Look look = lookForExpected();
        // finish clears running, so returning true then ends the loop in runSteps.
        if (look == Look::TooCostly)
            finish(Ending::TooCostly);
        // Found at once: no timer is started and the next step follows.
        if (look != Look::NotYet)
            return true;
        waitFor(step.ms);
        return false;
    }
    case Kind::Label:
        return true;
    case Kind::Goto:
        // runSteps continues at the label step.
        next = step.gotoStep;
        return true;
    case Kind::Wait:
        waitFor(step.ms);
        return false;
    case Kind::Dtr:
    case Kind::Rts:
        if (step.kind == Kind::Dtr)
            serial.DTR(step.on ? 1 : 0);
        else
            serial.RTS(step.on ? 1 : 0);
        emit outputLineSet(step.kind == Kind::Dtr, step.on);
        return true;
    case Kind::Break:
        // Held until the timer ends it in timeUp, or until stop lifts it.
        serial.setBreak(true);
        waitFor(step.ms);
        return false;
    case Kind::Mark:
        emit marked(step.text);
        return true;
    case Kind::Exit:
        // finish clears running, so the loop ends after this step.
        code = step.exitCode;
        finish(Ending::Exit);
        return true;
    }
    return true;
}

void ScriptRunner::waitFor(int ms)
{
    stepTimer.start(ms);
}

void ScriptRunner::timeUp()
{
    // A timeout that fires after the run ended or after the wait was settled does nothing.
    if (!running || !waiting)
        return;
    const ScriptStep &step = script.steps[current];
    if (step.kind == ScriptStep::Kind::Break)
        serial.setBreak(false);
    if (step.kind == ScriptStep::Kind::Expect) {
        // Without an else label, a timed-out expect ends the script.
        if (step.gotoStep < 0)
            return finish(Ending::TimedOut);
        next = step.gotoStep;
    }
    waiting = false;
    runSteps();
}

// A match takes what arrived up to its end, so the next expect looks only
// at what came after it; it looks back over the arrivals' reach at most.
ScriptRunner::Look ScriptRunner::lookForExpected()
{
    const ScriptStep &step = script.steps[current];
    // Arrivals from lookFrom on, decoded in the expect's page; ends gives each character's byte
    // end.
    const DecodedText::Piece text = arrivals.textFrom(step.codePage, lookFrom);
    qint64 end = -1;
    if (step.pattern.pattern().isEmpty()) {
        // The text is searched from the start of the piece on every look.
        const qsizetype found = text.text.indexOf(step.text);
        if (found >= 0) // an expect's text is never empty
            end = text.ends[size_t(found + step.text.size() - 1)];
    } else {
        // A pattern starts at settled, so bytes already ruled out are not tried again.
        const Scripts::PatternLook look = Scripts::lookFor(expected, text, settled);
        if (look.tooCostly)
            return Look::TooCostly;
        settled = look.settled;
        end = look.end;
    }
    if (end < 0)
        return Look::NotYet;
    // Both move to the match's end, so the next expect sees only bytes after it: a match ending at
    // byte 57 makes the next look start at 57.
    lookFrom = settled = end;
    return Look::Found;
}

// The window's pacer hands the bytes over; the next step comes once the
// pace after the last one is over too.
void ScriptRunner::sendPaced(const QByteArray &bytes, std::pair<int, int> pace)
{
    // The pace is set before the bytes are handed over.
    paced->setPace(pace.first, pace.second);
    paced->sendBytes(bytes);
}

qint64 ScriptRunner::remaining() const
{
    // What the pacer still holds, shown while a send waits.
    return paced->remaining();
}

void ScriptRunner::finish(Ending ending)
{
    // Only the first ending counts; later calls do nothing.
    if (!running)
        return;
    running = false;
    waiting = false;
    endedAs = ending;
    // Stopping the timer keeps a pending Wait or timeout from resuming the steps.
    stepTimer.stop();
    // Keeps what the pacer's stop returns as notSent.
    notSent = paced->stop();
    emit finished(ending);
}
