// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures the terminal under a flood: the real window with the real serial
// line on the offscreen platform, fed through a pseudo-terminal by a writer
// thread as fast as the pty takes it, side by side with a bare reader of the
// same workload. See the README's "Benchmark" section.
#include "Fixtures.h"
#include "LogRecord.h"
#include "PtyPair.h"
#include "serial/SerialPortLine.h"
#include "terminal/ReceiveView.h"
#include "terminal/Terminal.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace {

// Times every delivery of Timer1's tick, to report the longest.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (event->type() != QEvent::Timer || receiver->objectName() != u"Timer1")
            return QApplication::notify(receiver, event);
        QElapsedTimer elapsed;
        elapsed.start();
        const bool handled = QApplication::notify(receiver, event);
        longestTickMs = std::max(longestTickMs, elapsed.nsecsElapsed() / 1e6);
        return handled;
    }
    double longestTickMs = 0;
};

TimedApplication *application = nullptr;

// The real serial line, counting the bytes it hands to the window: once the
// last one is handed out, the tick that took it puts it in the box.
class CountingLine : public SerialPortLine {
public:
    qint16 READBYTE() override
    {
        const qint16 code = SerialPortLine::READBYTE();
        if (code >= 0)
            ++handedOut;
        return code;
    }
    qsizetype handedOut = 0;
};

// Fires every millisecond and keeps the largest gap between firings.
class StallProbe {
public:
    StallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longestGapMs = std::max(longestGapMs, sinceLast.nsecsElapsed() / 1e6);
            sinceLast.restart();
        });
        sinceLast.start();
        timer.start();
    }
    // Lets the probe fire once more, so a stall that ended the run counts.
    void settle()
    {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    double longestGapMs = 0;

private:
    QTimer timer;
    QElapsedTimer sinceLast;
};

long residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLong() * sysconf(_SC_PAGESIZE);
}

QByteArray lines(qsizetype size, const char *ending)
{
    QByteArray text;
    text.reserve(size);
    const QByteArray line = QByteArray(78, 'x');
    for (int i = 0; text.size() < size; ++i)
        text += QByteArray::number(i).rightJustified(10, '0') + line.left(78 - 10) + ending;
    text.truncate(size);
    return text;
}

double bareReaderSeconds(const QByteArray &workload)
{
    PtyPair pty;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread writer([&] { writeAll(pty.deviceDescriptor(), workload); });
    qsizetype read = 0;
    char buffer[65536];
    while (read < workload.size()) {
        const ssize_t n = ::read(pty.portDescriptor(), buffer, sizeof buffer);
        if (n > 0)
            read += n;
    }
    writer.join();
    return elapsed.nsecsElapsed() / 1e9;
}

struct Window {
    Window()
        : window(line)
    {
        openOnPty(window, pty, "921600");
    }
    // The receive box as the log file shows it.
    QByteArray savedReceiveBox()
    {
        control<QPlainTextEdit>(window, "Text4")->clear();
        QFile::remove("DATA.TXT");
        saveRecord(window);
        QFile log("DATA.TXT");
        log.open(QIODevice::ReadOnly);
        return receiveSection(log.readAll());
    }

    QTemporaryDir directory;
    ScopedWorkingDirectory workingDirectory{directory.path()};
    PtyPair pty;
    CountingLine line;
    Terminal window;
};

void ingest(const char *name, const QByteArray &workload)
{
    const double bare = bareReaderSeconds(workload);
    const QByteArray expected = asLogged(workload);
    double seconds = 0;
    double stallMs = 0;
    bool exact = false;
    long growth = 0;
    {
        Window terminal;
        // The window's own fixed cost is not growth per received byte.
        QCoreApplication::processEvents();
        const long residentBefore = residentBytes();
        application->longestTickMs = 0;
        StallProbe probe;
        QElapsedTimer elapsed;
        elapsed.start();
        std::thread writer([&] { writeAll(terminal.pty.deviceDescriptor(), workload); });
        while (terminal.line.handedOut < workload.size() && elapsed.elapsed() < 600'000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        seconds = elapsed.nsecsElapsed() / 1e9;
        writer.join();
        probe.settle();
        stallMs = probe.longestGapMs;
        growth = residentBytes() - residentBefore;
        exact = terminal.savedReceiveBox() == expected;
    }
    std::printf("| %s | %.1f MiB | %.3f s | %.3f s | %.1f | %.0f ms | %.0f ms | %.2f | %s |\n",
        name, workload.size() / 1048576.0, seconds, bare, seconds / bare, stallMs,
        application->longestTickMs, double(growth) / workload.size(), exact ? "exact" : "DIFFERS");
    std::fflush(stdout);
}

// The process's peak resident memory since the last reset, and the reset.
long peakResidentBytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() * 1024;
    return 0;
}
void resetPeakResident()
{
    QFile clearRefs("/proc/self/clear_refs");
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Saves a full receive box to DATA.TXT: how long the window is held, how far
// the peak memory rises above what the process held before, and whether the
// record holds the box byte for byte. Then what a screen reader's question
// costs at the far end of that box.
void save(qsizetype size)
{
    Window terminal;
    const QByteArray workload = lines(size, "\r");
    auto *receiveBox = control<ReceiveView>(terminal.window, "Text5");
    receiveBox->append(workload);
    control<QPlainTextEdit>(terminal.window, "Text4")->setPlainText("ATZ\nAT&V");
    QFile::remove("DATA.TXT");
    QCoreApplication::processEvents();

    StallProbe probe;
    double seconds = 0;
    long rise = 0;
    QTimer::singleShot(20, [&] {
        resetPeakResident();
        const long before = residentBytes();
        QElapsedTimer elapsed;
        elapsed.start();
        control<QPushButton>(terminal.window, "Command10")->click();
        seconds = elapsed.nsecsElapsed() / 1e9;
        rise = peakResidentBytes() - before;
    });
    probe.settle();
    probe.settle();
    QFile log("DATA.TXT");
    log.open(QIODevice::ReadOnly);
    const bool exact = receiveSection(log.readAll()) == asLogged(workload);
    std::printf("| save of a %.1f MiB receive box | %.3f s | peak memory rise %.2f MiB | longest "
                "stall %.0f ms | %s |\n",
        size / 1048576.0, seconds, rise / 1048576.0, probe.longestGapMs,
        exact ? "exact" : "DIFFERS");

    QAccessibleTextInterface *text
        = QAccessible::queryAccessibleInterface(receiveBox)->textInterface();
    QElapsedTimer elapsed;
    elapsed.start();
    int start = 0, end = 0;
    const int rounds = 1000;
    for (int round = 0; round < rounds; ++round)
        text->textAtOffset(text->characterCount() - 40, QAccessible::LineBoundary, &start, &end);
    std::printf("| screen reader: the last line of that box | %.1f µs a question |\n",
        elapsed.nsecsElapsed() / 1e3 / rounds);
    std::fflush(stdout);
}

void idle(int seconds)
{
    Window terminal;
    const double before = processorSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("| idle, port open | %d s | %.3f CPU s |\n", seconds, processorSeconds() - before);
    std::fflush(stdout);
}

void send(qsizetype size)
{
    Window terminal;
    const QByteArray workload = lines(size, "\r\n");
    QString boxText = QString::fromLatin1(workload);
    boxText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    control<QPlainTextEdit>(terminal.window, "Text4")->setPlainText(boxText);

    std::atomic<qsizetype> arrived = 0;
    std::thread reader([&] {
        char buffer[65536];
        while (arrived < workload.size()) {
            pollfd ready{terminal.pty.deviceDescriptor(), POLLIN, 0};
            poll(&ready, 1, 100);
            const ssize_t n = ::read(terminal.pty.deviceDescriptor(), buffer, sizeof buffer);
            if (n > 0)
                arrived += n;
        }
    });
    StallProbe probe;
    QElapsedTimer elapsed;
    elapsed.start();
    control<QPushButton>(terminal.window, "Command4")->click();
    while (arrived < workload.size() && elapsed.elapsed() < 600'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    reader.join();
    probe.settle();
    std::printf("| send box of %.1f MiB | %.3f s to the device | longest stall %.0f ms |\n",
        size / 1048576.0, seconds, probe.longestGapMs);
}

} // namespace

// Without arguments, runs each workload in a process of its own, so that
// one workload's memory does not count in another's; with one, runs that.
int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication timedApplication(argc, argv);
    application = &timedApplication;
    const QStringList arguments = QCoreApplication::arguments();
    const QString workload = arguments.value(1);
    const int idleSeconds = arguments.size() > 2 ? arguments.at(2).toInt() : 30;

    if (workload == "lines")
        ingest("80-column lines, CR LF", lines(8 << 20, "\r\n"));
    else if (workload == "line-feeds")
        ingest("LF only: one line", lines(4 << 20, "\n"));
    else if (workload == "random")
        ingest("random bytes", randomBytes(8 << 20));
    else if (workload == "idle")
        idle(idleSeconds);
    else if (workload == "send")
        send(1 << 20);
    else if (workload == "save")
        save(8 << 20);
    if (!workload.isEmpty())
        return 0;

    std::printf("| workload | size | terminal | bare reader | ratio | longest stall | longest tick "
                "| memory per byte | box |\n|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const char *each : {"lines", "line-feeds", "random", "", "idle", "", "send", "", "save"}) {
        if (!*each) {
            std::printf("\n");
            std::fflush(stdout);
            continue;
        }
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(),
            {QString::fromLatin1(each), QString::number(idleSeconds)});
        run.waitForFinished(-1);
    }
    return 0;
}
