// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Telnet COM-PORT layer alone: bytes in, bytes out, no socket.
#include "network/TelnetComPort.h"

#include <QTest>

#include <functional>

namespace {

// Each int is cast to char, so 255 becomes the byte 0xFF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

// Telnet command bytes, with IAC introducing each command.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
// Telnet option codes, with COMPORT (44) being the COM-PORT option.
constexpr int NOP = 241, BINARY = 0, ECHO = 1, SGA = 3, COMPORT = 44;

// A server's message in COM-PORT: its command (100 added) and value.
QByteArray fromServer(int command, const QByteArray &value)
{
    // encode doubles any 0xFF in the value, as the "0xFF inside a subnegotiation" row relies on.
    return bytes({IAC, SB, COMPORT, command}) + TelnetComPort::encode(value) + bytes({IAC, SE});
}

// A layer whose start has gone out and that the server has answered in
// full, so that requests go out at once.
TelnetComPort agreed()
{
    TelnetComPort telnet;
    // start(0) emits the layer's offers, WILL BINARY, DO BINARY and WILL COMPORT, which
    // shouldAnswerOnlyChanges checks; they are discarded here.
    telnet.start(0);
    // These agree to all three offers, so nothing is left pending.
    telnet.receive(bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COMPORT}));
    return telnet;
}

using Request = std::function<QByteArray(TelnetComPort &, qint64 now)>;

} // namespace

// Registers the lambda type so QTest can keep it in a data column.
Q_DECLARE_METATYPE(Request)

class TelnetComPortTest : public QObject {
    Q_OBJECT

private slots:
    void shouldPassEveryByteValueBothWays_data();
    void shouldPassEveryByteValueBothWays();
    void shouldTakeTelnetOutOfThePayload_data();
    void shouldTakeTelnetOutOfThePayload();
    void shouldAnswerOnlyChanges_data();
    void shouldAnswerOnlyChanges();
    void shouldWriteRequests_data();
    void shouldWriteRequests();
    void shouldHoldRequestsUntilComPortIsAgreed();
    void shouldReadTheModemLines_data();
    void shouldReadTheModemLines();
    void shouldNameWhatIsUnconfirmed_data();
    void shouldNameWhatIsUnconfirmed();
    void shouldSuspendAndResumeThePayload();
};

// Every value, cut into pieces of every size from one byte, so that a
// doubled 0xFF split between two reads comes through whole.
void TelnetComPortTest::shouldPassEveryByteValueBothWays_data()
{
    QTest::addColumn<int>("pieceSize");
    // Sizes 2, 3, 7, 255 and 512 put piece boundaries at many positions inside the 512-byte wire,
    // including between the two bytes of a doubled 0xFF; 4096 sends the wire in one piece.
    for (int size : {1, 2, 3, 7, 255, 512, 4096})
        QTest::addRow("pieces of %d", size) << size;
}

void TelnetComPortTest::shouldPassEveryByteValueBothWays()
{
    QFETCH(int, pieceSize);
    QByteArray every;
    // Two passes give 512 bytes containing two 0xFF values.
    for (int twice = 0; twice < 2; ++twice)
        for (int value = 0; value < 256; ++value)
            every.append(char(value));
    const QByteArray wire = TelnetComPort::encode(every);
    // Each of the two 0xFF bytes is doubled, giving 512 + 2 = 514 bytes.
    QCOMPARE(wire.size(), every.size() + 2);
    TelnetComPort telnet = agreed();
    QByteArray received;
    for (qsizetype at = 0; at < wire.size(); at += pieceSize) {
        const TelnetComPort::Received piece = telnet.receive(wire.mid(at, pieceSize));
        // Plain payload must not trigger any answer.
        QCOMPARE(piece.answer, QByteArray());
        received += piece.payload;
    }
    QCOMPARE(received, every);
}

void TelnetComPortTest::shouldTakeTelnetOutOfThePayload_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("plain") << QByteArray("abc") << QByteArray("abc");
    QTest::newRow("doubled 0xFF") << bytes({'a', IAC, IAC, 'b'}) << bytes({'a', IAC, 'b'});
    QTest::newRow("NOP between") << bytes({'a', IAC, NOP, 'b'}) << QByteArray("ab");
    QTest::newRow("notification between")
        << QByteArray("a") + fromServer(107, bytes({0x30})) + "b" << QByteArray("ab");
    // A doubled 0xFF inside a subnegotiation is data and does not end it; only IAC SE does.
    QTest::newRow("0xFF inside a subnegotiation")
        << QByteArray("a") + fromServer(101, bytes({0, 0, IAC, IAC})) + "b" << QByteArray("ab");
    // An IAC command inside an open subnegotiation ends it, so a missing IAC SE does not swallow
    // the payload after it.
    QTest::newRow("command cuts a subnegotiation")
        << bytes({'a', IAC, SB, COMPORT, 107, 0x30, IAC, NOP, 'b'}) << QByteArray("ab");
    // A 10000-byte subnegotiation is dropped rather than leaking into the payload, and the byte
    // after IAC SE is payload again.
    QTest::newRow("overlong subnegotiation") << bytes({IAC, SB, COMPORT}) + QByteArray(10000, 'x')
            + bytes({IAC, SE, 'z'}) << QByteArray("z");
    // Option negotiation inside the payload is removed; its answer is checked in
    // shouldAnswerOnlyChanges.
    QTest::newRow("option between") << bytes({'a', IAC, WILL, SGA, 'b'}) << QByteArray("ab");
}

void TelnetComPortTest::shouldTakeTelnetOutOfThePayload()
{
    QFETCH(QByteArray, wire);
    TelnetComPort telnet = agreed();
    QTEST(telnet.receive(wire).payload, "payload");
}

// Each answer changes the state of an option; answering what changes
// nothing would let two sides answer each other forever.
void TelnetComPortTest::shouldAnswerOnlyChanges_data()
{
    QTest::addColumn<QByteArray>("fromServer");
    QTest::addColumn<QByteArray>("answer");

    // Both replies match the start's offers, so no answer is due.
    QTest::newRow("agreements to what was asked")
        << bytes({IAC, DO, BINARY, IAC, WILL, BINARY}) << QByteArray();
    // The second DO BINARY changes nothing and is not answered.
    QTest::newRow("agreement repeated")
        << bytes({IAC, DO, BINARY, IAC, DO, BINARY}) << QByteArray();
    // Options the layer does not handle are refused, with WONT for DO and DONT for WILL.
    QTest::newRow("unknown option asked of us")
        << bytes({IAC, DO, ECHO}) << bytes({IAC, WONT, ECHO});
    QTest::newRow("unknown option offered") << bytes({IAC, WILL, ECHO}) << bytes({IAC, DONT, ECHO});
    // SGA is accepted on the first WILL, and the repeat is met with silence.
    QTest::newRow("go-ahead suppressed, once")
        << bytes({IAC, WILL, SGA, IAC, WILL, SGA}) << bytes({IAC, DO, SGA});
    // A DONT after an agreed DO switches binary off, answered once with WONT.
    QTest::newRow("binary turned off after agreement")
        << bytes({IAC, DO, BINARY, IAC, DONT, BINARY}) << bytes({IAC, WONT, BINARY});
    // DONT BINARY while our WILL is still pending is a refusal of the offer and needs no answer.
    QTest::newRow("binary refused while asked") << bytes({IAC, DONT, BINARY}) << QByteArray();
    // Refusals of an option that was never on change nothing.
    QTest::newRow("refusal of what was never on")
        << bytes({IAC, WONT, ECHO, IAC, DONT, ECHO}) << QByteArray();
}

void TelnetComPortTest::shouldAnswerOnlyChanges()
{
    QFETCH(QByteArray, fromServer);
    TelnetComPort telnet;
    // A fresh layer, so the answers below follow only the start's own offers.
    QCOMPARE(telnet.start(0), bytes({IAC, WILL, BINARY, IAC, DO, BINARY, IAC, WILL, COMPORT}));
    QTEST(telnet.receive(fromServer).answer, "answer");
}

void TelnetComPortTest::shouldWriteRequests_data()
{
    using P = TelnetComPort;
    QTest::addColumn<Request>("request");
    QTest::addColumn<QByteArray>("wire");

    // Builds the expected frame from raw bytes without encode, so rows that expect a doubled 0xFF
    // list both bytes.
    const auto sub = [](int command, std::initializer_list<int> value) {
        return bytes({IAC, SB, COMPORT, command}) + bytes(value) + bytes({IAC, SE});
    };
    // 115200 is 0x0001C200, sent as four big-endian bytes 0, 1, 0xC2, 0.
    QTest::newRow("baud 115200") << Request([](P &t, qint64 n) { return t.setBaudRate(115200, n); })
                                 << sub(1, {0, 1, 0xc2, 0});
    // 0x1FF gives 0, 0, 1, 0xFF, with the last byte doubled on the wire.
    QTest::newRow("baud with 0xFF doubled")
        << Request([](P &t, qint64 n) { return t.setBaudRate(0x1ff, n); })
        << sub(1, {0, 0, 1, IAC, IAC});
    QTest::newRow("7 data bits") << Request([](P &t, qint64 n) { return t.setDataSize(7, n); })
                                 << sub(2, {7});
    QTest::newRow("even parity") << Request([](P &t, qint64 n) {
        return t.setParity(P::Parity::Even, n);
    }) << sub(3, {3});
    QTest::newRow("space parity") << Request([](P &t, qint64 n) {
        return t.setParity(P::Parity::Space, n);
    }) << sub(3, {5});
    QTest::newRow("1.5 stop bits")
        << Request([](P &t, qint64 n) { return t.setStopSize(P::StopBits::OneAndHalf, n); })
        << sub(4, {3});
    // Command 5 carries flow control, BREAK, DTR and RTS, each as its own value.
    QTest::newRow("no flow control")
        << Request([](P &t, qint64 n) { return t.setFlowControl(P::Flow::None, n); })
        << sub(5, {1});
    QTest::newRow("XON/XOFF") << Request([](P &t, qint64 n) {
        return t.setFlowControl(P::Flow::XonXoff, n);
    }) << sub(5, {2});
    QTest::newRow("RTS/CTS") << Request([](P &t, qint64 n) {
        return t.setFlowControl(P::Flow::Hardware, n);
    }) << sub(5, {3});
    QTest::newRow("BREAK on") << Request([](P &t, qint64 n) { return t.setBreak(true, n); })
                              << sub(5, {5});
    QTest::newRow("BREAK off") << Request([](P &t, qint64 n) { return t.setBreak(false, n); })
                               << sub(5, {6});
    QTest::newRow("DTR on") << Request([](P &t, qint64 n) { return t.setDtr(true, n); })
                            << sub(5, {8});
    QTest::newRow("DTR off") << Request([](P &t, qint64 n) { return t.setDtr(false, n); })
                             << sub(5, {9});
    QTest::newRow("RTS on") << Request([](P &t, qint64 n) { return t.setRts(true, n); })
                            << sub(5, {11});
    QTest::newRow("RTS off") << Request([](P &t, qint64 n) { return t.setRts(false, n); })
                             << sub(5, {12});
    QTest::newRow("modem state mask")
        << Request([](P &t, qint64 n) { return t.setModemStateMask(0xf0, n); }) << sub(11, {0xf0});
}

void TelnetComPortTest::shouldWriteRequests()
{
    QFETCH(Request, request);
    // An agreed layer, so each request comes back at once instead of being held.
    TelnetComPort telnet = agreed();
    QTEST(request(telnet, 0), "wire");
}

// Payload goes out meanwhile; only the requests wait for the agreement.
void TelnetComPortTest::shouldHoldRequestsUntilComPortIsAgreed()
{
    TelnetComPort telnet;
    telnet.start(0);
    // COM-PORT is not yet agreed, so requests return nothing and are held.
    QCOMPARE(telnet.setBaudRate(9600, 0), QByteArray());
    QCOMPARE(telnet.setDtr(true, 0), QByteArray());
    QCOMPARE(telnet.setDtr(false, 0), QByteArray()); // replaces the one before
    // encode is static and ignores the agreement state, so payload is never held back.
    QCOMPARE(TelnetComPort::encode("x"), QByteArray("x"));
    // On DO COMPORT the held requests go out in the order baud (9600 = 0x2580) then DTR; only the
    // final DTR value, 9, is sent.
    QCOMPARE(telnet.receive(bytes({IAC, DO, COMPORT})).answer,
        bytes({IAC, SB, COMPORT, 1, 0, 0, 0x25, 0x80, IAC, SE, IAC, SB, COMPORT, 5, 9, IAC, SE}));
    // A repeated DO COMPORT has no held requests left to release and changes no option.
    QCOMPARE(telnet.receive(bytes({IAC, DO, COMPORT})).answer, QByteArray());
}

void TelnetComPortTest::shouldReadTheModemLines_data()
{
    QTest::addColumn<int>("notified");
    QTest::addColumn<int>("lines");
    // The modem state keeps the upper four bits as the lines; the lower four are change flags and
    // are dropped, so 0xFF reads as 0xF0 and 0x0F as 0.
    QTest::newRow("none") << 0x00 << 0;
    QTest::newRow("CTS") << 0x10 << int(TelnetComPort::cts);
    QTest::newRow("DSR") << 0x20 << int(TelnetComPort::dsr);
    QTest::newRow("RI") << 0x40 << int(TelnetComPort::ri);
    QTest::newRow("DCD") << 0x80 << int(TelnetComPort::dcd);
    QTest::newRow("all, changes left out") << 0xff << 0xf0;
    QTest::newRow("only changes") << 0x0f << 0;
}

void TelnetComPortTest::shouldReadTheModemLines()
{
    QFETCH(int, notified);
    TelnetComPort telnet = agreed();
    telnet.setModemStateMask(0xff, 0);
    // All four lines are raised first, so each row also shows that lines absent from the second
    // notification are cleared.
    telnet.receive(fromServer(107, bytes({0xf0})));
    telnet.receive(fromServer(107, bytes({notified})));
    QTEST(int(telnet.modemState()), "lines");
    // The server reports the lines without answering the mask.
    QCOMPARE(telnet.takeUnconfirmed(0), QStringList());
}

// What was asked at 0 and 1000 is looked at when 2 s have passed since
// 1000: only what is old enough and unconfirmed is named.
void TelnetComPortTest::shouldNameWhatIsUnconfirmed_data()
{
    QTest::addColumn<QByteArray>("answers");
    QTest::addColumn<QStringList>("named");
    QTest::addColumn<QStringList>("stillWaiting");

    const QByteArray allOptions = bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DO, COMPORT});
    // 9600 is 0x2580, matching the rate asked for in the test.
    const QByteArray baud = fromServer(101, bytes({0, 0, 0x25, 0x80}));
    // Command 105 with values 8 and 11 confirms DTR on and RTS on.
    const QByteArray dtrOn = fromServer(105, bytes({8}));
    const QByteArray rtsOn = fromServer(105, bytes({11}));
    QTest::newRow("all confirmed")
        << allOptions + baud + dtrOn + rtsOn << QStringList() << QStringList();
    QTest::newRow("DTR left unanswered")
        << allOptions + baud + rtsOn << QStringList{"DTR"} << QStringList();
    // 0x4B00 (19200) is not the rate asked for, yet any rate reply confirms the request.
    QTest::newRow("rate answered with the one kept")
        << allOptions + fromServer(101, bytes({0, 0, 0x4b, 0})) + dtrOn + rtsOn << QStringList()
        << QStringList();
    // Two RTS replies still leave DTR unconfirmed.
    QTest::newRow("DTR answered as RTS")
        << allOptions + baud + rtsOn + rtsOn << QStringList{"DTR"} << QStringList();
    // RTS was asked later, so it stays in waiting() instead of being named.
    QTest::newRow("newer not yet named")
        << allOptions + baud + dtrOn << QStringList() << QStringList{"RTS"};
    // With no reply at all, the unconfirmed items are named in this order: binary mode, COM-PORT,
    // rate, DTR.
    QTest::newRow("no answer at all")
        << QByteArray() << QStringList{"binární režim", "COM-PORT", "rychlost", "DTR"}
        << QStringList{"RTS"};
    // Binary is agreed but COM-PORT is refused, so COM-PORT and every held request behind it are
    // named.
    QTest::newRow("COM-PORT refused")
        << bytes({IAC, DO, BINARY, IAC, WILL, BINARY, IAC, DONT, COMPORT})
        << QStringList{"COM-PORT", "rychlost", "DTR"} << QStringList{"RTS"};
}

void TelnetComPortTest::shouldNameWhatIsUnconfirmed()
{
    QFETCH(QByteArray, answers);
    TelnetComPort telnet;
    telnet.start(0);
    telnet.setBaudRate(9600, 0);
    telnet.setDtr(true, 0);
    // All three requests are held, because only start has run and COM-PORT is not yet agreed.
    telnet.setRts(true, 1000);
    telnet.receive(answers);
    QTEST(telnet.takeUnconfirmed(0), "named");
    QTEST(telnet.waiting(), "stillWaiting");
    QCOMPARE(telnet.takeUnconfirmed(0), QStringList()); // each named once
}

void TelnetComPortTest::shouldSuspendAndResumeThePayload()
{
    TelnetComPort telnet = agreed();
    QVERIFY(!telnet.outputSuspended());
    // Command 108 with an empty value suspends output and 109 resumes it.
    telnet.receive(fromServer(108, {}));
    QVERIFY(telnet.outputSuspended());
    telnet.receive(fromServer(109, {}));
    QVERIFY(!telnet.outputSuspended());
}

// The GUI-less main is enough because no widget is involved.
QTEST_GUILESS_MAIN(TelnetComPortTest)
#include "tst_telnetcomport.moc"
