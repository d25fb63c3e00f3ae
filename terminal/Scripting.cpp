// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Scripting.h"

#include "Recording.h"
#include "StatusLine.h"
#include "port/Verdicts.h"
#include "script/ScriptFile.h"
#include "script/ScriptRunner.h"
#include "text/Reasons.h"
#include "widgets/MessageBox.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QDir>
#include <QShortcut>
#include <QWidget>

Scripting::Scripting(SerialLine &line, Arrivals &arrivals, StatusLine *status, Recording *recording,
    std::function<QString()> mode, QWidget *window)
    : QObject(window)
    , line(line)
    , arrivals(arrivals)
    , status(status)
    , recording(recording)
    , mode(std::move(mode))
    , window(window)
    , startItem(new QAction(QStringLiteral("Spustit skript…"), this))
    , stopItem(new QAction(QStringLiteral("Zastavit skript"), this))
    , escape(new QShortcut(QKeySequence(Qt::Key_Escape), window))
{
    connect(startItem, &QAction::triggered, this, &Scripting::choose);
    connect(stopItem, &QAction::triggered, this, &Scripting::stop);
    // The stop item and Escape are on only while a script runs: start turns them on and finished
    // turns them off.
    stopItem->setEnabled(false);
    escape->setEnabled(false);
    connect(escape, &QShortcut::activated, this, &Scripting::stop);
}

QList<QAction *> Scripting::items() const
{
    return {startItem, stopItem};
}

bool Scripting::isRunning() const
{
    // False before the first script, as runner stays null until start.
    return runner && runner->isRunning();
}

void Scripting::choose()
{
    // The dialog opens in the current directory; with an empty path nothing starts.
    const QString path
        = askFileName(window, QStringLiteral("Spustit skript"), QDir::currentPath(), FileUse::Read);
    if (!path.isEmpty())
        start(path);
}

// The script is read whole before anything goes out.
void Scripting::start(const QString &path)
{
    // Reading and parsing both come before stop, so a refused script leaves one under way running.
    const ScriptFile file = ScriptFile::read(path);
    if (!file.refusal.isEmpty()) {
        showMessageBox(window, QStringLiteral("Skript nespuštěn"),
            QStringLiteral("Skript %1 nelze číst: %2.").arg(path, file.refusal));
        return;
    }
    const Script script = Scripts::parse(file.text);
    if (!script.refusal.isEmpty()) {
        // The refusal names the line on which parsing stopped.
        showMessageBox(window, QStringLiteral("Skript odmítnut"),
            QStringLiteral("Skript %1 nelze spustit: řádek %2: %3.")
                .arg(path)
                .arg(script.refusedLine)
                .arg(script.refusal));
        return;
    }
    // A script under way is asked to stop, then its runner is deleted before the new one takes its
    // place.
    stop();
    delete runner;
    runner = new ScriptRunner(line, arrivals, script, this);
    // The pace is the remembered character and line delays, 0 when none is kept.
    runner->setPace(rememberedSettings().value(QStringLiteral("characterDelay"), 0).toInt(),
        rememberedSettings().value(QStringLiteral("lineDelay"), 0).toInt());
    connect(runner, &ScriptRunner::stepStarted, this, &Scripting::stepStarted);
    connect(runner, &ScriptRunner::outputLineSet, this, &Scripting::outputLineSet);
    connect(runner, &ScriptRunner::marked, this,
        [this](const QString &text) { note(QStringLiteral("značka: ") + text); });
    connect(runner, &ScriptRunner::sent, this, &Scripting::sent);
    connect(runner, &ScriptRunner::finished, this, &Scripting::finished);
    // The file is noted before the first step, so the recording shows which script ran.
    note(QStringLiteral("skript %1").arg(QDir::toNativeSeparators(path)));
    stopItem->setEnabled(true);
    escape->setEnabled(true);
    // The message id is kept, so follow updates this very message and finished clears it.
    message = status->showMessage(mode() + QStringLiteral(" : SKRIPT"));
    // The runner starts only once every signal is connected, so nothing from the first step is
    // missed.
    runner->start();
}

void Scripting::stepStarted(int number, const QString &source)
{
    // Each step is noted with its line number and source text.
    note(QStringLiteral("skript, řádek %1: %2").arg(number).arg(source));
    // The step has not begun its wait yet: the status line says it once it
    // has, after this step's own calls.
    QMetaObject::invokeMethod(this, &Scripting::follow, Qt::QueuedConnection);
}

QString Scripting::progress() const
{
    const QString waiting = runner->waitingFor();
    return mode() + QStringLiteral(" : SKRIPT – řádek %1").arg(runner->line())
        + (waiting.isEmpty() ? QString() : QStringLiteral(" – ") + waiting);
}

void Scripting::follow()
{
    // Only while a script runs, so the ending that finished shows is not overwritten.
    if (isRunning())
        status->updateMessage(message, progress());
}

void Scripting::stop()
{
    // With no script running this does nothing; how a stopped script ended comes through finished.
    if (isRunning())
        runner->stop();
}

// How it ended stays in the status line, but for a script that simply
// ran to its end.
void Scripting::finished()
{
    stopItem->setEnabled(false);
    escape->setEnabled(false);
    // The line number is read once and used in every ending.
    const int lineNumber = runner->line();
    QString ending;
    switch (runner->ending()) {
    case ScriptRunner::Ending::Done:
        note(QStringLiteral("skript doběhl"));
        // A script that ran to its end is noted and its message cleared, and nothing further is
        // shown.
        return status->clearMessage(message);
    case ScriptRunner::Ending::Exit:
        ending = QStringLiteral(" : SKRIPT SKONČIL kódem %1 na řádku %2")
                     .arg(runner->exitCode())
                     .arg(lineNumber);
        break;
    case ScriptRunner::Ending::TimedOut:
    case ScriptRunner::Ending::TooCostly:
        ending = QStringLiteral(" : SKRIPT SELHAL na řádku %1 – %2")
                     .arg(lineNumber)
                     .arg(runner->failure());
        break;
    case ScriptRunner::Ending::Stopped:
        // notSentIfAny adds the text for what the stop kept from going out.
        ending = QStringLiteral(" : SKRIPT ZASTAVEN na řádku %1").arg(lineNumber)
            + Verdicts::notSentIfAny(runner->notSentByStop());
        break;
    }
    // The other endings show as a new message that stays in the status line.
    status->showMessage(mode() + ending);
}

void Scripting::note(const QString &text)
{
    // Every note goes to the recording, which drops it while no recording runs.
    recording->note(text);
}
