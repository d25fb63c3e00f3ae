// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The status line as the one owner of its text: the port's state, and the
// messages features show over it and take back.
#include "terminal/StatusLine.h"

#include <QSignalSpy>
#include <QTest>

#include <map>

class StatusLineTest : public QObject {
    Q_OBJECT

private slots:
    void shouldKeepThePortsStateUnderItsMessages_data();
    void shouldKeepThePortsStateUnderItsMessages();
};

// Each step is "state TEXT", "show NAME TEXT", "update NAME TEXT" or
// "clear NAME"; then what shows and what was said, in order.
void StatusLineTest::shouldKeepThePortsStateUnderItsMessages_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("said");

    QTest::newRow("a message over the state, taken back")
        << QStringList{"state P : OTEVŘEN", "show break P : BREAK 250 ms", "clear break"}
        << "P : OTEVŘEN" << QStringList{"P : OTEVŘEN", "P : BREAK 250 ms", "P : OTEVŘEN"};
    QTest::newRow("a message's new count shows, and is not said")
        << QStringList{"state P : OTEVŘEN", "show send P : ODESÍLÁ SE – zbývá 9 B",
               "update send P : ODESÍLÁ SE – zbývá 5 B"}
        << "P : ODESÍLÁ SE – zbývá 5 B" << QStringList{"P : OTEVŘEN", "P : ODESÍLÁ SE – zbývá 9 B"};
    QTest::newRow("a port lost under a message stays said")
        << QStringList{"state P : OTEVŘEN", "show break P : BREAK 250 ms",
               "state P : ZAVŘEN – port odpojen", "clear break", "update break P : BREAK 250 ms"}
        << "P : ZAVŘEN – port odpojen"
        << QStringList{"P : OTEVŘEN", "P : BREAK 250 ms", "P : ZAVŘEN – port odpojen"};
    QTest::newRow("a message taken back after a later one came")
        << QStringList{"state P : OTEVŘEN", "show break P : BREAK 250 ms",
               "show send P : ODESÍLÁ SE – zbývá 9 B", "clear break"}
        << "P : ODESÍLÁ SE – zbývá 9 B"
        << QStringList{"P : OTEVŘEN", "P : BREAK 250 ms", "P : ODESÍLÁ SE – zbývá 9 B"};
    QTest::newRow("the later one taken back shows the state, not the earlier one")
        << QStringList{"state P : OTEVŘEN", "show refusal P : NEODESLÁNO – řádek 1",
               "show send P : ODESÍLÁ SE – zbývá 9 B", "clear send", "clear refusal"}
        << "P : OTEVŘEN"
        << QStringList{"P : OTEVŘEN", "P : NEODESLÁNO – řádek 1", "P : ODESÍLÁ SE – zbývá 9 B",
               "P : OTEVŘEN"};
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
    std::map<QString, int> messages;
    for (const QString &step : steps) {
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

QTEST_MAIN(StatusLineTest)
#include "tst_statusline.moc"
