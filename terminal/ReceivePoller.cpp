// Every 100 ms: move what the line has received into the receive box, then
// show the four input lines on the lamps.
#include "Terminal.h"

#include "serial/SerialLine.h"
#include "serial/Windows1250.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace {

constexpr qint16 carriageReturn = 13;
constexpr qint16 lineFeed = 10;

// A device may talk faster than the window can show; what a tick leaves
// waits in the line for the next one, and the window keeps answering.
constexpr qint64 drainBudgetMs = 40;

} // namespace

void Terminal::Timer1_Timer()
{
    appendToReceiveBox(drainReceivedText());
    showInputLines();
}

// CR becomes a line break and LF is dropped, so CR LF from the device is
// one line break. Values below -1 are neither shown nor end the drain.
QString Terminal::drainReceivedText()
{
    QString text;
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        ReceivedCode = line.READBYTE();
        if (ReceivedCode == carriageReturn)
            text += QLatin1Char('\n');
        else if (ReceivedCode > -1 && ReceivedCode != lineFeed)
            text += Windows1250::decodeByte(static_cast<unsigned char>(ReceivedCode));
    } while (ReceivedCode != -1 && elapsed.elapsed() < drainBudgetMs);
    return text;
}

// One append a tick, costing what arrived, not what the box holds. The box
// follows its end unless the operator has scrolled away from it.
void Terminal::appendToReceiveBox(const QString &text)
{
    if (text.isEmpty())
        return;
    QScrollBar *scrollBar = Text5->verticalScrollBar();
    const bool followingEnd = scrollBar->value() == scrollBar->maximum();
    QTextCursor end(Text5->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (followingEnd)
        scrollBar->setValue(scrollBar->maximum());
}

// Only exactly 1 marks a lamp.
void Terminal::showInputLines()
{
    Check3->setChecked(line.CTS() == 1);
    Check4->setChecked(line.DSR() == 1);
    Check5->setChecked(line.DCD() == 1);
    Check6->setChecked(line.RI() == 1);
}
