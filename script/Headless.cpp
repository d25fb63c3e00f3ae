// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Headless.h"

#include "Script.h"
#include "ScriptFile.h"
#include "ScriptRunner.h"
#include "line/SerialLine.h"
#include "port/PortControl.h"
#include "receive/Arrivals.h"
#include "receive/Recorder.h"
#include "text/Reasons.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

constexpr int followMs = 20;

void sayError(const QString &text)
{
    std::fputs(QStringLiteral("comterm: %1\n").arg(text).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Standard output takes the bytes as they are; a reader that went away
// costs them, not the run.
void writeOut(const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t now
            = ::write(STDOUT_FILENO, bytes.constData() + written, size_t(bytes.size() - written));
        if (now < 0 && errno == EINTR)
            continue;
        if (now <= 0)
            return;
        written += now;
    }
#else
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
#endif
}

#ifdef Q_OS_UNIX
// A signal handler may only write: the signal's number goes through this
// pair to the event loop.
int signalPipe[2] = {-1, -1};

void noteSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
#endif

QString endedBySignal(int number)
{
#ifdef Q_OS_UNIX
    if (number == SIGTERM)
        return QStringLiteral("ukončeno signálem SIGTERM na řádku %1");
    if (number == SIGHUP)
        return QStringLiteral("ukončeno signálem SIGHUP na řádku %1");
#endif
    Q_UNUSED(number);
    return QStringLiteral("přerušeno na řádku %1");
}

class Run : public QObject {
public:
    Run(SerialLine &line, const Script &script, const QString &mode, Recorder *recorder)
        : line(line)
        , recorder(recorder)
        , runner(line, arrivals, script)
        , port(line, [mode] { return mode; })
    {
        followTimer.setInterval(followMs);
        connect(&followTimer, &QTimer::timeout, this, &Run::follow);
        connect(
            &runner, &ScriptRunner::stepStarted, this, [this](int number, const QString &source) {
                note(QStringLiteral("skript, řádek %1: %2").arg(number).arg(source));
            });
        connect(&runner, &ScriptRunner::marked, this,
            [this](const QString &text) { note(QStringLiteral("značka: %1").arg(text)); });
        connect(&runner, &ScriptRunner::sent, this, [this](const QByteArray &bytes) {
            if (this->recorder)
                this->recorder->sent(bytes, QDateTime::currentMSecsSinceEpoch());
        });
        connect(&runner, &ScriptRunner::finished, this, &Run::scriptEnded);
        if (recorder) {
            connect(recorder, &Recorder::failed, this, &Run::recordingFailed);
            connect(&arrivals, &Arrivals::heard, recorder,
                qOverload<const ReceivedText &, qsizetype, qint64>(&Recorder::received));
        }
    }

    ~Run() override { line.bytesArrived = nullptr; }

    // Opens the port and starts the script once it is open; the exit code
    // when the port does not open at once.
    std::optional<int> start()
    {
        connect(&port, &PortControl::stateChanged, this, &Run::noteState);
        connect(&port, &PortControl::opened, this, &Run::begin);
        connect(&port, &PortControl::leaving, this,
            [this](PortControl::Command, qint64 unsent) { leave(unsent); });
        port.open();
        if (port.isOpen() || port.isConnecting())
            return std::nullopt;
        return ScriptExit::notOpened;
    }

    // Ctrl+C, or the program told to end: the run ends as at any end.
    void interrupt(int signalNumber)
    {
        if (!ending) {
            sayError(endedBySignal(signalNumber).arg(runner.line()));
            end(ScriptExit::bySignal + signalNumber);
        }
        runner.stop();
    }

    // What was handed to the recording is in its file before the program
    // ends; a recording that fails even then gives the run its code.
    int finishRecording(int code)
    {
        if (!recorder || recordingLost)
            return code;
        const QString failure = recorder->finish();
        if (failure.isEmpty())
            return code;
        sayRecordingFailed(failure, recorder->bytesInFile());
        return ScriptExit::notRecorded;
    }

private:
    // The port's state goes into the record, and what went wrong to
    // standard error too. A port on another machine answers once
    // connected, or refused: the run then ends, as it does at once for a
    // port refused at once.
    void noteState(const QString &state, PortControl::Verdict verdict)
    {
        switch (verdict) {
        case PortControl::Verdict::Opened:
        case PortControl::Verdict::Closed:
            return status(state);
        case PortControl::Verdict::Remarked:
            return say(state);
        case PortControl::Verdict::NotOpened:
            say(state);
            return QCoreApplication::exit(ScriptExit::notOpened);
        case PortControl::Verdict::Lost:
            return lost(state);
        case PortControl::Verdict::Connecting:
        case PortControl::Verdict::Reopened:
            return;
        }
    }

    void begin()
    {
        line.bytesArrived = [this](const QByteArray &bytes) { arrived(bytes); };
        followTimer.start();
        // Once the event loop runs, so that a script that ends at once
        // ends it.
        QTimer::singleShot(0, &runner, &ScriptRunner::start);
    }

    // Standard output takes the bytes first, as they came; then the
    // recording, with a lone LF breaking no line, as the receive box's
    // default is, and the script.
    void arrived(const QByteArray &bytes)
    {
        writeOut(bytes);
        arrivals.take(bytes, QDateTime::currentMSecsSinceEpoch());
    }

    // The line hands out what it received: already written as it came.
    void follow()
    {
        while (line.READBYTE() >= 0) { }
        if (ending)
            waitForOutput();
    }

    void scriptEnded(ScriptRunner::Ending ending)
    {
        switch (ending) {
        case ScriptRunner::Ending::Done:
            return end(ScriptExit::done);
        case ScriptRunner::Ending::Exit:
            return end(runner.exitCode());
        case ScriptRunner::Ending::TimedOut:
        case ScriptRunner::Ending::TooCostly:
            sayError(
                QStringLiteral("skript, řádek %1: %2").arg(runner.line()).arg(runner.failure()));
            return end(ending == ScriptRunner::Ending::TimedOut ? ScriptExit::timedOut
                                                                : ScriptExit::tooCostly);
        case ScriptRunner::Ending::Stopped:
            return; // whoever stopped it has said why
        }
    }

    // Without a record the run is worth no more: it stops, as when the
    // port is lost.
    void recordingFailed(const QString &reason, qint64 bytesInFile)
    {
        sayRecordingFailed(reason, bytesInFile);
        recordingLost = true;
        if (!ending)
            end(ScriptExit::notRecorded);
        exitCode = ScriptExit::notRecorded;
        runner.stop();
    }

    void sayRecordingFailed(const QString &reason, qint64 bytesInFile)
    {
        sayError(QStringLiteral("průběžný záznam zastaven, do souboru %1 už nelze zapisovat: %2; "
                                "v souboru je %3 B")
                     .arg(recorder->path(), reason, czechByteCount(bytesInFile)));
    }

    void lost(const QString &state)
    {
        say(state);
        portGone = true;
        if (!ending)
            end(ScriptExit::portLost);
        runner.stop();
    }

    // The program ends once what was sent has left the port, or nothing
    // has gone for 5 s.
    void end(int code)
    {
        ending = true;
        exitCode = code;
        port.quit();
    }

    void waitForOutput() { port.follow(); }

    // What the line still holds is taken before the port closes.
    void leave(qint64 unsent)
    {
        followTimer.stop();
        while (!portGone && line.READBYTE() >= 0) { }
        line.bytesArrived = nullptr;
        if (!portGone) {
            port.closePort(unsent);
            if (unsent > 0)
                sayError(QStringLiteral("zařízení 5 s nepřijalo žádná data; neodesláno %1 B")
                             .arg(czechByteCount(unsent)));
        }
        QCoreApplication::exit(exitCode);
    }

    void note(const QString &text)
    {
        if (recorder)
            recorder->note(text, QDateTime::currentMSecsSinceEpoch());
    }

    void status(const QString &text)
    {
        if (recorder)
            recorder->statusChanged(text, QDateTime::currentMSecsSinceEpoch());
    }

    void say(const QString &text)
    {
        sayError(text);
        status(text);
    }

    SerialLine &line;
    Recorder *recorder;
    Arrivals arrivals;
    ScriptRunner runner;
    QTimer followTimer;
    PortControl port;
    bool ending = false;
    bool portGone = false;
    bool recordingLost = false;
    int exitCode = 0;
};

// The script whole, or nothing with the reason said.
std::optional<Script> readScript(const QString &path)
{
    const ScriptFile file = ScriptFile::read(path);
    if (!file.refusal.isEmpty()) {
        sayError(QStringLiteral("skript %1 nelze číst: %2").arg(path, file.refusal));
        return std::nullopt;
    }
    Script script = Scripts::parse(file.text);
    if (!script.refusal.isEmpty()) {
        sayError(QStringLiteral("skript %1 odmítnut, řádek %2: %3")
                     .arg(path)
                     .arg(script.refusedLine)
                     .arg(script.refusal));
        return std::nullopt;
    }
    return script;
}

// Ctrl+C, SIGTERM and SIGHUP reach the run on its event loop.
std::unique_ptr<QSocketNotifier> watchSignals(Run &run)
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &run, [&run] {
        char number = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &number, 1);
        run.interrupt(number);
    });
    struct sigaction action = {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
    return notifier;
#else
    Q_UNUSED(run);
    return nullptr;
#endif
}

} // namespace

int runScriptWithoutWindow(
    SerialLine &line, const QString &scriptPath, const QString &mode, const QString &recordPath)
{
    const std::optional<Script> script = readScript(scriptPath);
    if (!script)
        return ScriptExit::refused;
    std::unique_ptr<Recorder> recorder;
    if (!recordPath.isEmpty()) {
        recorder = std::make_unique<Recorder>(QFileInfo(recordPath).absoluteFilePath());
        if (!recorder->openFailure().isEmpty()) {
            sayError(QStringLiteral("do souboru %1 nelze zapisovat: %2")
                         .arg(recordPath, recorder->openFailure()));
            return ScriptExit::notRecorded;
        }
    }
    Run run(line, *script, mode, recorder.get());
    const std::unique_ptr<QSocketNotifier> signalNotifier = watchSignals(run);
    const std::optional<int> failed = run.start();
    return run.finishRecording(failed ? *failed : QCoreApplication::exec());
}
