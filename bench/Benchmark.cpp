// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures the terminal under a flood: the real window with the real serial
// line on the offscreen platform, fed through a pseudo-terminal by a writer
// thread as fast as the pty takes it, side by side with a bare reader of the
// same workload. See the README's "Benchmark" section.
#include "Fixtures.h"
#include "LogRecord.h"
#include "PtyPair.h"
#include "Ser2Net.h"
#include "network/ChosenLine.h"
#include "network/NetworkLine.h"
#include "plot/PlotReadings.h"
#include "plot/PlotView.h"
#include "plot/PlotWindow.h"
#include "receive/FindField.h"
#include "receive/HexView.h"
#include "receive/ReceiveView.h"
#include "receive/ReceivedDocument.h"
#include "serial/SerialPortLine.h"
#include "terminal/Terminal.h"
#include "widgets/Remembered.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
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
        const bool tick = event->type() == QEvent::Timer && receiver->objectName() == u"Timer1";
        const bool receiveBoxPaint = event->type() == QEvent::Paint && receiver->parent()
            && receiver->parent()->objectName() == u"Text5";
        if (!tick && !receiveBoxPaint)
            return QApplication::notify(receiver, event);
        QElapsedTimer elapsed;
        elapsed.start();
        const bool handled = QApplication::notify(receiver, event);
        double &longest = tick ? longestTickMs : longestPaintMs;
        longest = std::max(longest, elapsed.nsecsElapsed() / 1e6);
        return handled;
    }
    double longestTickMs = 0;
    double longestPaintMs = 0;
};

TimedApplication *application = nullptr;

// The real serial line, counting the bytes it hands to the window: once the
// last one is handed out, the tick that took it puts it in the box.
class CountingLine : public SerialPortLine {
public:
    Taken takeReceived(char *into, qsizetype room) override
    {
        const Taken taken = SerialPortLine::takeReceived(into, room);
        handedOut += taken.size;
        return taken;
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

// Asks the receive box, every 100 ms, what a screen reader asks most (the
// line at the end) and keeps the longest time from when the question was
// due to its answer: a screen reader's question waits for the event loop
// as this timer does, and then takes the answer's time.
class ScreenReaderProbe {
public:
    explicit ScreenReaderProbe(QWidget *box)
        : text(QAccessible::queryAccessibleInterface(box)->textInterface())
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(100);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const double lateMs = std::max(0.0, sinceLast.nsecsElapsed() / 1e6 - 100);
            QElapsedTimer answering;
            answering.start();
            int start = 0, end = 0;
            text->textAtOffset(
                std::max(0, text->characterCount() - 40), QAccessible::LineBoundary, &start, &end);
            longestMs = std::max(longestMs, lateMs + answering.nsecsElapsed() / 1e6);
            sinceLast.restart();
        });
        sinceLast.start();
        timer.start();
    }
    double longestMs = 0;

private:
    QAccessibleTextInterface *text;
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

// The extras that go with every received line: arrival times shown and a
// recording running.
enum class Extras { None, StampedAndRecorded };

struct Window {
    explicit Window(Extras extras = Extras::None, Reading reading = {})
        : window(line)
    {
        control<ReceivedDocument>(window, "received")->setReading(reading);
        if (extras == Extras::StampedAndRecorded) {
            for (QAction *action : control<ReceiveView>(window, "Text5")->actions())
                if (action->text() == QStringLiteral("Časové značky"))
                    action->setChecked(true);
            window.startRecording(directory.filePath("recording.txt"));
        }
        openOnPty(window, pty, "921600");
    }
    double recordingMiB() const
    {
        return QFileInfo(directory.filePath("recording.txt")).size() / 1048576.0;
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

void ingest(const char *name, const QByteArray &workload, Extras extras = Extras::None,
    Reading reading = {})
{
    const double bare = bareReaderSeconds(workload);
    const QByteArray expected = asLogged(workload);
    double seconds = 0;
    double stallMs = 0;
    bool exact = false;
    long growth = 0;
    double recordingMiB = 0;
    {
        Window terminal(extras, reading);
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
        recordingMiB = terminal.recordingMiB();
    }
    std::printf("| %s | %.1f MiB | %.3f s | %.3f s | %.1f | %.0f ms | %.0f ms | %.2f | %s |", name,
        workload.size() / 1048576.0, seconds, bare, seconds / bare, stallMs,
        application->longestTickMs, double(growth) / workload.size(), exact ? "exact" : "DIFFERS");
    if (extras == Extras::StampedAndRecorded)
        std::printf(" recording %.1f MiB |", recordingMiB);
    std::printf("\n");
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

// Presses "uložit zápis/čtení" and waits for the busy cursor to go: how long
// that took, how far the peak resident memory rose above what the process
// held, and the longest stall meanwhile.
struct SaveFigures {
    double seconds;
    long peakRise;
    double longestStallMs;
};
SaveFigures measureSave(Terminal &window)
{
    StallProbe probe;
    probe.settle();
    resetPeakResident();
    const long before = residentBytes();
    QElapsedTimer elapsed;
    elapsed.start();
    control<QPushButton>(window, "Command10")->click();
    while (QApplication::overrideCursor())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    const long rise = peakResidentBytes() - before;
    probe.settle();
    return {seconds, rise, probe.longestGapMs};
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
    control<ReceivedDocument>(terminal.window, "received")->append(workload);
    control<QPlainTextEdit>(terminal.window, "Text4")->setPlainText("ATZ\nAT&V");
    QFile::remove("DATA.TXT");
    QCoreApplication::processEvents();

    const SaveFigures figures = measureSave(terminal.window);
    QFile log("DATA.TXT");
    log.open(QIODevice::ReadOnly);
    const bool exact = receiveSection(log.readAll()) == asLogged(workload);
    std::printf("| save of a %.1f MiB receive box | %.3f s | peak memory rise %.2f MiB | longest "
                "stall %.0f ms | %s |\n",
        size / 1048576.0, figures.seconds, figures.peakRise / 1048576.0, figures.longestStallMs,
        exact ? "exact" : "DIFFERS");

    QAccessibleTextInterface *text
        = QAccessible::queryAccessibleInterface(receiveBox)->textInterface();
    QElapsedTimer asking;
    asking.start();
    int start = 0, end = 0;
    const int rounds = 1000;
    for (int round = 0; round < rounds; ++round)
        text->textAtOffset(text->characterCount() - 40, QAccessible::LineBoundary, &start, &end);
    std::printf("| screen reader: the last line of that box | %.1f µs a question |\n",
        asking.nsecsElapsed() / 1e3 / rounds);
    std::fflush(stdout);
}

// What the numbered lines say after their number: 68 bytes of x, or Czech in
// UTF-8 (the same 68 bytes), or that in green as a device's log prints it.
enum class LineKind { Plain, Czech, Coloured };

QByteArray lineAfterNumber(LineKind kind)
{
    const QByteArray czech
        = QStringLiteral(" I wifi: připojeno, žluťoučký kůň úpěl ďábelské ó").toUtf8();
    switch (kind) {
    case LineKind::Plain:
        break;
    case LineKind::Czech:
        return czech.leftJustified(68, '.') + "\r\n";
    case LineKind::Coloured:
        return czech.leftJustified(68, '.') + "\x1B[0m\r\n";
    }
    return QByteArray(68, 'x') + "\r\n";
}

// How the box reads each kind of lines, and what the figures call them.
Reading readingOf(LineKind kind)
{
    return {kind == LineKind::Plain ? CodePage::Windows1250 : CodePage::Utf8,
        kind == LineKind::Coloured};
}

const char *nameOf(LineKind kind)
{
    switch (kind) {
    case LineKind::Plain:
        break;
    case LineKind::Czech:
        return "Czech UTF-8 lines";
    case LineKind::Coloured:
        return "coloured Czech UTF-8 lines";
    }
    return "80-column lines";
}

// A flood too large to hold: lines numbered in order, made as they are
// written, so the same bytes can be made again to check the record.
class NumberedLines {
public:
    explicit NumberedLines(qint64 size, LineKind kind = LineKind::Plain)
        : total(size)
        , before(kind == LineKind::Coloured ? "\x1B[0;32m" : "")
        , after(lineAfterNumber(kind))
    {
    }
    // The next piece of at most 1 MiB; empty at the end.
    QByteArray next()
    {
        QByteArray piece;
        piece.reserve(1 << 20);
        while (piece.size() < (1 << 20) - 100 && made + piece.size() < total)
            piece += before + QByteArray::number(line++).rightJustified(10, '0') + after;
        piece.truncate(std::min<qint64>(piece.size(), total - made));
        made += piece.size();
        return piece;
    }

private:
    qint64 total;
    QByteArray before;
    QByteArray after;
    qint64 made = 0;
    qint64 line = 0;
};

QByteArray numberedLines(qint64 size, LineKind kind)
{
    QByteArray text;
    NumberedLines lines(size, kind);
    for (QByteArray piece = lines.next(); !piece.isEmpty(); piece = lines.next())
        text += piece;
    return text;
}

void writeNumberedLines(int descriptor, qint64 size, LineKind kind = LineKind::Plain)
{
    NumberedLines lines(size, kind);
    for (QByteArray piece = lines.next(); !piece.isEmpty(); piece = lines.next())
        writeAll(descriptor, piece);
}

double bareReaderSeconds(qint64 size, LineKind kind)
{
    PtyPair pty;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread writer([&] { writeNumberedLines(pty.deviceDescriptor(), size, kind); });
    qint64 read = 0;
    static char buffer[65536];
    while (read < size) {
        const ssize_t n = ::read(pty.portDescriptor(), buffer, sizeof buffer);
        if (n > 0)
            read += n;
    }
    writer.join();
    return elapsed.nsecsElapsed() / 1e9;
}

// Time to write and sync the same number of bytes in pieces of 1 MiB, the
// plain way.
double plainWriteSeconds(qint64 size)
{
    QFile file("plain.txt");
    file.open(QIODevice::WriteOnly);
    const QByteArray piece(1 << 20, 'p');
    QElapsedTimer elapsed;
    elapsed.start();
    for (qint64 written = 0; written < size; written += piece.size())
        file.write(piece.constData(), std::min<qint64>(piece.size(), size - written));
    file.flush();
    ::fsync(file.handle());
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    file.remove();
    return seconds;
}

// Whether the receive section of the one record in DATA.TXT is the numbered
// lines, byte for byte, read and made again a piece at a time.
bool recordHoldsNumberedLines(qint64 size, LineKind kind)
{
    QFile log("DATA.TXT");
    if (!log.open(QIODevice::ReadOnly))
        return false;
    const QByteArray heading = "\xC8TEN\xCD TEXT :\r\n";
    const qint64 start = log.read(4096).indexOf(heading) + heading.size();
    if (log.size() - start - 4 != size || !log.seek(start))
        return false;
    NumberedLines lines(size, kind);
    for (QByteArray piece = lines.next(); !piece.isEmpty(); piece = lines.next())
        if (log.read(piece.size()) != piece)
            return false;
    return log.read(4) == "\r\n\r\n";
}

// Times one repaint of the receive box.
double repaintMs(ReceiveView *box)
{
    QElapsedTimer elapsed;
    elapsed.start();
    box->viewport()->repaint();
    return elapsed.nsecsElapsed() / 1e6;
}

// How long the find field takes to look for a word that is not in the box:
// every place is looked at.
double secondsToFindAWordNotThere(ReceiveView *box)
{
    auto *find = box->findChild<FindField *>();
    find->setText(QStringLiteral("nikde"));
    QElapsedTimer finding;
    finding.start();
    find->find(true);
    while (find->searching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return finding.nsecsElapsed() / 1e9;
}

// The receive box's own cost of taking text, without the port: 64 MiB of
// lines appended in pieces of 64 KiB, as polls hand them over (the best of
// five rounds); then a search
// for a word that is not there, and how long switching the full box to
// another reading takes.
void append(LineKind kind)
{
    const Reading reading = readingOf(kind);
    const qsizetype size = 64 << 20;
    const qsizetype piece = 64 << 10;
    const QByteArray workload = numberedLines(size, kind);
    ReceivedDocument document;
    ReceiveView box(document);
    box.resize(600, 400);
    box.show();
    document.setReading(reading);
    QCoreApplication::processEvents();
    // The best of five rounds, as other work on the machine only adds.
    double seconds = 1e9;
    double longestMs = 0;
    for (int round = 0; round < 5; ++round) {
        document.clear();
        QElapsedTimer elapsed;
        elapsed.start();
        double roundLongestMs = 0;
        for (qsizetype from = 0; from < workload.size(); from += piece) {
            const qint64 before = elapsed.nsecsElapsed();
            document.append(QByteArray::fromRawData(
                workload.constData() + from, std::min(piece, workload.size() - from)));
            roundLongestMs = std::max(roundLongestMs, (elapsed.nsecsElapsed() - before) / 1e6);
        }
        if (elapsed.nsecsElapsed() / 1e9 < seconds) {
            seconds = elapsed.nsecsElapsed() / 1e9;
            longestMs = roundLongestMs;
        }
    }
    const double findSeconds = secondsToFindAWordNotThere(&box);
    QElapsedTimer switching;
    switching.start();
    document.setReading(reading.colours ? Reading{} : Reading{CodePage::Utf8, true});
    std::printf("| append: %s | %.0f MiB | %.3f s, %.0f MiB/s | longest piece %.2f ms | "
                "find a word not there %.2f s | switching the reading of the full box %.0f ms "
                "|\n",
        nameOf(kind), size / 1048576.0, seconds, size / 1048576.0 / seconds, longestMs, findSeconds,
        switching.nsecsElapsed() / 1e6);
    std::fflush(stdout);
}

// The hex dump of a full box in UTF-8: shown, then moved by a word each way
// and a word taken by a double click, in its middle.
void hexWords(Terminal &window)
{
    const auto showHex = [&](bool on) {
        for (QAction *action : control<ReceiveView>(window, "Text5")->actions())
            if (action->text() == QStringLiteral("Šestnáctkově"))
                action->setChecked(on);
    };
    auto *hex = qobject_cast<HexView *>(control<QWidget>(window, "HexView"));
    QElapsedTimer shown;
    shown.start();
    showHex(true);
    const double shownMs = shown.nsecsElapsed() / 1e6;
    const qsizetype middle = hex->received().size() / 2;
    hex->select(middle, middle);
    QElapsedTimer moved;
    moved.start();
    QTest::keyClick(hex, Qt::Key_Right, Qt::ControlModifier);
    QTest::keyClick(hex, Qt::Key_Left, Qt::ControlModifier);
    const double movedMs = moved.nsecsElapsed() / 1e6;
    QElapsedTimer clicked;
    clicked.start();
    QTest::mouseDClick(hex->viewport(), Qt::LeftButton, {}, hex->characterRect(middle).center());
    std::printf("| hex dump of that box | shown %.0f ms | Ctrl+Right and Ctrl+Left %.2f ms | "
                "double-click %.2f ms |\n",
        shownMs, movedMs, clicked.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    showHex(false);
}

// A gigabyte of lines as fast as the terminal takes them; then the view
// scrolled to the middle, and the whole box saved.
void gigabyte(Extras extras = Extras::None, LineKind kind = LineKind::Plain)
{
    const qint64 size = qint64(1) << 30;
    const double bare = bareReaderSeconds(size, kind);
    const Reading reading = readingOf(kind);
    Window terminal(extras, reading);
    auto *box = control<ReceiveView>(terminal.window, "Text5");
    auto *received = control<ReceivedDocument>(terminal.window, "received");
    terminal.window.show();
    QCoreApplication::processEvents();
    const long residentBefore = residentBytes();
    StallProbe probe;
    ScreenReaderProbe screenReader(box);
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread writer([&] { writeNumberedLines(terminal.pty.deviceDescriptor(), size, kind); });
    while (terminal.line.handedOut < size && elapsed.elapsed() < 1'200'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    writer.join();
    probe.settle();
    std::printf("| 1 GiB of %s%s | %.1f s, %.0f MiB/s | bare reader %.1f s | ratio %.1f | "
                "longest stall %.0f ms | resident growth %.1f MiB (%.3f per byte) | overflow file "
                "%.0f MiB |",
        nameOf(kind), extras == Extras::None ? "" : ", times shown and recorded", seconds,
        size / 1048576.0 / seconds, bare, seconds / bare, probe.longestGapMs,
        (residentBytes() - residentBefore) / 1048576.0,
        double(residentBytes() - residentBefore) / size, box->received().bytesOnFile() / 1048576.0);
    if (extras == Extras::StampedAndRecorded) {
        std::printf(" recording %.0f MiB |\n", terminal.recordingMiB());
        std::fflush(stdout);
        return; // the rest is the same with or without them
    }
    std::printf("\n| a screen reader's question about the last line, all through it | answered "
                "within %.0f ms |\n",
        screenReader.longestMs);
    std::fflush(stdout);

    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
    std::printf("| scroll to the middle of that box | repaint %.1f ms |\n", repaintMs(box));
    std::fflush(stdout);

    StallProbe findProbe;
    findProbe.settle();
    const double findSeconds = secondsToFindAWordNotThere(box);
    findProbe.settle();
    std::printf("| find a word not in that box | %.2f s | longest stall %.0f ms |\n", findSeconds,
        findProbe.longestGapMs);
    std::fflush(stdout);

    QElapsedTimer switching;
    switching.start();
    received->setReading(kind == LineKind::Plain ? Reading{CodePage::Utf8, true} : Reading{});
    std::printf("| read that box another way | %.1f s |\n", switching.nsecsElapsed() / 1e9);
    received->setReading(reading);
    std::fflush(stdout);

    if (kind == LineKind::Czech)
        hexWords(terminal.window);

    terminal.line.CLOSECOM(); // nothing more arrives while saving
    control<QPlainTextEdit>(terminal.window, "Text4")->clear();
    QFile::remove("DATA.TXT");
    const double plain = plainWriteSeconds(box->received().size() + box->received().lineCount());
    const SaveFigures figures = measureSave(terminal.window);
    std::printf("| save of that box | %.2f s | plain write loop %.2f s | ratio %.1f | peak memory "
                "rise %.1f MiB | longest stall %.0f ms | %s |\n",
        figures.seconds, plain, figures.seconds / plain, figures.peakRise / 1048576.0,
        figures.longestStallMs, recordHoldsNumberedLines(size, kind) ? "exact" : "DIFFERS");
    std::fflush(stdout);
}

// The line the program makes, counting the bytes it hands to the window
// and holding each against the numbered lines made again.
struct BothLines {
    SerialPortLine localPort;
    NetworkLine network;
};

class CheckingLine : private BothLines, public ChosenLine {
public:
    explicit CheckingLine(qint64 size)
        : ChosenLine(BothLines::localPort, BothLines::network)
        , expected(size)
    {
    }
    Taken takeReceived(char *into, qsizetype room) override
    {
        const Taken taken = ChosenLine::takeReceived(into, room);
        for (qsizetype i = 0; i < taken.size; ++i) {
            if (at == piece.size()) {
                piece = expected.next();
                at = 0;
            }
            if (at >= piece.size() || into[i] != piece.at(at))
                ++wrong;
            ++at;
        }
        handedOut += taken.size;
        return taken;
    }
    qint64 handedOut = 0;
    qint64 wrong = 0;

private:
    NumberedLines expected;
    QByteArray piece;
    qsizetype at = 0;
};

struct FloodFigures {
    double seconds = 0;
    double stallMs = 0;
    double growthMiB = 0;
    bool exact = false;
};

// The window opened with the mode string, and numbered lines written into
// the far end of the pty as fast as it takes them.
FloodFigures flood(const PtyPair &pty, const QString &mode, qint64 size)
{
    QTemporaryDir directory;
    ScopedWorkingDirectory workingDirectory{directory.path()};
    CheckingLine line(size);
    Terminal window(line);
    window.show();
    control<QLineEdit>(window, "Text1")->setText(mode);
    control<QPushButton>(window, "Command8")->click();
    const auto *status = control<QLineEdit>(window, "Text2");
    if (!QTest::qWaitFor([&] { return status->text().endsWith(" : OTEVŘEN"); }, 10000)) {
        std::printf("| %s did not open: %s |\n", qPrintable(mode), qPrintable(status->text()));
        return {};
    }
    QCoreApplication::processEvents();
    const long residentBefore = residentBytes();
    StallProbe probe;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread writer([&] { writeNumberedLines(pty.deviceDescriptor(), size); });
    while (line.handedOut < size && elapsed.elapsed() < 1'200'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    FloodFigures figures;
    figures.seconds = elapsed.nsecsElapsed() / 1e9;
    writer.join();
    probe.settle();
    figures.stallMs = probe.longestGapMs;
    figures.growthMiB = (residentBytes() - residentBefore) / 1048576.0;
    figures.exact = line.handedOut == size && line.wrong == 0;
    return figures;
}

// ser2net's own defaults pace a device by its characters, in pieces of 64
// bytes, which holds a flood far below what a pty delivers; these let it
// pass what comes as it comes.
const QStringList ser2netFloodOptions{"dev-to-net-bufsize: 65536", "chardelay: false"};

// The same numbered lines through ser2net's RFC 2217 port and through a
// local pty, in the same run.
void throughSer2net(qint64 size, const QStringList &ser2netOptions)
{
    PtyPair localPty;
    const FloodFigures local = flood(localPty, localPty.portPath() + ":921600", size);
    PtyPair farPty;
    Ser2Net server(farPty.portPath(), {}, ser2netOptions);
    if (!server.start()) {
        std::printf("| ser2net did not start: %s |\n", server.output().constData());
        return;
    }
    const FloodFigures network
        = flood(farPty, QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.rfc2217Port()), size);
    std::printf("| %.0f MiB through ser2net (RFC 2217) | %.1f s, %.0f MiB/s | local pty %.1f s | "
                "ratio %.2f | longest stall %.0f ms (local %.0f ms) | resident growth %.1f MiB "
                "(local %.1f MiB) | %s (local %s) |\n",
        size / 1048576.0, network.seconds, size / 1048576.0 / network.seconds, local.seconds,
        network.seconds / local.seconds, network.stallMs, local.stallMs, network.growthMiB,
        local.growthMiB, network.exact ? "exact" : "DIFFERS", local.exact ? "exact" : "DIFFERS");
    std::fflush(stdout);
}

// One line of 256 MiB with no CR: the longest tick and paint while it grows,
// then a repaint at its end and one at its start.
void longLine()
{
    const qint64 size = qint64(256) << 20;
    Window terminal;
    auto *box = control<ReceiveView>(terminal.window, "Text5");
    terminal.window.show();
    QCoreApplication::processEvents();
    application->longestTickMs = 0;
    application->longestPaintMs = 0;
    StallProbe probe;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread writer([&] {
        const QByteArray piece(1 << 20, 'x');
        for (qint64 written = 0; written < size; written += piece.size())
            writeAll(terminal.pty.deviceDescriptor(), piece);
    });
    while (terminal.line.handedOut < size && elapsed.elapsed() < 600'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    writer.join();
    probe.settle();
    const double atEnd = repaintMs(box);
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    const double atStart = repaintMs(box);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    const double backAtEnd = repaintMs(box);
    std::printf("| one line of 256 MiB | %.1f s | longest tick %.0f ms | longest paint %.1f ms | "
                "longest stall %.0f ms | repaint at its end %.1f ms, at its start %.1f ms, at its "
                "end again %.1f ms |\n",
        elapsed.nsecsElapsed() / 1e9, application->longestTickMs, application->longestPaintMs,
        probe.longestGapMs, atEnd, atStart, backAtEnd);
    std::fflush(stdout);
}

// The window first settles for a second, so that what a start does once
// (fonts, plugins, the first layout) does not count as idling.
void idle(int seconds)
{
    Window terminal;
    const auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    runFor(1000);
    const double before = processorSeconds();
    runFor(seconds * 1000);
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

// The send box sent at a pace of 1 ms a character: how long the device
// takes from its first byte to its last, against the 10.24 s of the pace.
void paced(qsizetype size)
{
    Window terminal;
    for (QAction *item : control<QPlainTextEdit>(terminal.window, "Text4")->actions())
        if (item->menu() && item->text() == QStringLiteral("Prodleva mezi znaky"))
            for (QAction *delay : item->menu()->actions())
                if (delay->text() == QStringLiteral("1 ms"))
                    delay->trigger();
    control<QPlainTextEdit>(terminal.window, "Text4")->setPlainText(QString(size, u'x'));

    std::atomic<qsizetype> arrived = 0;
    std::atomic<qint64> firstMs = -1, lastMs = -1;
    QElapsedTimer clock;
    clock.start();
    std::thread reader([&] {
        char buffer[4096];
        while (arrived < size) {
            pollfd ready{terminal.pty.deviceDescriptor(), POLLIN, 0};
            poll(&ready, 1, 100);
            const ssize_t n = ::read(terminal.pty.deviceDescriptor(), buffer, sizeof buffer);
            if (n <= 0)
                continue;
            if (firstMs < 0)
                firstMs = clock.elapsed();
            lastMs = clock.elapsed();
            arrived += n;
        }
    });
    StallProbe probe;
    control<QPushButton>(terminal.window, "Command4")->click();
    while (arrived < size && clock.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    reader.join();
    probe.settle();
    std::printf(
        "| send box of %lld KiB at 1 ms a character | %.2f s from the first byte to the last "
        "(the pace: %.2f s) | longest stall %.0f ms |\n",
        qlonglong(size / 1024), (lastMs - firstMs) / 1000.0, (size - 1) / 1000.0,
        probe.longestGapMs);
}

// Reply rules answering at the device: it writes a trigger, and the time
// runs from the moment the write returned until the whole answer is read.
// A rule that fires more than ten times a second is switched off, so the
// exchanges take turns among twenty rules, one every 6 ms. During a flood,
// 8 MiB of lines go on being written, in pieces of 4 KiB, between the
// triggers, for as long as the exchanges last.
void replies(bool flood)
{
    constexpr int rules = 20;
    constexpr int exchanges = 1000;
    {
        QSettings settings = rememberedSettings();
        settings.beginWriteArray(QStringLiteral("replyRules"), rules);
        for (int i = 0; i < rules; ++i) {
            settings.setArrayIndex(i);
            settings.setValue("trigger", QStringLiteral("<P%1>").arg(i, 2, 10, QChar(u'0')));
            settings.setValue("answer", QStringLiteral("<A%1>").arg(i, 2, 10, QChar(u'0')));
        }
        settings.endArray();
    }
    Window terminal;
    const int device = terminal.pty.deviceDescriptor();
    std::mutex writing;
    std::atomic<bool> exchanging = true;
    std::atomic<qint64> flooded = 0;
    std::thread flooder;
    if (flood)
        flooder = std::thread([&] {
            const QByteArray workload = lines(8 << 20, "\r\n");
            for (qsizetype at = 0; exchanging; at = (at + 4096) % workload.size()) {
                const std::lock_guard lock(writing);
                writeAll(device, workload.mid(at, 4096));
                flooded += 4096;
            }
        });
    std::vector<double> latencies;
    int lost = 0;
    std::thread exchanger([&] {
        using Clock = std::chrono::steady_clock;
        for (int i = 0; i < exchanges; ++i) {
            const auto due = Clock::now() + std::chrono::milliseconds(6);
            const QByteArray number = QByteArray::number(i % rules).rightJustified(2, '0');
            {
                const std::lock_guard lock(writing);
                writeAll(device, "<P" + number + ">");
            }
            const auto written = Clock::now();
            QByteArray answer;
            while (answer.size() < 5) {
                pollfd ready{device, POLLIN, 0};
                if (poll(&ready, 1, 1000) <= 0)
                    break;
                char buffer[64];
                const ssize_t n = ::read(device, buffer, sizeof buffer);
                if (n > 0)
                    answer.append(buffer, n);
            }
            if (answer != "<A" + number + ">") {
                ++lost;
                continue;
            }
            latencies.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - written).count());
            std::this_thread::sleep_until(due);
        }
        exchanging = false;
    });
    // The exchanges and the flood's last piece end only while the window reads.
    std::atomic<bool> floodEnded = false;
    std::thread ending([&] {
        exchanger.join();
        if (flooder.joinable())
            flooder.join();
        floodEnded = true;
    });
    while (!floodEnded)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ending.join();
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double share) {
        return latencies.empty() ? 0.0 : latencies[size_t(share * double(latencies.size() - 1))];
    };
    std::printf("| reply rule's answer at the device%s | %zu exchanges | median %.2f ms | 99th "
                "percentile %.2f ms | longest %.2f ms | %d unanswered |",
        flood ? ", during a flood" : "", latencies.size(), at(0.5), at(0.99), at(1.0), lost);
    if (flood)
        std::printf(" %.0f MiB flooded meanwhile |", flooded / 1048576.0);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

// The plot: readings of 8 channels as CSV lines, the first channel the
// reading's number, so that its last value and count show that none was
// lost.
QByteArray readingLines(qint64 first, qint64 count)
{
    QByteArray text;
    for (qint64 line = first; line < first + count; ++line) {
        text += QByteArray::number(line);
        for (int channel = 1; channel < 8; ++channel)
            text += ',' + QByteArray::number(double(line * (channel * 7 + 3) % 2000) / 10 - 50);
        text += "\r\n";
    }
    return text;
}

const ReadingSummary *plotSummary(Terminal &window)
{
    const auto *readings = window.findChild<PlotReadings *>();
    return readings ? &readings->summary() : nullptr;
}

// Waits until the line has handed out as many bytes as were written.
void waitUntilHandedOut(
    Window &terminal, const std::atomic<qint64> &written, const std::atomic<bool> &finished)
{
    while (!finished || terminal.line.handedOut < written)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// 8 channels at 20,000 lines a second for that many seconds, with the plot
// closed and then open: the longest stall and tick, and with it open,
// whether every reading was counted.
void plotRate(int seconds)
{
    constexpr qint64 linesPerMs = 20;
    const qint64 total = seconds * 1000 * linesPerMs;
    std::printf("| plot: 8 channels, 20,000 lines/s for %d s |", seconds);
    for (const bool plotted : {false, true}) {
        Window terminal;
        if (plotted)
            terminal.window.openPlot();
        QCoreApplication::processEvents();
        application->longestTickMs = 0;
        StallProbe probe;
        std::atomic<qint64> written = 0;
        std::atomic<bool> finished = false;
        std::thread writer([&] {
            QElapsedTimer clock;
            clock.start();
            for (qint64 sent = 0; sent < total;) {
                const qint64 due = std::min(total, clock.elapsed() * linesPerMs);
                if (due > sent) {
                    const QByteArray piece = readingLines(sent, due - sent);
                    writeAll(terminal.pty.deviceDescriptor(), piece);
                    written += piece.size();
                    sent = due;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            finished = true;
        });
        waitUntilHandedOut(terminal, written, finished);
        writer.join();
        probe.settle();
        std::printf(" plot %s: longest stall %.0f ms, longest tick %.0f ms |",
            plotted ? "open" : "closed", probe.longestGapMs, application->longestTickMs);
        // The plot reads what arrived a while after it arrived.
        if (const auto *readings = terminal.window.findChild<PlotReadings *>())
            while (!readings->caughtUp())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (const ReadingSummary *summary = plotSummary(terminal.window))
            std::printf(" rows %lld of %lld, sequence last %.0f, count %lld |",
                qlonglong(summary->rows()), qlonglong(total), summary->channel(0).last,
                qlonglong(summary->channel(0).count));
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The 8 MiB flood as CSV lines: how long the terminal takes it with the
// plot closed and open, the best of five each.
void plotFlood()
{
    QByteArray workload;
    for (qint64 line = 0; workload.size() < (8 << 20); line += 1000)
        workload += readingLines(line, 1000);
    double best[2] = {1e9, 1e9};
    double caughtUp = 1e9; // until the plot has read every line
    const qsizetype lines = workload.count('\n');
    for (int round = 0; round < 5; ++round)
        for (const bool plotted : {false, true}) {
            Window terminal;
            if (plotted)
                terminal.window.openPlot();
            QCoreApplication::processEvents();
            QElapsedTimer elapsed;
            elapsed.start();
            std::thread writer([&] { writeAll(terminal.pty.deviceDescriptor(), workload); });
            while (terminal.line.handedOut < workload.size() && elapsed.elapsed() < 600'000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            best[plotted] = std::min(best[plotted], elapsed.nsecsElapsed() / 1e9);
            writer.join();
            while (plotted && plotSummary(terminal.window)->rows() < lines
                && elapsed.elapsed() < 600'000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (plotted)
                caughtUp = std::min(caughtUp, elapsed.nsecsElapsed() / 1e9);
        }
    std::printf("| plot: %.1f MiB of 8-channel CSV lines | closed %.3f s | open %.3f s | ratio "
                "%.2f | every one of %lld lines plotted after %.3f s |\n",
        workload.size() / 1048576.0, best[0], best[1], best[1] / best[0], qlonglong(lines),
        caughtUp);
    std::fflush(stdout);
}

// That many MiB of readings received with the plot closed, open, or
// opened after they arrived ("late"): the resident growth and, with the
// plot, how long each span takes to draw.
void plotGigabyte(const QString &plot, qint64 mebibytes)
{
    const qint64 size = mebibytes << 20;
    Window terminal;
    if (plot == u"open")
        terminal.window.openPlot();
    QCoreApplication::processEvents();
    const long residentBefore = residentBytes();
    StallProbe probe;
    QElapsedTimer elapsed;
    elapsed.start();
    std::thread writer([&] {
        qint64 made = 0;
        for (qint64 line = 0; made < size; line += 16000) {
            QByteArray piece = readingLines(line, 16000);
            piece.truncate(std::min<qint64>(piece.size(), size - made));
            writeAll(terminal.pty.deviceDescriptor(), piece);
            made += piece.size();
        }
    });
    while (terminal.line.handedOut < size && elapsed.elapsed() < 2'400'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    writer.join();
    probe.settle();
    std::printf("| plot %s: %lld MiB of readings | %.1f s, %.0f MiB/s | longest stall %.0f ms |",
        qPrintable(plot), qlonglong(mebibytes), seconds, mebibytes / seconds, probe.longestGapMs);
    if (plot == u"late") {
        StallProbe building;
        QElapsedTimer built;
        built.start();
        terminal.window.openPlot();
        const auto *readings = terminal.window.findChild<PlotReadings *>();
        while (readings->progress() < 100)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        building.settle();
        std::printf(" summary built apart in %.1f s, longest stall meanwhile %.0f ms |",
            built.nsecsElapsed() / 1e9, building.longestGapMs);
    }
    if (const auto *readings = terminal.window.findChild<PlotReadings *>()) {
        while (!readings->caughtUp())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        std::printf(" all %lld rows plotted after %.1f s |", qlonglong(readings->summary().rows()),
            elapsed.nsecsElapsed() / 1e9);
    }
    QCoreApplication::processEvents();
    std::printf(" resident growth %.1f MiB |", (residentBytes() - residentBefore) / 1048576.0);
    if (auto *window = terminal.window.findChild<PlotWindow *>()) {
        window->show();
        PlotView *view = window->view();
        const auto drawMs = [view] {
            QElapsedTimer drawing;
            drawing.start();
            view->grab();
            return drawing.nsecsElapsed() / 1e6;
        };
        drawMs(); // the first paint sets up the painter's caches
        for (const auto &[name, span] : {std::pair{"10 s", 10000}, {"1 min", 60000},
                 {"10 min", 600000}, {"1 h", 3600000}, {"vše", 0}}) {
            view->setSpan(span);
            std::printf(" %s %.1f ms,", name, drawMs());
        }
        view->setAxis(PlotView::Axis::Number);
        view->setSpan(0);
        std::printf(" vše by number %.1f ms (%d px wide) |", drawMs(), view->width());
    }
    std::printf("\n");
    std::fflush(stdout);
}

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
    const int idleSeconds = arguments.value(2).isEmpty() ? 30 : arguments.at(2).toInt();

    if (workload == "lines")
        ingest("80-column lines, CR LF", lines(8 << 20, "\r\n"));
    else if (workload == "line-feeds")
        ingest("LF only: one line", lines(4 << 20, "\n"));
    else if (workload == "random")
        ingest("random bytes", randomBytes(8 << 20));
    else if (workload == "utf8")
        ingest("Czech UTF-8 lines, read as UTF-8", numberedLines(8 << 20, LineKind::Czech),
            Extras::None, readingOf(LineKind::Czech));
    else if (workload == "utf8-colours")
        ingest("coloured Czech UTF-8 lines, with colours",
            numberedLines(8 << 20, LineKind::Coloured), Extras::None,
            readingOf(LineKind::Coloured));
    else if (workload == "append")
        append(LineKind::Plain);
    else if (workload == "append-utf8")
        append(LineKind::Czech);
    else if (workload == "append-colours")
        append(LineKind::Coloured);
    else if (workload == "lines-extras")
        ingest("80-column lines, times shown and recorded", lines(8 << 20, "\r\n"),
            Extras::StampedAndRecorded);
    else if (workload == "idle")
        idle(idleSeconds);
    else if (workload == "send")
        send(1 << 20);
    else if (workload == "paced")
        paced(10 * 1024);
    else if (workload == "save")
        save(8 << 20);
    else if (workload == "gigabyte")
        gigabyte();
    else if (workload == "gigabyte-utf8")
        gigabyte(Extras::None, LineKind::Czech);
    else if (workload == "gigabyte-colours")
        gigabyte(Extras::None, LineKind::Coloured);
    else if (workload == "gigabyte-extras")
        gigabyte(Extras::StampedAndRecorded);
    else if (workload == "long-line")
        longLine();
    else if (workload == "ser2net")
        throughSer2net(
            arguments.value(2).isEmpty() ? qint64(1) << 30 : arguments.at(2).toLongLong() << 20,
            arguments.size() > 3 ? arguments.mid(3) : ser2netFloodOptions);
    else if (workload == "replies")
        replies(false);
    else if (workload == "replies-flood")
        replies(true);
    else if (workload == "plot-rate") // seconds
        plotRate(arguments.value(2).isEmpty() ? 60 : arguments.at(2).toInt());
    else if (workload == "plot-flood")
        plotFlood();
    else if (workload.startsWith(u"plot-gigabyte-")) // closed, open or late; size in MiB
        plotGigabyte(
            workload.mid(14), arguments.value(2).isEmpty() ? 1024 : arguments.at(2).toLongLong());
    if (!workload.isEmpty())
        return 0;

    std::printf("| workload | size | terminal | bare reader | ratio | longest stall | longest tick "
                "| memory per byte | box |\n|---|---|---|---|---|---|---|---|---|\n");
    std::fflush(stdout);
    for (const char *each : {"lines", "utf8", "utf8-colours", "lines-extras", "line-feeds",
             "random", "", "append", "append-utf8", "append-colours", "", "idle", "", "send",
             "paced", "", "replies", "replies-flood", "", "save", "", "gigabyte", "",
             "gigabyte-utf8", "", "gigabyte-colours", "", "gigabyte-extras", "", "long-line", "",
             "ser2net", "", "plot-rate", "plot-flood", "plot-gigabyte-closed", "plot-gigabyte-open",
             "plot-gigabyte-late"}) {
        if (!*each) {
            std::printf("\n");
            std::fflush(stdout);
            continue;
        }
        QProcess run;
        run.setProcessChannelMode(QProcess::ForwardedChannels);
        run.start(QCoreApplication::applicationFilePath(),
            // The idle row's second argument is its seconds; the others run
            // at their own sizes.
            {QString::fromLatin1(each),
                qstrcmp(each, "idle") == 0 ? QString::number(idleSeconds) : QString()});
        run.waitForFinished(-1);
    }
    return 0;
}
