// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// File transfers in the window over a pty, with lrzsz's programs as the
// device on its far end: files sent to rz from the send box's menu and
// received from sz by themselves arrive byte for byte, the protocol's bytes
// are no text, Escape and "ZAVŘÍT COM" cancel so that the device stops, and
// a device lost midway claims nothing that was not on the disk.
#include "Fixtures.h"
#include "LrzszPeer.h"
#include "PtyPair.h"
#include "receive/ReceiveView.h"
#include "serial/SerialPortLine.h"
#include "terminal/StatusLine.h"
#include "terminal/Terminal.h"
#include "terminal/Transferring.h"
#include "text/Reasons.h"
#include "text/Windows1250.h"
#include "widgets/Remembered.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every byte value, with a reply rule's trigger between them.
QByteArray contents(qsizetype size)
{
    // Each pass adds "SECRET\r\n" and every byte value, and the result is cut to exactly `size`
    // bytes. Equal sizes always give equal contents, so a received file can be compared against a
    // fresh call.
    QByteArray bytes;
    while (bytes.size() < size)
        bytes += "SECRET\r\n" + everyByteValue();
    return bytes.first(size);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be read yields "(missing)", which matches no contents and shows up in
    // failure output.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The window open on a pty, lrzsz's program on its far end working in
// the folder "device", and received files going to "in".
struct OnPty {
    OnPty()
    {
        // The device works in "device" and received files go to "in". The constructor opens the
        // port at 115200, then chooses the receive folder through the receive box's menu. The
        // dialog's answer is set up before the menu opens it.
        QDir(dir.path()).mkdir("device");
        QDir(dir.path()).mkdir("in");
        window.show();
        openOnPty(window, pty, "115200");
        AnsweredFileDialog folderDialog(in(""));
        chooseInMenu(
            control<QWidget>(window, "Text5"), {"Přijmout soubor", "Složka pro přijaté soubory…"});
    }
    QString at(const QString &name) const { return dir.filePath("device/" + name); }
    QString in(const QString &name) const { return dir.filePath("in/" + name); }
    QString status() { return control<StatusLine>(window, "Text2")->text(); }
    QString mode() { return control<QWidget>(window, "Text1")->property("text").toString(); }
    QProgressBar *bar() { return control<QProgressBar>(window, "transferProgress"); }
    QString received() { return control<ReceiveView>(window, "Text5")->text(); }
    // The recording's text so far, once it has stopped.
    QByteArray stopRecording()
    {
        // Choosing the recording item again stops the recording, after which record.txt is read
        // whole.
        chooseInReceiveMenu(window, "Průběžný záznam…");
        return readFile(dir.filePath("record.txt"));
    }

    // Members are built in declaration order: the folder, the pty, the line, the window on that
    // line, then the device on the pty in the folder's "device" subfolder. They are destroyed in
    // reverse, so the device goes first.
    QTemporaryDir dir;
    PtyPair pty;
    SerialPortLine line;
    Terminal window{line};
    LrzszDevice device{pty, dir.filePath("device")};
};

} // namespace

class TransferOverPtyTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and removes stored reply rules, so a rule remembered by one test never
    // answers in another.
    void init() { rememberedSettings().remove("replyRules"); }
    void shouldSendFilesToRzFromTheMenu_data();
    void shouldSendFilesToRzFromTheMenu();
    void shouldReceiveFromSzByItselfAsNoText();
    void shouldCancelSoThatTheDeviceStops_data();
    void shouldCancelSoThatTheDeviceStops();
    void shouldClaimNothingMoreWhenTheDeviceIsLost();
};

void TransferOverPtyTest::shouldSendFilesToRzFromTheMenu_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    // Rows cover a large file holding every byte value, an empty file, a Czech name with spaces,
    // and three files whose sizes total 1281.
    QTest::newRow("every byte value") << QStringList{"data.bin"} << QList<int>{300'000};
    QTest::newRow("empty") << QStringList{"empty.bin"} << QList<int>{0};
    QTest::newRow("a Czech name with spaces")
        << QStringList{"měření teploty 1.txt"} << QList<int>{1025};
    QTest::newRow("three files") << QStringList{"a.bin", "b.bin", "c.bin"}
                                 << QList<int>{128, 129, 1024};
}

void TransferOverPtyTest::shouldSendFilesToRzFromTheMenu()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);

    OnPty on;
    // The recording starts before the transfer so that it captures the ZMODEM start and done
    // notes.
    on.window.startRecording(on.dir.filePath("record.txt"));
    QStringList paths;
    qint64 total = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        paths << on.dir.filePath(names[i]);
        writeFile(paths.last(), contents(sizes[i]));
        total += sizes[i];
    }
    // rz is started before the menu sends anything, so it is already waiting for the offer.
    QVERIFY(on.device.start("rz", {}));
    AnsweredFileDialog dialog(paths);
    chooseInMenu(control<QWidget>(on.window, "Text4"), {"Odeslat soubor protokolem", "ZMODEM"});
    QVERIFY(on.bar()->isVisible());

    // One file is named on its own, and three show as "3 soubory". The status then reads, for
    // example, "<mode> : ZMODEM HOTOVO – 3 soubory – <czechByteCount(1281)> B za <time> s".
    const QString what = names.size() == 1 ? names[0] : QString("%1 soubory").arg(names.size());
    const QString done
        = on.mode() + " : ZMODEM HOTOVO – " + what + " – " + czechByteCount(total) + " B za ";
    QTRY_VERIFY_WITH_TIMEOUT(on.status().startsWith(done), 20000);
    QVERIFY2(on.status().endsWith(" s"), qPrintable(on.status()));
    QVERIFY(!on.bar()->isVisible());
    // An exit code of 0 shows that rz took every file.
    QTRY_VERIFY_WITH_TIMEOUT(on.device.hasExited(), 5000);
    QCOMPARE(on.device.exitCode(), 0);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray arrived = readFile(on.at(names[i]));
        QCOMPARE(arrived.size(), sizes[i]);
        QVERIFY(arrived == contents(sizes[i]));
    }
    const QByteArray record = on.stopRecording();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The recording holds each file's own start and done notes, with that file's size, encoded
        // in Windows-1250.
        QVERIFY(record.contains(Windows1250::encode("ZMODEM ZAČÁTEK – " + names[i])));
        QVERIFY(record.contains(Windows1250::encode(
            "ZMODEM HOTOVO – " + names[i] + " – " + czechByteCount(sizes[i]) + " B za ")));
    }
}

// sz's offer starts the receive by itself; the receive box and the reply
// rules hear what the device says before and after, and nothing of the
// transfer.
void TransferOverPtyTest::shouldReceiveFromSzByItselfAsNoText()
{
    // The contents contain "SECRET" throughout, so a rule on it would fire many times if transfer
    // bytes reached the rules. Exactly one "answered" in the recording shows that only the line
    // written after the transfer was heard.
    rememberReplyRule("SECRET", "answered\\r");
    OnPty on;
    on.window.startRecording(on.dir.filePath("record.txt"));
    const QString name = "měření teploty 1.txt";
    writeFile(on.at(name), contents(200'000));
    QVERIFY(on.device.start("sz", {name}));

    QTRY_VERIFY_WITH_TIMEOUT(
        on.status().startsWith(on.mode() + " : ZMODEM HOTOVO – " + name + " – 200"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(on.device.hasExited(), 5000);
    QCOMPARE(on.device.exitCode(), 0);
    QVERIFY(readFile(on.in(name)) == contents(200'000));

    on.pty.writeAsDevice("SECRET after\r\n");
    // The receive box holds only what sz printed before its offer and the line written afterwards,
    // with none of the protocol's bytes.
    QTRY_COMPARE_WITH_TIMEOUT(on.received(), QStringLiteral("rz\r\nSECRET after\r\n"), 3000);
    // The reply rule answered that later line with its nine bytes.
    QCOMPARE(on.pty.readAsDevice(9), QByteArray("answered\r"));
    QCOMPARE(on.stopRecording().count("answered"), 1);
}

void TransferOverPtyTest::shouldCancelSoThatTheDeviceStops_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("ZAVŘÍT COM") << false;
}

void TransferOverPtyTest::shouldCancelSoThatTheDeviceStops()
{
    QFETCH(bool, byEscape);

    OnPty on;
    QVERIFY(QTest::qWaitForWindowActive(&on.window));
    // 32 MiB of random bytes, so the transfer is still running when it is cancelled.
    constexpr int size = 32 << 20;
    const QString path = on.dir.filePath("big.bin");
    writeFile(path, randomBytes(size));
    QSignalSpy said(control<StatusLine>(on.window, "Text2"), &StatusLine::said);
    QVERIFY(on.device.start("rz", {}));
    AnsweredFileDialog dialog(QStringList{path});
    chooseInMenu(control<QWidget>(on.window, "Text4"), {"Odeslat soubor protokolem", "ZMODEM"});
    // A bar value above 0 shows that bytes are already flowing before the cancel.
    QTRY_VERIFY_WITH_TIMEOUT(on.bar()->value() > 0, 20000);

    if (byEscape)
        QTest::keyClick(&on.window, Qt::Key_Escape);
    else
        control<QPushButton>(on.window, "Command9")->click();
    QTRY_VERIFY_WITH_TIMEOUT(on.device.hasExited(), 10000);
    // A non-zero exit shows that rz stopped on the cancel instead of finishing.
    QVERIFY(on.device.exitCode() != 0);
    QTRY_VERIFY(!on.bar()->isVisible());
    const QString cancelled = on.mode() + " : ZMODEM ZRUŠENO – big.bin – přeneseno ";
    // The status line's text may change again after the cancel note, for example to "ZAVŘEN" on
    // close. The note is therefore searched for in every text the status line said.
    const auto saidCancelled = [&] {
        for (const QList<QVariant> &words : std::as_const(said))
            if (words[0].toString().startsWith(cancelled))
                return words[0].toString();
        return QString();
    };
    QTRY_VERIFY(!saidCancelled().isEmpty());
    QVERIFY2(
        saidCancelled().endsWith(" z " + czechByteCount(size) + " B"), qPrintable(saidCancelled()));
    if (!byEscape)
        QTRY_COMPARE(on.status(), on.mode() + " : ZAVŘEN");
}

// The port goes away midway: the transfer fails saying so, and its note
// counts exactly what is in the part kept for a resume.
void TransferOverPtyTest::shouldClaimNothingMoreWhenTheDeviceIsLost()
{
    OnPty on;
    constexpr int size = 32 << 20;
    writeFile(on.at("big.bin"), randomBytes(size));
    auto *transferring = on.window.findChild<Transferring *>();
    QVERIFY(transferring);
    QSignalSpy noted(transferring, &Transferring::noted);
    QSignalSpy said(control<StatusLine>(on.window, "Text2"), &StatusLine::said);
    QVERIFY(on.device.start("sz", {"big.bin"}));
    // Receiving writes into big.bin.part. Waiting until that file has bytes puts the loss in the
    // middle of the transfer.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(on.in("big.bin.part")).size() > 0, 20000);

    // The device is killed and the pty hung up, so the port itself goes away.
    on.device.kill();
    on.pty.hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(on.status(), on.mode() + " : ZAVŘEN – port odpojen", 3000);
    QVERIFY(!on.bar()->isVisible());
    QVERIFY(
        said.contains(QList<QVariant>{on.mode() + " : ZMODEM SELHAL – big.bin – port odpojen"}));
    QVERIFY(!noted.isEmpty());
    const QString last = noted.last().at(0).toString();
    // The count's digits may be grouped with no-break spaces. The spaces are removed before
    // parsing, and the count must equal the .part file's size exactly, stay below the full size,
    // and leave no finished file.
    const QRegularExpressionMatch counted = QRegularExpression(
        "^ZMODEM SELHAL – big.bin – port odpojen – přeneseno ([0-9\u00a0]+) z ")
                                                .match(last);
    QVERIFY2(counted.hasMatch(), qPrintable(last));
    const qint64 claimed = counted.captured(1).remove(QChar(0xa0)).toLongLong();
    QCOMPARE(claimed, QFileInfo(on.in("big.bin.part")).size());
    QVERIFY(claimed < size);
    QVERIFY(!QFile::exists(on.in("big.bin")));
}

QTEST_MAIN(TransferOverPtyTest)
#include "tst_transferoverpty.moc"
