// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the send box's menu and keys add to a send, with the fake line for
// what it is asked and a pseudo-terminal for what a device receives, and
// when.
#include "FakeSerialLine.h"
#include "Fixtures.h"
#include "PtyPair.h"
#include "serial/SerialPortLine.h"
#include "terminal/SendBox.h"
#include "terminal/Terminal.h"
#include "widgets/MessageBox.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/resource.h>

namespace {

QAction *menuItem(QWidget *widget, const QString &text)
{
    for (QAction *action : widget->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu() && action->text() != text)
            for (QAction *inner : action->menu()->actions())
                if (action->text() + " " + inner->text() == text)
                    return inner;
    }
    return nullptr;
}

// What the device end of a pty receives, with when each byte came, read by
// a thread of its own while the window goes on. Given what it should
// receive, it only compares and counts, keeping nothing.
class Device {
public:
    explicit Device(PtyPair &pty, const QByteArray *expected = nullptr)
        : reader([this, &pty, expected] {
            char buffer[65536];
            QElapsedTimer clock;
            clock.start();
            while (!done) {
                const ssize_t n = ::read(pty.deviceDescriptor(), buffer, sizeof buffer);
                if (n > 0 && expected) {
                    const std::lock_guard lock(mutex);
                    matching = matching && expected->mid(counted, n) == QByteArrayView(buffer, n);
                    counted += n;
                } else if (n > 0) {
                    const std::lock_guard lock(mutex);
                    received.append(buffer, n);
                    counted += n;
                    for (ssize_t i = 0; i < n; ++i)
                        arrivals << clock.elapsed();
                } else {
                    QThread::msleep(1);
                }
            }
        })
    {
    }
    ~Device() { stop(); }
    // Reads no more: the device stalls.
    void stop()
    {
        done = true;
        if (reader.joinable())
            reader.join();
    }
    qsizetype size()
    {
        const std::lock_guard lock(mutex);
        return counted;
    }
    bool matches()
    {
        const std::lock_guard lock(mutex);
        return matching;
    }
    QByteArray bytes()
    {
        const std::lock_guard lock(mutex);
        return received;
    }
    QList<qint64> times()
    {
        const std::lock_guard lock(mutex);
        return arrivals;
    }

private:
    std::mutex mutex;
    QByteArray received;
    QList<qint64> arrivals;
    qsizetype counted = 0;
    bool matching = true;
    std::atomic<bool> done = false;
    std::thread reader;
};

// Waits in an event loop of its own: Qt Test's own waits sleep 10 ms
// between turns, which would hold back a timer of a millisecond.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// The count in " – neodesláno N B" at the status line's end; -1 without one.
qint64 notSentIn(const QString &status)
{
    const QRegularExpressionMatch match
        = QRegularExpression(" – neodesláno ([0-9\u00A0]+) B$").match(status);
    return match.hasMatch() ? match.captured(1).remove(QChar(0xA0)).toLongLong() : -1;
}

long residentKiB()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    const QRegularExpressionMatch match
        = QRegularExpression("VmRSS:\\s+(\\d+)").match(QString::fromLatin1(status.readAll()));
    return match.captured(1).toLong();
}

// A window on the pty, its status line, and the send box's menu items.
struct PtyWindow {
    PtyWindow()
        : window(line)
    {
        openOnPty(window, pty, "115200");
    }
    QString status() const { return control<QLineEdit>(window, "Text2")->text(); }
    QAction *item(const QString &text) { return menuItem(control<SendBox>(window, "Text4"), text); }

    PtyPair pty;
    SerialPortLine line;
    Terminal window;
};

} // namespace

class SendingExtrasTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QSettings(QStringLiteral("comterm"), QStringLiteral("comterm")).clear(); }
    void shouldSendHexBytesOrRefuseThemAll_data();
    void shouldSendHexBytesOrRefuseThemAll();
    void shouldWalkWhatWasSentBefore();
    void shouldKeepTheFiftyNewestTextsSent();
    void shouldHoldABreakForAQuarterOfASecond();
    void shouldSendAFileByteForByte();
    void shouldSendAFileDroppedOnTheSendBox();
    void shouldSendALargeFileWithTheWindowAnsweringAndMemoryFlat();
    void shouldKeepThePace_data();
    void shouldKeepThePace();
    void shouldCountWhatDidNotGoOutWhenStopped();
    void shouldCountWhatOfAFileDidNotGoOutWhenClosed();
    void shouldEndASendCutOffByALostPort_data();
    void shouldEndASendCutOffByALostPort();
    void shouldNotSayOpenAfterABreakOnAPortClosedOrLost_data();
    void shouldNotSayOpenAfterABreakOnAPortClosedOrLost();
    void shouldNameThePortASendEndsOn();

private:
    QTemporaryDir folder;
};

// "Šestnáctkově" reads the box as hex bytes; anything that is not a byte
// is refused before one goes out, and the status line says what and where.
void SendingExtrasTest::shouldSendHexBytesOrRefuseThemAll_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("status"); // after the mode string, or none for as it was
    QTest::newRow("a screen clear") << "1B 5B 32 4A" << QByteArray("\x1B[2J") << "";
    QTest::newRow("over two lines") << "41 54\n0d0a" << QByteArray("AT\r\n") << "";
    QTest::newRow("not hex") << "41 54\nZZ" << QByteArray()
                             << " : NEODESLÁNO – „ZZ“ na řádku 2 není šestnáctkový bajt";
}

void SendingExtrasTest::shouldSendHexBytesOrRefuseThemAll()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, sent);
    QFETCH(QString, status);

    FakeSerialLine line;
    Terminal window(line);
    control<QPushButton>(window, "Command8")->click();
    QAction *hex = menuItem(control<SendBox>(window, "Text4"), QStringLiteral("Šestnáctkově"));
    QVERIFY(hex && !hex->isChecked());
    hex->setChecked(true);
    auto *statusLine = control<QLineEdit>(window, "Text2");
    const QString before = statusLine->text();
    control<SendBox>(window, "Text4")->setPlainText(box);
    control<QPushButton>(window, "Command4")->click();
    QCOMPARE(line.sent, sent.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{sent});
    QCOMPARE(statusLine->text(),
        status.isEmpty() ? before : control<QLineEdit>(window, "Text1")->text() + status);

    // What goes out next takes a refusal back: it no longer holds.
    control<SendBox>(window, "Text4")->setPlainText("0D");
    control<QPushButton>(window, "Command4")->click();
    QCOMPARE(line.sent.last(), QByteArray("\r"));
    QCOMPARE(statusLine->text(), before);
    hex->setChecked(false);
}

// Ctrl+Up walks back through what was sent, newest first, also in the next
// run; Ctrl+Down comes back to what the box held. A text of a megabyte is
// kept too, but not in the settings, which every start reads; and where only
// the operator reads it, as it may hold a password, in a folder an older
// version made readable by all too.
void SendingExtrasTest::shouldWalkWhatWasSentBefore()
{
    const QString large = (QString(63, u'A') + u'\n').repeated(16 * 1024);
    const QString sentFolder
        = QFileInfo(rememberedSettings().fileName()).dir().filePath(QStringLiteral("sent"));
    QVERIFY(QDir().mkpath(sentFolder));
    QVERIFY(QFile::setPermissions(sentFolder,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    FakeSerialLine line;
    {
        Terminal window(line);
        auto *box = control<SendBox>(window, "Text4");
        for (const QString &text :
            {QStringLiteral("AT"), large, QStringLiteral("ATI"), QStringLiteral("AT")}) {
            box->setPlainText(text);
            control<QPushButton>(window, "Command4")->click();
        }
    }
    QVERIFY(QFileInfo(rememberedSettings().fileName()).size() < 4096);
    QCOMPARE(QFileInfo(sentFolder).permissions()
            & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
        QFile::Permissions());
    Terminal window(line);
    auto *box = control<SendBox>(window, "Text4");
    box->setPlainText("typed");
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(box, key, Qt::ControlModifier);
        return box->toPlainText();
    };
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("AT"));
    QCOMPARE(press(Qt::Key_Up), QStringLiteral("ATI"));
    QVERIFY(press(Qt::Key_Up) == large);
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("ATI"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("AT"));
    QCOMPARE(press(Qt::Key_Down), QStringLiteral("typed"));
    QTest::keyClick(box, Qt::Key_Up); // the caret, not the history
    QCOMPARE(box->toPlainText(), QStringLiteral("typed"));
}

// The walk ends at the fiftieth text sent before, in this run and the next.
void SendingExtrasTest::shouldKeepTheFiftyNewestTextsSent()
{
    FakeSerialLine line;
    {
        Terminal window(line);
        auto *box = control<SendBox>(window, "Text4");
        for (int i = 1; i <= 52; ++i) {
            box->setPlainText(QStringLiteral("ATS%1").arg(i));
            control<QPushButton>(window, "Command4")->click();
        }
    }
    Terminal window(line);
    auto *box = control<SendBox>(window, "Text4");
    for (int i = 52; i >= 3; --i) {
        QTest::keyClick(box, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(box->toPlainText(), QStringLiteral("ATS%1").arg(i));
    }
    QTest::keyClick(box, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(box->toPlainText(), QStringLiteral("ATS3"));
}

void SendingExtrasTest::shouldHoldABreakForAQuarterOfASecond()
{
    FakeSerialLine line;
    Terminal window(line);
    auto *status = control<QLineEdit>(window, "Text2");
    menuItem(control<SendBox>(window, "Text4"), QStringLiteral("Odeslat BREAK"))->trigger();
    QCOMPARE(line.calls.filter("BREAK"), QStringList{"BREAK 1"});
    QVERIFY(status->text().endsWith(" : BREAK 250 ms"));
    QElapsedTimer held;
    held.start();
    QTRY_COMPARE_WITH_TIMEOUT(
        line.calls.filter("BREAK"), (QStringList{"BREAK 1", "BREAK 0"}), 1000);
    QVERIFY(held.elapsed() >= 240);
    QCOMPARE(status->text(), QString());
}

// A file's bytes go out as they are: every value, no code page, no change
// of line breaks; the status line counts down, then says what it said.
void SendingExtrasTest::shouldSendAFileByteForByte()
{
    QByteArray contents;
    for (int i = 0; i < 4096; ++i)
        contents += everyByteValue();
    const QString path = folder.filePath("every-byte.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    file.close();

    PtyWindow shown;
    Device device(shown.pty);
    const QString opened = shown.status();
    AnsweredFileDialog dialog(path);
    QVERIFY(shown.item(QStringLiteral("Odeslat soubor…")));
    shown.item(QStringLiteral("Odeslat soubor…"))->trigger();
    QVERIFY2(shown.status().contains(" : ODESÍLÁ SE – zbývá "), qPrintable(shown.status()));
    QTRY_COMPARE_WITH_TIMEOUT(device.size(), contents.size(), 10000);
    QVERIFY(device.bytes() == contents);
    QTRY_COMPARE(shown.status(), opened);
}

// A file dropped on the box goes out as it is, and nothing of it is pasted.
void SendingExtrasTest::shouldSendAFileDroppedOnTheSendBox()
{
    const QString path = folder.filePath("dropped.txt");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("AT\nATZ\n");
    }
    FakeSerialLine line;
    Terminal window(line);
    auto *box = control<SendBox>(window, "Text4");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box->viewport(), &drop);
    QTRY_COMPARE(line.sent, QList<QByteArray>{"AT\nATZ\n"});
    QCOMPARE(box->toPlainText(), QString());
}

// 20 MiB go out a piece at a time as the line takes them: the window keeps
// answering and memory stays where it was.
void SendingExtrasTest::shouldSendALargeFileWithTheWindowAnsweringAndMemoryFlat()
{
    const QString path = folder.filePath("large.bin");
    const QByteArray contents = randomBytes(20 << 20, 21);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    }
    PtyWindow shown;
    Device device(shown.pty, &contents);
    const long before = residentKiB();
    long highest = before;
    qint64 mostWaiting = 0;
    int turns = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ++turns;
        highest = std::max(highest, residentKiB());
        mostWaiting = std::max(mostWaiting, shown.line.unsentBytes());
    });
    probe.start(10);
    AnsweredFileDialog dialog(path);
    shown.item(QStringLiteral("Odeslat soubor…"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(device.size(), contents.size(), 60000);
    QVERIFY(device.matches());
    QVERIFY2(turns > 20, qPrintable(QString::number(turns)));
    // What waits in the line is all the file that is in memory at once.
    QVERIFY2(mostWaiting <= 128 * 1024, qPrintable(QString::number(mostWaiting)));
#ifndef __SANITIZE_ADDRESS__ // which keeps freed memory aside for a while
    QVERIFY2(highest - before < 8 * 1024, qPrintable(QString::number(highest - before)));
#endif
}

// Paced, each byte comes a set time after the one before, and more after a
// line break, measured where the device receives them.
void SendingExtrasTest::shouldKeepThePace_data()
{
    QTest::addColumn<int>("characterDelay"); // ms after each byte
    QTest::addColumn<int>("lineDelay"); // ms more after each line's end (CR LF)
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("5 ms a character") << 5 << 0 << QByteArray(100, 'x');
    QTest::newRow("100 ms a line") << 0 << 100 << QByteArray("a\nb\nc\nd");
    QTest::newRow("both") << 2 << 50 << QByteArray("AT\nATI\nATZ");
}

void SendingExtrasTest::shouldKeepThePace()
{
    QFETCH(int, characterDelay);
    QFETCH(int, lineDelay);
    QFETCH(QByteArray, text);

    PtyWindow shown;
    Device device(shown.pty);
    shown.item(QStringLiteral("Prodleva mezi znaky %1 ms").arg(characterDelay))->trigger();
    shown.item(QStringLiteral("Prodleva po řádku %1 ms").arg(lineDelay))->trigger();
    control<SendBox>(shown.window, "Text4")->setPlainText(QString::fromLatin1(text));
    control<QPushButton>(shown.window, "Command4")->click();
    const QByteArray sent = QByteArray(text).replace("\n", "\r\n");
    QVERIFY(waitUntil([&] { return device.size() == sent.size(); }, 10000));
    QCOMPARE(device.bytes(), sent);
    // Bytes at the pace, as the device reads them: a reader the machine is
    // late to wake for a byte sees the next one as much sooner, so what the
    // gap before was late by counts to the next one, and at most one gap in
    // twenty may be short even so, where bytes handed over in bursts would
    // make most of them short; a line's end waits at least half its delay (a
    // busy machine has been seen to wake the reader 21 ms late for the line
    // before it, which shortens the gap after it as much), where a line end
    // left out of the pace shows no gap at all; and the whole takes the
    // pace's time, within half again, so a delay kept short throughout
    // shows there.
    const QList<qint64> times = device.times();
    qint64 paced = 0;
    int shortGaps = 0;
    qint64 lateBefore = 0;
    for (qsizetype i = 1; i < times.size(); ++i) {
        const bool afterLine = sent[i - 1] == '\n';
        const qint64 delay = characterDelay + (afterLine ? lineDelay : 0);
        paced += delay;
        const qint64 gap = times[i] - times[i - 1];
        shortGaps += gap + lateBefore < delay - std::max<qint64>(2, delay / 20) ? 1 : 0;
        lateBefore = std::max<qint64>(0, gap - delay);
        QVERIFY2(!afterLine || gap >= lineDelay / 2,
            qPrintable(QStringLiteral("%1 ms after a line's end").arg(gap)));
    }
    QVERIFY2(shortGaps * 20 <= times.size() - 1,
        qPrintable(QStringLiteral("%1 gaps shorter than the pace").arg(shortGaps)));
    const qint64 took = times.last() - times.first();
    QVERIFY2(took >= paced * 9 / 10 && took <= paced * 3 / 2 + 100,
        qPrintable(QStringLiteral("%1 ms for %2 ms of pace").arg(took).arg(paced)));
}

// Escape stops a send midway: the status line says how many bytes did not
// go out, and the device has the rest, exactly.
void SendingExtrasTest::shouldCountWhatDidNotGoOutWhenStopped()
{
    PtyWindow shown;
    shown.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    Device device(shown.pty);
    const QString opened = shown.status();
    shown.item("Prodleva mezi znaky 2 ms")->trigger();
    const QByteArray text(2000, 'z');
    control<SendBox>(shown.window, "Text4")->setPlainText(QString::fromLatin1(text));
    control<QPushButton>(shown.window, "Command4")->click();
    QTRY_VERIFY_WITH_TIMEOUT(device.size() > 100, 5000);
    QTest::keyClick(&shown.window, Qt::Key_Escape);
    const QRegularExpressionMatch notSent
        = QRegularExpression(" – neodesláno ([0-9\u00A0]+) B$").match(shown.status());
    QVERIFY2(notSent.hasMatch() && shown.status().startsWith(opened), qPrintable(shown.status()));
    const qint64 count = notSent.captured(1).remove(QChar(0xA0)).toLongLong();
    QTest::qWait(300); // what the line took goes on out
    QCOMPARE(device.size() + count, text.size());
}

// "ZAVŘÍT COM" stops a file midway and closes the port: the status line
// counts what did not go out, and the device has the rest, exactly.
void SendingExtrasTest::shouldCountWhatOfAFileDidNotGoOutWhenClosed()
{
    const QString path = folder.filePath("slow.txt");
    const QByteArray contents = randomBytes(3000, 5);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    }
    PtyWindow shown;
    shown.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    Device device(shown.pty);
    shown.item("Prodleva mezi znaky 2 ms")->trigger();
    AnsweredFileDialog dialog(path);
    shown.item(QStringLiteral("Odeslat soubor…"))->trigger();
    QVERIFY(waitUntil([&] { return device.size() > 200; }, 5000));
    control<QPushButton>(shown.window, "Command9")->click();
    QVERIFY(waitUntil([&] { return shown.status().contains(" : ZAVŘEN"); }, 8000));
    const QString closed = shown.status();
    QVERIFY2(closed.contains(" : ZAVŘEN – neodesláno "), qPrintable(closed));
    QTest::qWait(200);
    QCOMPARE(device.size() + notSentIn(closed), contents.size());
    QVERIFY(device.bytes() == contents.left(device.size()));

    // The send ended with the port: Escape has nothing left to stop.
    QTest::keyClick(&shown.window, Qt::Key_Escape);
    QCOMPARE(shown.status(), closed);
}

// A device pulled out in the middle of a send ends the send there: the
// status line says the port was lost and how much did not go out, and goes
// on saying it. The pty's own buffer, lost with it, is all it may not
// count.
void SendingExtrasTest::shouldEndASendCutOffByALostPort_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("lostInThePty");
    QTest::newRow("a file") << true << qint64(16 << 20) << qint64(256 << 10);
    QTest::newRow("a paced text") << false << qint64(2000) << qint64(100);
}

void SendingExtrasTest::shouldEndASendCutOffByALostPort()
{
    QFETCH(bool, file);
    QFETCH(qint64, size);
    QFETCH(qint64, lostInThePty);
    PtyWindow shown;
    const QString mode = control<QLineEdit>(shown.window, "Text1")->text();
    Device device(shown.pty);
    if (file) {
        const QString path = folder.filePath("long.bin");
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write(randomBytes(size, 7)) == size);
        written.close();
        AnsweredFileDialog dialog(path);
        shown.item(QStringLiteral("Odeslat soubor…"))->trigger();
    } else {
        shown.item("Prodleva mezi znaky 2 ms")->trigger();
        control<SendBox>(shown.window, "Text4")->setPlainText(QString(size, u'z'));
        control<QPushButton>(shown.window, "Command4")->click();
    }
    QVERIFY(waitUntil([&] { return device.size() > size / 20; }, 5000));
    device.stop();
    shown.pty.hangUp();

    const QString lost = mode + " : ZAVŘEN – port odpojen – neodesláno ";
    QVERIFY2(waitUntil([&] { return shown.status().startsWith(lost); }, 3000),
        qPrintable(shown.status()));
    QTest::qWait(500); // ticks that would count on, or say the send went out
    QVERIFY2(shown.status().startsWith(lost), qPrintable(shown.status()));
    const qint64 notSent = notSentIn(shown.status());
    QVERIFY2(notSent <= size - device.size() && notSent >= size - device.size() - lostInThePty,
        qPrintable(QStringLiteral("%1 B not sent, %2 B received of %3 B")
                       .arg(notSent)
                       .arg(device.size())
                       .arg(size)));
}

// A break ends without bringing back what the status line said before it
// when the port was closed or lost meanwhile.
void SendingExtrasTest::shouldNotSayOpenAfterABreakOnAPortClosedOrLost_data()
{
    QTest::addColumn<bool>("pulledOut");
    QTest::addColumn<QString>("verdict");
    QTest::newRow("pulled out") << true << " : ZAVŘEN – port odpojen";
    QTest::newRow("closed") << false << " : ZAVŘEN";
}

void SendingExtrasTest::shouldNotSayOpenAfterABreakOnAPortClosedOrLost()
{
    QFETCH(bool, pulledOut);
    QFETCH(QString, verdict);
    PtyWindow shown;
    const QString mode = control<QLineEdit>(shown.window, "Text1")->text();
    shown.item(QStringLiteral("Odeslat BREAK"))->trigger();
    QCOMPARE(shown.status(), mode + " : BREAK 250 ms");
    if (pulledOut)
        shown.pty.hangUp();
    else
        control<QPushButton>(shown.window, "Command9")->click();
    QVERIFY(waitUntil([&] { return shown.status() == mode + verdict; }, 3000));
    QTest::qWait(400); // past the break's end
    QCOMPARE(shown.status(), mode + verdict);
}

// A send cut off by "ZAVŘÍT COM" is over: the next one, on another port,
// ends with that port's status line.
void SendingExtrasTest::shouldNameThePortASendEndsOn()
{
    PtyWindow shown;
    Device device(shown.pty);
    shown.item("Prodleva mezi znaky 2 ms")->trigger();
    auto *box = control<SendBox>(shown.window, "Text4");
    box->setPlainText(QString(2000, u'z'));
    control<QPushButton>(shown.window, "Command4")->click();
    QVERIFY(waitUntil([&] { return device.size() > 100; }, 5000));
    control<QPushButton>(shown.window, "Command9")->click();
    QVERIFY(waitUntil([&] { return shown.status().contains(" : ZAVŘEN"); }, 3000));

    PtyPair other;
    openOnPty(shown.window, other, "115200");
    const QString opened = shown.status();
    QCOMPARE(opened, other.portPath() + ":115200 : OTEVŘEN");
    box->setPlainText(QStringLiteral("ok"));
    control<QPushButton>(shown.window, "Command4")->click();
    QVERIFY2(waitUntil([&] { return shown.status() == opened; }, 3000), qPrintable(shown.status()));
}

QTEST_MAIN(SendingExtrasTest)
#include "tst_sendingextras.moc"
