// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one place that chooses the line a mode string needs, over two fake
// lines: which one each open reaches, and whose hooks are heard.
#include "FakeSerialLine.h"
#include "network/ChosenLine.h"

#include <QTest>

// Checks that ChosenLine sends each call to the fake that matches the mode string. It should
// forward hooks only from that fake.
class ChosenLineTest : public QObject {
    Q_OBJECT

private slots:
    void shouldOpenWithTheLineTheModeStringNeeds_data();
    void shouldOpenWithTheLineTheModeStringNeeds();
    void shouldHearOnlyTheLineChosen();
};

void ChosenLineTest::shouldOpenWithTheLineTheModeStringNeeds_data()
{
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<QStringList>("localCalls");
    // The calls each fake records, in order. A fake never chosen records nothing.
    QTest::addColumn<QStringList>("networkCalls");

    QTest::newRow("local port") << QStringList{"COM1:9600"}
                                << QStringList{"OPENCOM COM1:9600", "DTR 1"} << QStringList{};
    // The local port's line is the one chosen before any open.
    QTest::newRow("rfc2217") << QStringList{"rfc2217://h:7000"} << QStringList{"CLOSECOM"}
                             << QStringList{"OPENCOM rfc2217://h:7000", "DTR 1"};
    QTest::newRow("raw stream, any case") << QStringList{"TCP://h:7000"} << QStringList{"CLOSECOM"}
                                          << QStringList{"OPENCOM TCP://h:7000", "DTR 1"};
    // The extra ":9600" does not make the string fall back to the local port. It is passed to the
    // network line unchanged.
    QTest::newRow("a wrong network string still goes to the network line")
        << QStringList{"tcp://h:7000:9600"} << QStringList{"CLOSECOM"}
        << QStringList{"OPENCOM tcp://h:7000:9600", "DTR 1"};
    // Going from a port to the network closes the local line after its open and DTR. The network
    // line then gets the new open.
    QTest::newRow("from a port to the network closes the port")
        << QStringList{"COM1", "rfc2217://h:1"} << QStringList{"OPENCOM COM1", "DTR 1", "CLOSECOM"}
        << QStringList{"OPENCOM rfc2217://h:1", "DTR 1"};
    // The local line is chosen before any open, so a first network open still closes it.
    QTest::newRow("and back") << QStringList{"tcp://h:1", "/dev/ttyUSB0"}
                              << QStringList{"CLOSECOM", "OPENCOM /dev/ttyUSB0", "DTR 1"}
                              << QStringList{"OPENCOM tcp://h:1", "DTR 1", "CLOSECOM"};
}

// Each open is followed by DTR 1, which goes to the line opened last.
void ChosenLineTest::shouldOpenWithTheLineTheModeStringNeeds()
{
    QFETCH(QStringList, modes);
    FakeSerialLine local;
    FakeSerialLine network;
    ChosenLine line(local, network);
    for (const QString &mode : modes) {
        // Mode strings are handed over as Latin-1 bytes.
        line.OPENCOM(mode.toLatin1());
        line.DTR(1);
    }
    // QTEST compares against the column named in the data function.
    QTEST(local.calls, "localCalls");
    QTEST(network.calls, "networkCalls");
}

void ChosenLineTest::shouldHearOnlyTheLineChosen()
{
    FakeSerialLine local;
    FakeSerialLine network;
    ChosenLine line(local, network);
    QStringList heard;
    // The hooks are set on ChosenLine, never on the fakes directly. Whatever is heard here was
    // forwarded from the line chosen at that moment.
    line.portLost = [&](qint64 unsent) { heard << QStringLiteral("lost %1").arg(unsent); };
    line.bytesArrived = [&](const QByteArray &bytes) { heard << "bytes " + bytes; };
    line.openSettled = [&](const OpenOutcome &outcome) { heard << "settled " + outcome.reason; };
    line.remarked = [&](const QString &remark) { heard << "remark " + remark; };

    line.OPENCOM("rfc2217://h:1");
    // The fakes' hooks are fired by hand, standing for the events of the network line just chosen.
    // The reason travels through unchanged.
    network.openSettled({true, QStringLiteral("network")});
    network.bytesArrived("abc");
    network.remarked(QStringLiteral("DTR"));
    network.portLost(3);
    local.portLost(4); // not chosen: not heard
    // After the switch to COM1, the network line's late remark is not heard, but the local line's
    // bytes are.
    line.OPENCOM("COM1");
    network.remarked(QStringLiteral("late"));
    local.bytesArrived("d");
    QCOMPARE(
        heard, (QStringList{"settled network", "bytes abc", "remark DTR", "lost 3", "bytes d"}));
}

QTEST_GUILESS_MAIN(ChosenLineTest)
#include "tst_chosenline.moc"
