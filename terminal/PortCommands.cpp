// Opening and closing the port, driving DTR and RTS, and ending the program.
// No open/closed flag is kept: each command does its steps whatever came
// before, and the status line tells what the operator last did.
#include "Terminal.h"

#include "serial/SerialLine.h"
#include "serial/Windows1250.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>

namespace {

const QString openedSuffix = QStringLiteral(" : OTEVŘEN");
const QString closedSuffix = QStringLiteral(" : ZAVŘEN");
const QString notOpenedSuffix = QStringLiteral(" : NEOTEVŘEN – ");
const QString lostSuffix = QStringLiteral(" : ZAVŘEN – port odpojen");

} // namespace

void Terminal::Command8_Click()
{
    const OpenOutcome outcome = line.OPENCOM(Windows1250::encode(Text1->text()));
    dropOutputLines();
    Text2->setText(
        Text1->text() + (outcome.opened ? openedSuffix : notOpenedSuffix + outcome.reason));
}

void Terminal::Command9_Click()
{
    dropOutputLines();
    line.CLOSECOM();
    Text2->setText(Text1->text() + closedSuffix);
}

// New parameters closes the port; the operator then edits the mode string
// and opens again.
void Terminal::Command1_Click()
{
    Command9_Click();
}

// The line closed a port it lost; the window says so and shows the lines
// as they now are.
void Terminal::showPortLost(qint64 /*unsent*/)
{
    dropOutputLines();
    Text2->setText(Text1->text() + lostSuffix);
}

// Unmarking a marked box runs its Click, which repeats the call with 0.
void Terminal::dropOutputLines()
{
    line.DTR(0);
    Check1->setChecked(false);
    line.RTS(0);
    Check2->setChecked(false);
}

void Terminal::Check1_Click()
{
    line.DTR(Check1->checkState() != Qt::Unchecked ? 1 : 0);
}

void Terminal::Check2_Click()
{
    line.RTS(Check2->checkState() != Qt::Unchecked ? 1 : 0);
}

// Ends the program at once: the window is not closed, so the Unload steps
// do not run a second time.
void Terminal::Command3_Click()
{
    line.DTR(0);
    line.RTS(0);
    line.CLOSECOM();
    QCoreApplication::exit(0);
}

void Terminal::closeEvent(QCloseEvent *event)
{
    line.DTR(0);
    line.RTS(0);
    line.CLOSECOM();
    event->accept();
}
