// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The status line as the one owner of its text: the port's state, and the
// messages features show over it and take back.
#include "terminal/StatusLine.h"

#include <QSignalSpy>
#include <QTest>

#include <map>

// Each test builds its own StatusLine, so no state carries over between rows.
class StatusLineTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepThePortsStateUnderItsMessages_data();
    void shouldKeepThePortsStateUnderItsMessages();
    void shouldShortenOnlyBetweenWordsKeepingTheState_data();
    void shouldShortenOnlyBetweenWordsKeepingTheState();
};

// Each step is "state TEXT", "show NAME TEXT", "update NAME TEXT" or
// "clear NAME"; then what shows and what was said, in order.
void StatusLineTest::shouldKeepThePortsStateUnderItsMessages_data()
{
    // "shown" is the final text(), and "said" is the first argument of every said signal, in the
    // order they came.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("said");

    // A shown message replaces the state in both the text and what is said, and clearing it says
    // the state again.
    QTest::newRow("a message over the state, taken back")
        << QStringList{"state P : OTEVŘEN", "show break P : BREAK 250 ms", "clear break"}
        << "P : OTEVŘEN" << QStringList{"P : OTEVŘEN", "P : BREAK 250 ms", "P : OTEVŘEN"};
    // updateMessage changes the text without emitting said, so only two entries are said while the
    // text ends at the new count.
    QTest::newRow("a message's new count shows, and is not said")
        << QStringList{"state P : OTEVŘEN", "show send P : ODESÍLÁ SE – zbývá 9 B",
               "update send P : ODESÍLÁ SE – zbývá 5 B"}
        << "P : ODESÍLÁ SE – zbývá 5 B" << QStringList{"P : OTEVŘEN", "P : ODESÍLÁ SE – zbývá 9 B"};
    // The new state is said at once even with a message on top; clearing that message afterwards
    // says nothing more, and updating the cleared id does not bring the message back.
    QTest::newRow("a port lost under a message stays said")
        << QStringList{"state P : OTEVŘEN", "show break P : BREAK 250 ms",
               "state P : ZAVŘEN – port odpojen", "clear break", "update break P : BREAK 250 ms"}
        << "P : ZAVŘEN – port odpojen"
        << QStringList{"P : OTEVŘEN", "P : BREAK 250 ms", "P : ZAVŘEN – port odpojen"};
    // Clearing a message that a later one covers leaves the later one showing and says nothing.
    QTest::newRow("a message taken back after a later one came")
        << QStringList{"state P : OTEVŘEN", "show break P : BREAK 250 ms",
               "show send P : ODESÍLÁ SE – zbývá 9 B", "clear break"}
        << "P : ODESÍLÁ SE – zbývá 9 B"
        << QStringList{"P : OTEVŘEN", "P : BREAK 250 ms", "P : ODESÍLÁ SE – zbývá 9 B"};
    // Clearing the topmost message goes straight back to the state rather than to the earlier
    // refusal; clearing the refusal afterwards adds nothing.
    QTest::newRow("the later one taken back shows the state, not the earlier one")
        << QStringList{"state P : OTEVŘEN", "show refusal P : NEODESLÁNO – řádek 1",
               "show send P : ODESÍLÁ SE – zbývá 9 B", "clear send", "clear refusal"}
        << "P : OTEVŘEN"
        << QStringList{"P : OTEVŘEN", "P : NEODESLÁNO – řádek 1", "P : ODESÍLÁ SE – zbývá 9 B",
               "P : OTEVŘEN"};
    // "nothing" was never shown, so the map's operator[] inserts 0 and clearMessage(0) must leave
    // the state alone and say nothing more.
    QTest::newRow("nothing to take back before any message") << QStringList{
        "state P : ZAVŘEN", "clear nothing"} << "P : ZAVŘEN" << QStringList{"P : ZAVŘEN"};
}

void StatusLineTest::shouldKeepThePortsStateUnderItsMessages()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    QFETCH(QStringList, said);

    StatusLine status;
    QSignalSpy saying(&status, &StatusLine::said);
    // Maps a step's name to the id that showMessage returned, so later update and clear steps can
    // reach the same message.
    std::map<QString, int> messages;
    for (const QString &step : steps) {
        // For "show break P : BREAK 250 ms", the verb is "show", the name is "break" and section('
        // ', 2) gives the text "P : BREAK 250 ms"; a state step takes everything from its second
        // word on.
        const QString verb = step.section(' ', 0, 0);
        const QString name = step.section(' ', 1, 1);
        if (verb == "state")
            status.setPortState(step.section(' ', 1));
        else if (verb == "show")
            messages[name] = status.showMessage(step.section(' ', 2));
        else if (verb == "update")
            status.updateMessage(messages[name], step.section(' ', 2));
        else if (verb == "clear")
            status.clearMessage(messages[name]);
    }
    QCOMPARE(status.text(), shown);
    QStringList heard;
    for (const QList<QVariant> &signal : saying)
        heard << signal.at(0).toString();
    QCOMPARE(heard, said);
}

// Each long text is paired with the part that must survive, and each pair is tried at three
// widths.
void StatusLineTest::shouldShortenOnlyBetweenWordsKeepingTheState_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("kept"); // shown whole however short the box

    // Line numbers 10, 12 and 123 give two- and three-digit numbers next to a possible cut.
    const QString script
        = QStringLiteral("COM1:9600,N,8,1 : SKRIPT – řádek %1 – čeká na „login:“ (nejvýš 2 s)");
    const QList<std::pair<QString, QString>> texts{
        {script.arg(10), " : SKRIPT – řádek 10"},
        {script.arg(12), " : SKRIPT – řádek 12"},
        {script.arg(123), " : SKRIPT – řádek 123"},
        {"COM1:9600,N,8,1 : PRAVIDLO ODPOVĚDI 1 VYPNUTO – spouštěč „AT“ přišel víc než 10krát "
         "za sekundu",
            " : PRAVIDLO ODPOVĚDI 1 VYPNUTO"},
        {"/dev/ttyUSB0:115200,N,8,1 : NEOTEVŘEN – přístup odepřen – je třeba být ve skupině "
         "dialout",
            " : NEOTEVŘEN"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0:19200,N,8,1,X : "
         "OTEVŘEN",
            " : OTEVŘEN"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0:19200,N,8,1,X : "
         "ODESÍLÁ SE – zbývá 183 640 B",
            " : ODESÍLÁ SE"},
    };
    // The row name is the text after its first " : ", e.g. "SKRIPT – řádek 10 – … at 200 px".
    for (const auto &[text, kept] : texts)
        for (const int width : {200, 280, 360})
            QTest::addRow("%s at %d px", qPrintable(text.section(" : ", 1)), width)
                << text << width << kept;
}

// A cut falls at a blank or punctuation and never between the digits of a
// number, and the ellipsis marks it.
void StatusLineTest::shouldShortenOnlyBetweenWordsKeepingTheState()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, kept);

    StatusLine status;
    // Only the width is constrained; the height comes from sizeHint.
    status.resize(width, status.sizeHint().height());
    status.setPortState(text);
    const QString shown = status.displayedText();
    // If even the widest box fits the whole text, the cut checks below would prove nothing, so the
    // row fails.
    QVERIFY2(shown != text, "too wide a box to shorten the text");
    QVERIFY2(shown.contains(kept), qPrintable(shown));
    QCOMPARE(status.toolTip(), text);
    // The text between ellipses must appear verbatim in the full text, and each piece's start and
    // end mark where a cut fell.
    for (const QString &piece : shown.split(u'…')) {
        // indexOf takes the first occurrence, so a piece that also appears earlier is checked at
        // that earlier place.
        const qsizetype at = text.indexOf(piece);
        QVERIFY2(at >= 0, qPrintable(piece + " is not in " + text));
        const qsizetype end = at + piece.size();
        for (const qsizetype cut : {at, end}) {
            // A piece edge at the very start or end of the text is not a cut.
            if (cut == 0 || cut == text.size())
                continue;
            QVERIFY2(!(text[cut - 1].isLetterOrNumber() && text[cut].isLetterOrNumber()),
                qPrintable("cut in a word: " + shown));
            // This catches a cut just after the blank inside a grouped number such as "183 640",
            // which the word check lets pass because a blank sits before the cut.
            QVERIFY2(!(cut >= 2 && text[cut - 2].isDigit() && text[cut].isDigit()),
                qPrintable("cut in a number: " + shown));
        }
    }
}

// QTEST_MAIN rather than the GUI-less main, because the status line is a widget whose shortening
// depends on its pixel width.
QTEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
