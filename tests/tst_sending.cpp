// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The send box's controller on its own: a fake line, the send box and the
// status line, without the window.
#include "FakeSerialLine.h"
#include "terminal/SendBox.h"
#include "terminal/Sending.h"
#include "terminal/StatusLine.h"
#include "widgets/Remembered.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A send box, a status line saying the port is open, and the controller,
// pacing each character by that many milliseconds.
struct Controls {
    explicit Controls(int characterDelay)
        : pace(characterDelay)
    {
        status.setPortState(QStringLiteral("P : OTEVŘEN"));
    }

    // The remembered pace, which the controller takes when it is made.
    struct Pace {
        explicit Pace(int ms)
        {
            rememberedSettings().setValue(QStringLiteral("characterDelay"), ms);
        }
        ~Pace() { rememberedSettings().remove(QStringLiteral("characterDelay")); }
    } pace;
    FakeSerialLine line;
    QWidget window;
    SendBox *box = new SendBox(&window);
    StatusLine status{&window};
    Sending sending{line, box, &status, [] { return QStringLiteral("P"); },
        [] { return CodePage::Windows1250; }, &window};
};

} // namespace

class SendingTest : public QObject {
    Q_OBJECT

private slots:
    void shouldSendTheBoxAndSayWhatWent();
    void shouldCountWhatACutSendHadNotHandedOver();
};

// Unpaced, the box goes to the line at once, as the line's bytes; the
// status line keeps the port's state, and a recording hears the bytes.
void SendingTest::shouldSendTheBoxAndSayWhatWent()
{
    Controls controls(0);
    QSignalSpy sent(&controls.sending, &Sending::sent);
    controls.box->setPlainText(QStringLiteral("AT\nč"));
    controls.sending.sendBox();
    QCOMPARE(controls.line.sent, QList<QByteArray>{"AT\r\n\xE8"});
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.at(0).at(0).toByteArray(), QByteArray("AT\r\n\xE8"));
    QCOMPARE(controls.status.text(), QStringLiteral("P : OTEVŘEN"));
}

// A paced send cut by the port gives what it had not handed over, hands
// over nothing more, and leaves the port's state as the port said it.
void SendingTest::shouldCountWhatACutSendHadNotHandedOver()
{
    Controls controls(50);
    controls.box->setPlainText(QStringLiteral("abcdef"));
    controls.sending.sendBox();
    QCOMPARE(controls.line.sent, QList<QByteArray>{"a"});
    QCOMPARE(controls.status.text(), QStringLiteral("P : ODESÍLÁ SE – zbývá 5 B"));
    QCOMPARE(controls.sending.remaining(), 5);

    QCOMPARE(controls.sending.cut(), 5);
    controls.status.setPortState(QStringLiteral("P : ZAVŘEN – port odpojen – neodesláno 5 B"));
    QTest::qWait(200);
    controls.sending.follow();
    QCOMPARE(controls.line.sent, QList<QByteArray>{"a"});
    QCOMPARE(controls.sending.remaining(), 0);
    QCOMPARE(controls.status.text(), QStringLiteral("P : ZAVŘEN – port odpojen – neodesláno 5 B"));
}

QTEST_MAIN(SendingTest)
#include "tst_sending.moc"
