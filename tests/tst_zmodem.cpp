// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "LrzszPeer.h"
#include "text/Reasons.h"
#include "transfer/ZmodemFrames.h"
#include "transfer/ZmodemOffer.h"
#include "transfer/ZmodemReceiver.h"
#include "transfer/ZmodemSender.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Zmodem;
using Verdict = Transfer::Verdict;

namespace {

// Every byte value in turn, so that each control and ZDLE, and CR after
// '@', appear.
QByteArray everyByte(qsizetype size)
{
    // Byte i holds i % 256, so each 256-byte span carries every value once. For example, 8 KiB
    // repeats the full set 32 times.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = char(index % 256);
    return bytes;
}

// A fixed seed gives the same bytes on each run; the seed defaults to 7. fillRange writes size / 4
// 32-bit words.
QByteArray noise(qsizetype size, quint32 seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// True only if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// A file that cannot be opened reads as "(missing)". So a missing file never matches an expected
// empty content, as in the empty.bin rows.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A 10 s wait for the other side to start and 1 s for each reply; all other limits stay at their
// defaults.
Transfer::Limits quickLimits()
{
    Transfer::Limits limits;
    limits.startMs = 10'000;
    limits.replyMs = 1'000;
    return limits;
}

// The frames a sender in a test sends, each to be fed whole or in pieces.
struct FakeSender {
    // One encoder builds every frame of a FakeSender.
    Encoder encoder;

    // The offer is a ZRQINIT hex header, then a ZFILE binary header carrying the conversion flags,
    // then one ZCRCW subpacket holding name, NUL, fields, NUL, all with 32-bit CRCs. The first
    // field is the size the receiver holds the data against: "10 0" with five data bytes fails as
    // shorter than offered.
    QByteArray offer(
        const QByteArray &name, const QByteArray &fields, quint8 conversion = binaryFile)
    {
        return encoder.hexHeader(Header::at(ZRQINIT, 0))
            + encoder.binaryHeader(Header::withFlags(ZFILE, conversion), true)
            + encoder.subpacket(name + '\0' + fields + '\0', ZCRCW, true);
    }
    // One ZDATA header at the given position, one ZCRCE subpacket, then ZEOF at the end position:
    // data(0, "hello") ends with ZEOF at 5.
    QByteArray data(qint64 at, const QByteArray &bytes)
    {
        return encoder.binaryHeader(Header::at(ZDATA, at), true)
            + encoder.subpacket(bytes, ZCRCE, true)
            + encoder.binaryHeader(Header::at(ZEOF, at + bytes.size()), true);
    }
    QByteArray finish() { return encoder.hexHeader(Header::at(ZFIN, 0)); }
};

// A single Decoder receives every slice, so frames split across slices test that it keeps its
// state between feeds. The last slice may be shorter: 10 bytes in pieces of 4 go as 4, 4 and 2.
QList<Frame> decodeInPieces(QByteArrayView bytes, qsizetype piece)
{
    Decoder decoder;
    QList<Frame> frames;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        frames += decoder.feed(bytes.sliced(at, std::min(piece, bytes.size() - at)));
    return frames;
}

// One side of a megabyte's transfer against the device's program: to rz
// when sending, from sz when receiving.
struct MegabyteSession {
    // The megabyte is written into whichever folder sends: here when this side sends to rz, device
    // when sz sends to this side.
    explicit MegabyteSession(bool sending)
        : sending(sending)
    {
        // This body runs after every member below is initialised, so contents, here and device are
        // ready to use.
        writeFile((sending ? here : device).filePath("data.bin"), contents);
        if (sending)
            transfer = std::make_unique<ZmodemSender>(
                QStringList{here.filePath("data.bin")}, quickLimits());
        else
            transfer = std::make_unique<ZmodemReceiver>(ReceiveFolder(here.path()), quickLimits());
    }
    // rz gets no arguments. sz is given data.bin, the file the constructor wrote into the device
    // folder.
    bool start()
    {
        return peer.start(sending ? "rz" : "sz", sending ? QStringList() : QStringList{"data.bin"});
    }
    // The file is read back from the receiving side's folder.
    QByteArray arrived() const { return readFile((sending ? device : here).filePath("data.bin")); }

    const bool sending;
    // 1 << 20 is one MiB of seeded noise.
    const QByteArray contents = noise(1 << 20);
    // The two folders must stay declared before peer, since peer is built from device.path() in
    // declaration order.
    QTemporaryDir here, device;
    LrzszPeer peer{device.path()};
    // Held through the Transfer base, so one run call drives either direction.
    std::unique_ptr<Transfer> transfer;
};

// VmRSS is given in KiB: a line "VmRSS:   12345 kB" gives 12345 × 1024 = 12641280 bytes. Returns
// -1 if the file cannot be read or holds no such line.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

} // namespace

class ZmodemTest : public QObject {
    Q_OBJECT

private slots:
    void shouldDecodeWhatItEncodesInAnyPieces_data();
    void shouldDecodeWhatItEncodesInAnyPieces();
    void shouldReportACorruptFrame_data();
    void shouldReportACorruptFrame();
    void shouldEscapeWhatTheLineCannotCarry_data();
    void shouldEscapeWhatTheLineCannotCarry();
    void shouldNoticeTheDevicesCancel();
    void shouldFindAnOfferInAnyPieces_data();
    void shouldFindAnOfferInAnyPieces();

    void shouldFailWhenTheDeviceNeverStarts_data();
    void shouldFailWhenTheDeviceNeverStarts();
    void shouldAskAgainAndGiveUpWhenTheSenderFallsSilent();
    void shouldSendEofAgainWhenUnanswered();
    void shouldKeepAnOfferedNameInsideTheFolder_data();
    void shouldKeepAnOfferedNameInsideTheFolder();
    void shouldNotCallWholeAFileShorterThanOffered();
    void shouldLeaveAlonePartsThatAreNotItsOwn();

    void shouldSendToRz_data();
    void shouldSendToRz();
    void shouldReceiveFromSz_data();
    void shouldReceiveFromSz();
    void shouldRecoverFromSpoiledBytes_data();
    void shouldRecoverFromSpoiledBytes();
    void shouldEndWhenTheDeviceCancels_data();
    void shouldEndWhenTheDeviceCancels();
    void shouldCancelOnEscape_data();
    void shouldCancelOnEscape();
    void shouldClaimOnlyConfirmedBytesWhenTheLineIsLost_data();
    void shouldClaimOnlyConfirmedBytesWhenTheLineIsLost();
    void shouldResumeACutOffReceive();
    void shouldSendSeveralFilesPassingOverASkip();
    void shouldReceiveSeveralFiles();
    void shouldMoveAGigabyteAtFlatMemory();
    void shouldReportTheSpeedBesideLrzszOwn();
};

// Each row gives the encoded bytes and what must be decoded from them: header type, position, CRC
// width, and any subpacket data.
void ZmodemTest::shouldDecodeWhatItEncodesInAnyPieces_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("crc32");
    QTest::addColumn<QByteArray>("data");

    Encoder encoder;
    const QByteArray controls = everyByte(256);
    // A hex header must always decode with crc32 false.
    QTest::newRow("hex") << encoder.hexHeader(Header::at(ZRPOS, 0x12345678)) << int(ZRPOS)
                         << qint64(0x12345678) << false << QByteArray();
    QTest::newRow("binary, 16-bit CRC") << encoder.binaryHeader(Header::at(ZEOF, 1025), false)
                                        << int(ZEOF) << qint64(1025) << false << QByteArray();
    QTest::newRow("binary, 32-bit CRC") << encoder.binaryHeader(Header::at(ZEOF, 0x18111318), true)
                                        << int(ZEOF) << qint64(0x18111318) << true << QByteArray();
    QTest::newRow("data, 16-bit CRC") << encoder.binaryHeader(Header::at(ZDATA, 0), false)
            + encoder.subpacket(controls, ZCRCE, false)
                                      << int(ZDATA) << qint64(0) << false << controls;
    QTest::newRow("data, 32-bit CRC") << encoder.binaryHeader(Header::at(ZDATA, 7), true)
            + encoder.subpacket(controls, ZCRCE, true)
                                      << int(ZDATA) << qint64(7) << true << controls;
    Encoder escaping;
    escaping.setEscapeControls(true);
    QTest::newRow("controls escaped") << escaping.binaryHeader(Header::at(ZDATA, 1), true)
            + escaping.subpacket(controls, ZCRCE, true)
                                      << int(ZDATA) << qint64(1) << true << controls;
    // XON and XOFF bytes, in both plain and high-bit forms, are inserted into the header and the
    // subpacket. The decoder must skip them and still find the same header and the two data bytes.
    QTest::newRow("XON and XOFF of the line dropped")
        << encoder.binaryHeader(Header::at(ZDATA, 2), true).insert(3, "\x11\x93")
            + encoder.subpacket("ab", ZCRCE, true).insert(1, "\x13")
        << int(ZDATA) << qint64(2) << true << QByteArray("ab");
    // Text, stray stars and a lone ZDLE before the real header must be skipped without producing
    // any frame.
    QTest::newRow("garbage before") << "rz\r\n*x**\x18Z" + encoder.hexHeader(Header::at(ZSKIP, 0))
                                    << int(ZSKIP) << qint64(0) << false << QByteArray();
}

void ZmodemTest::shouldDecodeWhatItEncodesInAnyPieces()
{
    QFETCH(QByteArray, line);
    QFETCH(int, type);
    QFETCH(qint64, position);
    QFETCH(bool, crc32);
    QFETCH(QByteArray, data);

    // Every piece size from one byte up to the whole line is tried, so every split point falls
    // somewhere inside a frame.
    for (qsizetype piece = 1; piece <= line.size(); ++piece) {
        const QList<Frame> frames = decodeInPieces(line, piece);
        // A header always comes first, followed by exactly one subpacket frame when data is
        // expected.
        QCOMPARE(frames.size(), data.isEmpty() ? 1 : 2);
        QCOMPARE(frames[0].kind, Frame::Kind::Header);
        QCOMPARE(frames[0].header.type, type);
        QCOMPARE(frames[0].header.position(), position);
        QCOMPARE(frames[0].crc32, crc32);
        if (!data.isEmpty()) {
            QCOMPARE(frames[1].kind, Frame::Kind::Subpacket);
            QCOMPARE(frames[1].data, data);
            QCOMPARE(frames[1].end, ZCRCE);
        }
    }
}

// Each row gives a clean line, the index of one byte whose bit 0x04 is flipped (or -1 for no
// flip), and the frame kinds the decoder must report in order.
void ZmodemTest::shouldReportACorruptFrame_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("spoilAt");
    QTest::addColumn<QList<Frame::Kind>>("kinds");

    Encoder encoder;
    const QByteArray hex = encoder.hexHeader(Header::at(ZRPOS, 300));
    const QByteArray binary = encoder.binaryHeader(Header::at(ZDATA, 0), true);
    const QByteArray binary16 = encoder.binaryHeader(Header::at(ZDATA, 0), false);
    const QByteArray data = encoder.subpacket("some data", ZCRCG, true);
    const QByteArray data16 = encoder.subpacket("some data", ZCRCG, false);
    // A sound ZEOF header follows each case, so each row also checks the decoder finds its way
    // back after the damage.
    const QByteArray after = encoder.hexHeader(Header::at(ZEOF, 9));
    using K = Frame::Kind;
    QTest::newRow("hex header's digit")
        << hex + after << qsizetype(8) << QList{K::BadHeader, K::Header};
    QTest::newRow("binary header's byte")
        << binary + after << qsizetype(5) << QList{K::BadHeader, K::Header};
    QTest::newRow("binary header's 16-bit CRC")
        << binary16 + after << qsizetype(binary16.size() - 1) << QList{K::BadHeader, K::Header};
    // Two subpackets follow the header but only one BadSubpacket is expected, so after a bad
    // subpacket the following good one is not reported before the next header.
    QTest::newRow("subpacket's data, 32-bit CRC") << binary + data + data
            + after << binary.size() + 2 << QList{K::Header, K::BadSubpacket, K::Header};
    QTest::newRow("subpacket's data, 16-bit CRC") << binary16 + data16
            + after << binary16.size() + 2 << QList{K::Header, K::BadSubpacket, K::Header};
    QTest::newRow("subpacket's CRC") << binary + data + after << binary.size() + data.size() - 1
                                     << QList{K::Header, K::BadSubpacket, K::Header};
    // Data longer than longestSubpacket with no end marker is reported as bad, so an endless
    // subpacket cannot grow the buffer without bound.
    QTest::newRow("subpacket too long") << binary + QByteArray(longestSubpacket + 1, 'x')
            + after << qsizetype(-1) << QList{K::Header, K::BadSubpacket, K::Header};
}

void ZmodemTest::shouldReportACorruptFrame()
{
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, spoilAt);
    QFETCH(QList<Frame::Kind>, kinds);

    // XOR with 0x04 changes exactly one bit of the chosen byte.
    if (spoilAt >= 0)
        line[spoilAt] = char(line[spoilAt] ^ 0x04);
    QList<Frame::Kind> seen;
    for (const Frame &frame : Decoder().feed(line))
        seen.append(frame.kind);
    QCOMPARE(seen, kinds);
}

// Each row gives the escape-controls setting, the raw data and the expected start of the escaped
// subpacket.
void ZmodemTest::shouldEscapeWhatTheLineCannotCarry_data()
{
    QTest::addColumn<bool>("controls");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("encoded");

    // An escaped byte is ZDLE followed by the byte XOR 0x40: 0x18 becomes 0x18 'X', 0x10 becomes
    // 'P' and 0x98 becomes 0xd8. 0x01 is left as it is.
    QTest::newRow("ZDLE, DLE, XON, XOFF and their high forms")
        << false << QByteArray("\x18\x10\x11\x13\x98\x90\x91\x93\x01", 9)
        << QByteArray("\x18X\x18P\x18Q\x18S\x18\xd8\x18\xd0\x18\xd1\x18\xd3\x01", 17);
    // Only a CR that follows '@' is escaped, in both plain and high-bit forms: the leading CR
    // stays, the CR after '@' becomes 0x18 'M', and 0x8d after 0xc0 becomes 0x18 0xcd.
    QTest::newRow("CR after @ only")
        << false << QByteArray("\r@\r\xc0\x8d") << QByteArray("\r@\x18M\xc0\x18\xcd");
    // With controls escaped, 0x00 becomes 0x18 '@' and 0x80 becomes 0x18 0xc0, while space and
    // 0x7f pass unchanged.
    QTest::newRow("every control when asked") << true << QByteArray("\x00\x1f \x7f\x80\x9f", 6)
                                              << QByteArray("\x18@\x18_ \x7f\x18\xc0\x18\xdf", 10);
}

void ZmodemTest::shouldEscapeWhatTheLineCannotCarry()
{
    QFETCH(bool, controls);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, encoded);

    Encoder encoder;
    encoder.setEscapeControls(controls);
    // The data must be followed by ZDLE 'i', the frame end that ZCRCG sends.
    QVERIFY(encoder.subpacket(data, ZCRCG, true).startsWith(encoded + "\x18i"));
}

void ZmodemTest::shouldNoticeTheDevicesCancel()
{
    // Four CANs, then another byte, then one more CAN: the run is broken, so no frame is reported.
    const QList<Frame> four = Decoder().feed("\x18\x18\x18\x18x\x18");
    QVERIFY(four.isEmpty());
    // Five CANs in a row must produce exactly one Cancel frame, with nothing from the stars before
    // them or the backspaces after.
    const QList<Frame> five = Decoder().feed("**\x18\x18\x18\x18\x18\b\b\b");
    QCOMPARE(five.size(), 1);
    QCOMPARE(five[0].kind, Frame::Kind::Cancel);
}

// Each row gives a line and the index where the offer starts, or -1 where the line holds none.
void ZmodemTest::shouldFindAnOfferInAnyPieces_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<qsizetype>("offerAt");

    // "$ sz log.txt\r\n" is 14 bytes and "rz\r" 3 more, so the pads begin at 17.
    QTest::newRow("after a prompt") << QByteArray("$ sz log.txt\r\nrz\r**\x18"
                                                  "B00000000000000\r\n")
                                    << qsizetype(17);
    // Of three stars, only the last two belong to the offer, which starts at index 1.
    QTest::newRow("extra pads") << QByteArray("***\x18"
                                              "B0000")
                                << qsizetype(1);
    // Type 01 after the B is not an offer, so the line must pass through whole.
    QTest::newRow("a ZRINIT is none") << QByteArray("**\x18"
                                                    "B0100000000")
                                      << qsizetype(-1);
    // ZDLE followed by anything other than B does not start an offer, even after stars.
    QTest::newRow("text with stars") << QByteArray("** note **\x18"
                                                   "C00")
                                     << qsizetype(-1);
}

void ZmodemTest::shouldFindAnOfferInAnyPieces()
{
    QFETCH(QByteArray, line);
    QFETCH(qsizetype, offerAt);

    // A fresh detector is used for each piece size. Once an offer is found, later pieces go
    // straight to handed without being fed to the detector.
    for (qsizetype piece = 1; piece <= line.size(); ++piece) {
        ZmodemOffer detector;
        QByteArray shown;
        QByteArray handed;
        for (qsizetype at = 0; at < line.size(); at += piece) {
            const QByteArray part = line.mid(at, piece);
            if (!handed.isEmpty()) {
                handed += part;
                continue;
            }
            const ZmodemOffer::Found found = detector.feed(part);
            // Bytes before found.from are shown as text; the offer and everything after it are
            // handed on.
            shown += part.first(found.found ? found.from : part.size());
            handed = found.offer;
        }
        if (offerAt < 0) {
            QVERIFY(handed.isEmpty());
            continue;
        }
        QCOMPARE(handed, line.mid(offerAt));
        // The detector may hold back bytes that could begin an offer, so shown can be shorter than
        // the text before the offer. It must still match the start of that text.
        QVERIFY(line.first(offerAt).startsWith(shown.first(std::min(shown.size(), offerAt))));
    }
}

// The greeting is the hex header each side repeats while waiting: B00 from the sender and B01 from
// the receiver.
void ZmodemTest::shouldFailWhenTheDeviceNeverStarts_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<QByteArray>("greeting");
    QTest::newRow("sender") << true
                            << QByteArray("**\x18"
                                          "B00");
    QTest::newRow("receiver") << false
                              << QByteArray("**\x18"
                                            "B01");
}

// Time is passed in explicitly and never read from a clock, so the deadlines are exact.
void ZmodemTest::shouldFailWhenTheDeviceNeverStarts()
{
    QFETCH(bool, sending);
    QFETCH(QByteArray, greeting);

    QTemporaryDir folder;
    Transfer::Limits limits;
    limits.startMs = 3000;
    limits.replyMs = 1000;
    std::unique_ptr<Transfer> transfer;
    if (sending)
        transfer = std::make_unique<ZmodemSender>(QStringList{folder.filePath("none")}, limits);
    else
        transfer = std::make_unique<ZmodemReceiver>(ReceiveFolder(folder.path()), limits);
    int greetings = 0;
    qint64 now = 500;
    QByteArray output = transfer->takeOutput(4096, now);
    // Greetings go out at 500, 1500 and 2500. At 3500, 3000 after the start, the start limit has
    // passed, so the output is the cancel sequence and the loop ends with three greetings. The
    // 10'000 bound stops a transfer that never gives up.
    while (output.contains(greeting) && now < 10'000) {
        ++greetings;
        now = transfer->nextDeadline();
        output = transfer->takeOutput(4096, now);
    }
    QCOMPARE(transfer->status().verdict, Verdict::Failed);
    QCOMPARE(transfer->status().reason, TransferReasons::notStarted(3000));
    QCOMPARE(now, 3500);
    QCOMPARE(greetings, 3);
    QCOMPARE(output, cancelSequence());
}

void ZmodemTest::shouldAskAgainAndGiveUpWhenTheSenderFallsSilent()
{
    QTemporaryDir folder;
    Transfer::Limits limits;
    limits.replyMs = 1000;
    limits.faultsInARow = 4;
    ZmodemReceiver receiver(ReceiveFolder(folder.path()), limits);
    FakeSender sender;
    receiver.takeOutput(4096, 0);
    receiver.receive(sender.offer("a.bin", "100 0"), 10);
    const QByteArray askFromStart = Encoder().hexHeader(Header::at(ZRPOS, 0));
    QVERIFY(receiver.takeOutput(4096, 10).endsWith(askFromStart));
    QCOMPARE(receiver.nextDeadline(), 1010);
    for (qint64 now = 1010; now < 4010; now += 1000)
        QCOMPARE(receiver.takeOutput(4096, now), askFromStart);
    QCOMPARE(receiver.status().verdict, Verdict::Running);
    QCOMPARE(receiver.takeOutput(4096, 4010), cancelSequence());
    QCOMPARE(receiver.status().verdict, Verdict::Failed);
    QCOMPARE(receiver.status().reason, TransferReasons::noAnswer(1000));
    QVERIFY(QFile::exists(folder.filePath("a.bin.part")));
}

// The sender sends the data and a ZEOF at 3, but counts bytes done only once the receiver's ZRINIT
// answers. An unanswered ZEOF goes out again alone at 1010.
void ZmodemTest::shouldSendEofAgainWhenUnanswered()
{
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("a.bin"), "abc"));
    Transfer::Limits limits;
    limits.replyMs = 1000;
    ZmodemSender sender({folder.filePath("a.bin")}, limits);
    Encoder device;
    sender.takeOutput(4096, 0);
    sender.receive(
        device.hexHeader(Header::withFlags(ZRINIT, canFullDuplex | canOverlapIo | canCrc32)), 5);
    sender.takeOutput(4096, 5);
    sender.receive(device.hexHeader(Header::at(ZRPOS, 0)), 10);
    const QByteArray data = sender.takeOutput(4096, 10);
    const QByteArray eof = Encoder().binaryHeader(Header::at(ZEOF, 3), true);
    QVERIFY(data.endsWith(eof));
    QCOMPARE(sender.status().bytesDone, 0);
    QCOMPARE(sender.nextDeadline(), 1010);
    QCOMPARE(sender.takeOutput(4096, 1010), eof);
    sender.receive(
        device.hexHeader(Header::withFlags(ZRINIT, canFullDuplex | canOverlapIo | canCrc32)), 1100);
    QCOMPARE(sender.status().bytesDone, 3);
    // After the acknowledged ZEOF, the sender's next output holds a hex header of type 08.
    QVERIFY(sender.takeOutput(4096, 1100)
                .contains("**\x18"
                          "B08"));
    sender.receive(device.hexHeader(Header::at(ZFIN, 0)), 1200);
    // After the device's ZFIN, the sender writes "OO" and ends as Done.
    QCOMPARE(sender.takeOutput(4096, 1200), QByteArray("OO"));
    QCOMPARE(sender.status().verdict, Verdict::Done);
}

// Each row gives an offered name and the file name it must end up as inside the folder.
void ZmodemTest::shouldKeepAnOfferedNameInsideTheFolder_data()
{
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<QString>("landed");
    QTest::newRow("climbs out") << QByteArray("../../escaped.txt") << "escaped.txt";
    QTest::newRow("absolute") << QByteArray("/tmp/absolute.txt") << "absolute.txt";
    QTest::newRow("Czech") << QByteArray("měření teploty 1.txt") << "měření teploty 1.txt";
}

void ZmodemTest::shouldKeepAnOfferedNameInsideTheFolder()
{
    QFETCH(QByteArray, offered);
    QFETCH(QString, landed);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("a/b/folder"));
    const QString folder = root.filePath("a/b/folder");
    // Default limits; all frames are delivered at once, so no timer matters.
    ZmodemReceiver receiver{ReceiveFolder(folder)};
    FakeSender sender;
    receiver.takeOutput(4096, 0);
    receiver.receive(sender.offer(offered, "5 0") + sender.data(0, "hello") + sender.finish(), 10);
    QCOMPARE(receiver.status().verdict, Verdict::Done);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{landed});
    QCOMPARE(readFile(QDir(folder).filePath(landed)), QByteArray("hello"));
    // Only the "a" tree remains in the root, so nothing was written above the receive folder.
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), {"a"});
}

void ZmodemTest::shouldNotCallWholeAFileShorterThanOffered()
{
    QTemporaryDir folder;
    ZmodemReceiver receiver{ReceiveFolder(folder.path())};
    FakeSender sender;
    receiver.takeOutput(4096, 0);
    // The offer claims 10 bytes, but the ZEOF arrives at 5.
    receiver.receive(sender.offer("short.bin", "10 0") + sender.data(0, "12345"), 10);
    QCOMPARE(receiver.status().verdict, Verdict::Failed);
    QCOMPARE(receiver.status().reason, TransferReasons::shorterThanOffered());
    QCOMPARE(receiver.status().fileDone, 5);
    // The final name is never created, and the 5 received bytes stay in the .part file.
    QVERIFY(!QFile::exists(folder.filePath("short.bin")));
    QCOMPARE(readFile(folder.filePath("short.bin.part")), QByteArray("12345"));
    const QList<Transfer::Event> events = receiver.takeEvents();
    // Two events are expected, the second being the failure at 5 bytes.
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[1].verdict, Verdict::Failed);
    QCOMPARE(events[1].done, 5);
}

// A download of another program's, or a part of another size, is never
// continued.
void ZmodemTest::shouldLeaveAlonePartsThatAreNotItsOwn()
{
    // The 7-byte .part is not this offer's, so even when asked to resume, the receiver asks from
    // 0. The .part is left untouched and x.bin is written whole.
    QTemporaryDir folder;
    QVERIFY(writeFile(folder.filePath("x.bin.part"), "foreign"));
    ZmodemReceiver receiver{ReceiveFolder(folder.path())};
    FakeSender sender;
    receiver.takeOutput(4096, 0);
    receiver.receive(sender.offer("x.bin", "10 0", resumeFile), 10);
    QVERIFY(receiver.takeOutput(4096, 10).endsWith(Encoder().hexHeader(Header::at(ZRPOS, 0))));
    receiver.receive(sender.data(0, "0123456789") + sender.finish(), 20);
    QCOMPARE(receiver.status().verdict, Verdict::Done);
    QCOMPARE(readFile(folder.filePath("x.bin.part")), QByteArray("foreign"));
    QCOMPARE(readFile(folder.filePath("x.bin")), QByteArray("0123456789"));
}

// Sizes 128/129 and 1024/1025 sit on both sides of 128 and 1024 bytes. The options list is passed
// to the device program.
void ZmodemTest::shouldSendToRz_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("every byte") << "every.bin" << everyByte(64 << 10) << QStringList();
    QTest::newRow("every byte, controls escaped")
        << "every.bin" << everyByte(8 << 10) << QStringList{"-e"};
    QTest::newRow("every byte, a window")
        << "every.bin" << everyByte(64 << 10) << QStringList{"-w", "4096"};
    QTest::newRow("empty") << "empty.bin" << QByteArray() << QStringList();
    QTest::newRow("1 byte") << "one.bin" << QByteArray("x") << QStringList();
    QTest::newRow("128") << "a.bin" << noise(128) << QStringList();
    QTest::newRow("129") << "a.bin" << noise(129) << QStringList();
    QTest::newRow("1024") << "a.bin" << noise(1024) << QStringList();
    QTest::newRow("1025") << "a.bin" << noise(1025) << QStringList();
    QTest::newRow("Czech name with spaces")
        << "měření teploty 1.txt" << QByteArray("21,5 °C\r\n") << QStringList();
}

void ZmodemTest::shouldSendToRz()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, options);

    QTemporaryDir here, device;
    QVERIFY(writeFile(here.filePath(name), contents));
    ZmodemSender sender({here.filePath(name)}, quickLimits());
    LrzszPeer peer(device.path());
    QVERIFY(peer.start("rz", options));
    // run drives the transfer against the real rz until one side ends.
    QCOMPARE(peer.run(sender), Verdict::Done);
    QCOMPARE(peer.peerExitCode(), 0);
    QCOMPARE(readFile(device.filePath(name)), contents);
    QCOMPARE(sender.status().bytesDone, contents.size());
    const QList<Transfer::Event> events = sender.takeEvents();
    // Two events are expected, the second reporting Done with every byte.
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[1].verdict, Verdict::Done);
    QCOMPARE(events[1].done, contents.size());
}

void ZmodemTest::shouldReceiveFromSz_data()
{
    shouldSendToRz_data();
}

void ZmodemTest::shouldReceiveFromSz()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QStringList, options);

    QTemporaryDir here, device;
    QVERIFY(writeFile(device.filePath(name), contents));
    ZmodemReceiver receiver(ReceiveFolder(here.path()), quickLimits());
    LrzszPeer peer(device.path());
    // filter keeps entries containing "-e", so sz gets only that option and the window rows run sz
    // without -w.
    QVERIFY(peer.start("sz", options.filter("-e") + QStringList{name}));
    QCOMPARE(peer.run(receiver), Verdict::Done);
    QCOMPARE(peer.peerExitCode(), 0);
    QCOMPARE(readFile(here.filePath(name)), contents);
    // Only the received file is left: no .part and no renamed copy.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files), QStringList{name});
    QCOMPARE(receiver.status().bytesDone, contents.size());
}

void ZmodemTest::shouldRecoverFromSpoiledBytes_data()
{
    QTest::addColumn<bool>("sending");
    QTest::addColumn<bool>("drop");
    QTest::newRow("to rz, a bit flipped") << true << false;
    QTest::newRow("to rz, a piece dropped") << true << true;
    QTest::newRow("from sz, a bit flipped") << false << false;
    QTest::newRow("from sz, a piece dropped") << false << true;
}

// One fault is injected on the direction that carries the data: toward rz when sending, toward
// this side when receiving from sz.
void ZmodemTest::shouldRecoverFromSpoiledBytes()
{
    QFETCH(bool, sending);
    QFETCH(bool, drop);

    MegabyteSession session(sending);
    qint64 passed = 0;
    int spoiled = 0;
    // Once, in the middle of the data's way.
    auto spoil = [&](QByteArray &piece) {
        passed += piece.size();
        // Nothing is spoiled until 400 KiB have passed, and only in a piece of at least 64 bytes,
        // so that half of it from byte 10 can be dropped.
        if (spoiled > 0 || passed < (400 << 10) || piece.size() < 64)
            return;
        ++spoiled;
        if (drop)
            piece.remove(10, piece.size() / 2);
        else
            piece[piece.size() / 2] = char(piece[piece.size() / 2] ^ 0x10);
    };
    (sending ? session.peer.towardPeer : session.peer.towardTransfer) = spoil;
    QVERIFY(session.start());
    QCOMPARE(session.peer.run(*session.transfer), Verdict::Done);
    QCOMPARE(spoiled, 1);
    QCOMPARE(session.peer.peerExitCode(), 0);
    QCOMPARE(session.arrived(), session.contents);
    // Asked back at once, not at the end of the file: the fault costs the
    // line little more than what was on its way.
    QVERIFY(
        session.peer.bytesToPeer() + session.peer.bytesFromPeer() < session.contents.size() * 1.2);
}

void ZmodemTest::shouldEndWhenTheDeviceCancels_data()
{
    QTest::addColumn<bool>("sending");
    QTest::newRow("rz cancels") << true;
    QTest::newRow("sz cancels") << false;
}

void ZmodemTest::shouldEndWhenTheDeviceCancels()
{
    QFETCH(bool, sending);

    MegabyteSession session(sending);
    LrzszPeer &peer = session.peer;
    // Asked as the bytes pass: in the middle of the data the device's
    // program stops, and its cancel comes.
    bool stopped = false;
    // Past 300 KiB on the line, the device's program is killed and ten CANs and ten backspaces are
    // placed in the stream toward this side. Returning false keeps the line itself up.
    peer.hangUpWhen = [&](qint64 bytesOnLine) {
        if (!stopped && bytesOnLine > (300 << 10)) {
            stopped = true;
            ::kill(pid_t(peer.peerProcessId()), SIGKILL);
            peer.injectTowardTransfer(QByteArray(10, 0x18) + QByteArray(10, '\b'));
        }
        return false;
    };
    QVERIFY(session.start());
    QCOMPARE(peer.run(*session.transfer), Verdict::Cancelled);
    QCOMPARE(session.transfer->status().reason, TransferReasons::cancelledByDevice());
    // The transfer ends Cancelled with only part of the megabyte done.
    QVERIFY(session.transfer->status().bytesDone < session.contents.size());
}

void ZmodemTest::shouldCancelOnEscape_data()
{
    shouldEndWhenTheDeviceCancels_data();
}

void ZmodemTest::shouldCancelOnEscape()
{
    QFETCH(bool, sending);

    MegabyteSession session(sending);
    // Past 300 KiB this side cancels, so the peer exits with a non-zero code. A cancel of this
    // side's own carries no reason.
    session.peer.cancelWhen = [](qint64 bytesOnLine) { return bytesOnLine > (300 << 10); };
    QVERIFY(session.start());
    QCOMPARE(session.peer.run(*session.transfer), Verdict::Cancelled);
    QVERIFY(session.peer.peerExited());
    QVERIFY(session.peer.peerExitCode() != 0);
    const Transfer::Status status = session.transfer->status();
    QVERIFY(status.reason.isEmpty());
    QVERIFY(status.bytesDone > 0);
    QVERIFY(status.bytesDone < session.contents.size());
    // When receiving, the .part must hold exactly the bytes counted as done, with nothing beyond
    // them.
    if (!sending)
        QCOMPARE(readFile(session.here.filePath("data.bin.part")),
            session.contents.first(status.bytesDone));
}

void ZmodemTest::shouldClaimOnlyConfirmedBytesWhenTheLineIsLost_data()
{
    shouldEndWhenTheDeviceCancels_data();
}

void ZmodemTest::shouldClaimOnlyConfirmedBytesWhenTheLineIsLost()
{
    QFETCH(bool, sending);

    MegabyteSession session(sending);
    // Past 500 KiB the line is dropped, so the run ends Failed with the lost-port reason, given a
    // limit of 20'000.
    session.peer.hangUpWhen = [](qint64 bytesOnLine) { return bytesOnLine > (500 << 10); };
    // What rz says it holds, as it says it.
    Decoder confirmations;
    qint64 confirmed = 0;
    // When sending, this stream comes from rz. The highest position it reported in ZACK or ZRPOS
    // is what rz is known to hold.
    session.peer.towardTransfer = [&](QByteArray &piece) {
        for (const Frame &frame : confirmations.feed(piece)) {
            if (frame.header.type == ZACK || frame.header.type == ZRPOS)
                confirmed = std::max(confirmed, frame.header.position());
        }
    };
    QVERIFY(session.start());
    QCOMPARE(session.peer.run(*session.transfer, 20'000), Verdict::Failed);
    const Transfer::Status status = session.transfer->status();
    QCOMPARE(status.reason, lostPortReason());
    QVERIFY(status.bytesDone > 0);
    QVERIFY(status.bytesDone < session.contents.size());
    // After the line is lost the transfer has nothing more to send.
    QVERIFY(session.transfer->takeOutput(4096, 0).isEmpty());
    // A sender counts only what the receiver confirmed, not what it sent; a receiver's count must
    // match its .part.
    if (sending)
        QCOMPARE(status.bytesDone, confirmed);
    else
        QCOMPARE(readFile(session.here.filePath("data.bin.part")),
            session.contents.first(status.bytesDone));
}

// The first session is cut past 600 KiB and leaves cutAt bytes in firmware.bin.part. A new
// receiver then resumes with sz -r.
void ZmodemTest::shouldResumeACutOffReceive()
{
    QTemporaryDir here, device;
    const QByteArray contents = noise(1 << 20);
    QVERIFY(writeFile(device.filePath("firmware.bin"), contents));
    qint64 cutAt = 0;
    {
        ZmodemReceiver receiver(ReceiveFolder(here.path()), quickLimits());
        LrzszPeer peer(device.path());
        peer.hangUpWhen = [](qint64 bytesOnLine) { return bytesOnLine > (600 << 10); };
        QVERIFY(peer.start("sz", {"firmware.bin"}));
        QCOMPARE(peer.run(receiver, 20'000), Verdict::Failed);
        cutAt = receiver.status().bytesDone;
        QVERIFY(cutAt > 0);
        QCOMPARE(readFile(here.filePath("firmware.bin.part")), contents.first(cutAt));
    }
    ZmodemReceiver receiver(ReceiveFolder(here.path()), quickLimits());
    LrzszPeer peer(device.path());
    QVERIFY(peer.start("sz", {"-r", "firmware.bin"}));
    QCOMPARE(peer.run(receiver), Verdict::Done);
    QCOMPARE(peer.peerExitCode(), 0);
    QCOMPARE(readFile(here.filePath("firmware.bin")), contents);
    QCOMPARE(QDir(here.path()).entryList(QDir::Files), QStringList{"firmware.bin"});
    // Resuming must not resend the held part: if cutAt were 614400, the bytes from sz must stay
    // under 434176 + 65536.
    QVERIFY(peer.bytesFromPeer() < contents.size() - cutAt + (64 << 10));
}

void ZmodemTest::shouldSendSeveralFilesPassingOverASkip()
{
    QTemporaryDir here, device;
    const QStringList names{"a.bin", "kept.bin", "c.bin"};
    QStringList paths;
    for (const QString &name : names) {
        // Sizes and seeds come from name lengths: a.bin and c.bin are both 5005 bytes from seed 5,
        // and kept.bin is 5008 bytes from seed 8.
        QVERIFY(writeFile(here.filePath(name), noise(5000 + name.size(), name.size())));
        paths.append(here.filePath(name));
    }
    QVERIFY(writeFile(device.filePath("kept.bin"), "already here"));
    ZmodemSender sender(paths, quickLimits());
    LrzszPeer peer(device.path());
    // rz is given -p with kept.bin already in its folder. The FileEnded verdicts below show it
    // skipped that file, and its content stays "already here".
    QVERIFY(peer.start("rz", {"-p"}));
    QCOMPARE(peer.run(sender), Verdict::Done);
    QCOMPARE(readFile(device.filePath("a.bin")), readFile(here.filePath("a.bin")));
    QCOMPARE(readFile(device.filePath("kept.bin")), QByteArray("already here"));
    QCOMPARE(readFile(device.filePath("c.bin")), readFile(here.filePath("c.bin")));
    QList<Verdict> verdicts;
    for (const Transfer::Event &event : sender.takeEvents()) {
        if (event.kind == Transfer::Event::Kind::FileEnded)
            verdicts.append(event.verdict);
    }
    // The parentheses keep the commas of the braced list from splitting the macro's arguments.
    QCOMPARE(verdicts, (QList{Verdict::Done, Verdict::Cancelled, Verdict::Done}));
}

void ZmodemTest::shouldReceiveSeveralFiles()
{
    QTemporaryDir here, device;
    const QStringList names{"one.txt", "two.bin", "three"};
    for (const QString &name : names)
        QVERIFY(writeFile(device.filePath(name), noise(3000 * name.size(), name.size())));
    // The existing two.bin is kept, and the incoming file of that name lands as "two (1).bin".
    QVERIFY(writeFile(here.filePath("two.bin"), "older"));
    ZmodemReceiver receiver(ReceiveFolder(here.path()), quickLimits());
    LrzszPeer peer(device.path());
    QVERIFY(peer.start("sz", names));
    QCOMPARE(peer.run(receiver), Verdict::Done);
    QCOMPARE(peer.peerExitCode(), 0);
    QCOMPARE(readFile(here.filePath("one.txt")), readFile(device.filePath("one.txt")));
    QCOMPARE(readFile(here.filePath("two.bin")), QByteArray("older"));
    QCOMPARE(readFile(here.filePath("two (1).bin")), readFile(device.filePath("two.bin")));
    QCOMPARE(readFile(here.filePath("three")), readFile(device.filePath("three")));
    QCOMPARE(receiver.status().files, 3);
}

void ZmodemTest::shouldMoveAGigabyteAtFlatMemory()
{
    // Skipped unless COMTERM_LARGE_TRANSFERS is set to a non-empty value.
    if (qEnvironmentVariableIsEmpty("COMTERM_LARGE_TRANSFERS"))
        QSKIP("set COMTERM_LARGE_TRANSFERS to move a gigabyte each way");
    QTemporaryDir here, device;
    const qint64 size = 1LL << 30;
    {
        QFile file(here.filePath("big.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray block = noise(1 << 20);
        // The same 1 MiB block is written 1024 times to make the gigabyte.
        for (qint64 written = 0; written < size; written += block.size())
            QVERIFY(file.write(block) == block.size());
    }
    // Resident memory is measured before both transfers and after them; it may grow by at most 16
    // MiB.
    const qint64 before = residentBytes();
    {
        ZmodemSender sender({here.filePath("big.bin")});
        LrzszPeer peer(device.path());
        QVERIFY(peer.start("rz", {"-q"})); // its progress would pile up unread
        QCOMPARE(peer.run(sender, 600'000), Verdict::Done);
        QCOMPARE(QFileInfo(device.filePath("big.bin")).size(), size);
    }
    // Removing the sent file lets the receive land as big.bin rather than under a new numbered
    // name.
    QVERIFY(QFile::remove(here.filePath("big.bin")));
    {
        ZmodemReceiver receiver{ReceiveFolder(here.path())};
        LrzszPeer peer(device.path());
        QVERIFY(peer.start("sz", {"-q", "big.bin"}));
        QCOMPARE(peer.run(receiver, 600'000), Verdict::Done);
        QCOMPARE(QFileInfo(here.filePath("big.bin")).size(), size);
    }
    const qint64 growth = residentBytes() - before;
    qInfo("resident memory grew by %lld KiB", growth / 1024);
    QVERIFY(growth <= 16 << 20);
}

// Figures for the record, not a goal the test holds: 64 MiB each way
// against rz and sz.
void ZmodemTest::shouldReportTheSpeedBesideLrzszOwn()
{
    if (qEnvironmentVariableIsEmpty("COMTERM_LARGE_TRANSFERS"))
        QSKIP("set COMTERM_LARGE_TRANSFERS to measure 64 MiB each way");
    QTemporaryDir here, device;
    const QByteArray contents = noise(64 << 20);
    QVERIFY(writeFile(here.filePath("out.bin"), contents));
    QVERIFY(writeFile(device.filePath("in.bin"), contents));
    QElapsedTimer clock;
    // Prints the time since the clock started and file bytes as a percentage of all line bytes: 64
    // MiB over 70 MiB of traffic would print about 91.43 %.
    auto report = [&](const char *what, const LrzszPeer &peer) {
        const double line = double(peer.bytesToPeer() + peer.bytesFromPeer());
        qInfo("%s: %lld ms, file bytes / line bytes %.2f %%", what, qint64(clock.elapsed()),
            100.0 * double(contents.size()) / line);
    };
    {
        ZmodemSender sender({here.filePath("out.bin")});
        LrzszPeer peer(device.path());
        QVERIFY(peer.start("rz", {}));
        // The clock starts after the peer is started, so its start-up is not timed.
        clock.start();
        QCOMPARE(peer.run(sender, 300'000), Verdict::Done);
        report("to rz", peer);
        QCOMPARE(readFile(device.filePath("out.bin")), contents);
    }
    {
        // The received in.bin does not clash with out.bin, which is still in the same folder.
        ZmodemReceiver receiver{ReceiveFolder(here.path())};
        LrzszPeer peer(device.path());
        QVERIFY(peer.start("sz", {"in.bin"}));
        clock.start();
        QCOMPARE(peer.run(receiver, 300'000), Verdict::Done);
        report("from sz", peer);
        QCOMPARE(readFile(here.filePath("in.bin")), contents);
    }
}

QTEST_GUILESS_MAIN(ZmodemTest)
#include "tst_zmodem.moc"
