// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The terminal's one window.
//
// The controls keep their design names (Text1, Command8, Check3, Timer1)
// as object names, and each event has one short handler named after its
// control and event. The controls hold what the operator sees; the
// features' own state sits in small controllers (sending, saves,
// recording, scripting, replying, file transfers, the port's commands).
// The serial line, handed in by the caller, owns the port.
//
//   Text1  mode string         Text2  status line (read-only)
//   Text4  send box            Text5  receive box (read-only)
//   Check1 DTR, Check2 RTS     Check3..Check6  CTS, DSR, DCD, RI lamps
//   Timer1 polls the line every 100 ms for the whole life of the window
#pragma once

#include "serial/PortList.h"

#include <QPointer>
#include <QTime>
#include <QWidget>

#include <functional>
#include <variant>

class Arrivals;
class HexView;
class ModeBox;
class PlotWindow;
class PortControl;
class QAction;
class QCheckBox;
class QTimer;
class ReceiveView;
class ReceivedDocument;
class Recording;
class ReconnectWatch;
class Saves;
class Replying;
class Watching;
class Scripting;
class SendBox;
class Sending;
class SerialLine;
class StatusLine;
class Transferring;

class Terminal : public QWidget {
    Q_OBJECT

public:
    explicit Terminal(SerialLine &line, QWidget *parent = nullptr);
    ~Terminal() override;

    // Opens a port at start, as if its mode string had been typed into the
    // box and "OTEVŘÍT COM" pressed.
    void openAtStart(const QString &mode);
    // Starts recording into that file, as "Průběžný záznam…" does.
    void startRecording(const QString &path);
    // Opens the plot's window, as "Graf" in the receive box's menu does.
    void openPlot();
    // Puts the watch rules of that file in force for this run; answers why
    // not, naming the file and the line, or nothing.
    QString useWatchRules(const QString &path);

    // The clock that stamps saved records; tests set a fixed time.
    std::function<QTime()> timeOfDay = &QTime::currentTime;
    // The ports present, offered in the mode string box and looked through
    // for a lost device; tests give their own.
    std::function<QList<PortInfo>()> listPorts = &presentPorts;

protected:
    void closeEvent(QCloseEvent *event) override; // the window's Unload

private slots:
    // Port commands
    void Command8_Click(); // "OTEVŘÍT COM"
    void Command9_Click(); // "ZAVŘÍT COM"
    void Command1_Click(); // "NOVÉ PARAMETRY COM"
    void Check1_Click(); // DTR
    void Check2_Click(); // RTS
    void Command3_Click(); // "UKONČENÍ PROGRAMU"

    // Receive poller and lamps
    void Timer1_Timer();
    bool drainSliceOfTick();

    // Sending and clearing
    void Command4_Click(); // "ODESLAT ZÁPIS TEXT"
    void Command6_Click(); // "smazat zápis text"
    void Command7_Click(); // "smazat čtení text"
    void Command2_Click(); // "smazat vše"
    void clearReceived();

    // Saving the log
    void Command10_Click(); // "uložit zápis/čtení"

public:
    // Where the window keeps a control it uses.
    using ControlMember
        = std::variant<std::monostate, ModeBox * Terminal::*, StatusLine * Terminal::*,
            SendBox * Terminal::*, ReceiveView * Terminal::*, QCheckBox * Terminal::*>;

private:
    void buildControls();
    void setUpReceiveBox();
    void readReceivedBytes();
    void setUpPort();
    void setUpReconnect();
    void addShortcuts();
    void keep(const ControlMember &member, QWidget *widget);
    QWidget *kept(const ControlMember &member) const;
    void showStall(qint64 unsent);
    void quit();
    void unload();
    void releasePort();
    void showOutputLine(bool isDtr, bool on);
    void showReopened(const QString &mode, bool dtr, bool rts);
    void showInputLines();

    void setUpSending();
    void setUpScripting();
    void setUpTransfers();
    void noteSent(const QByteArray &bytes);

    SerialLine &line;

    ModeBox *Text1 = nullptr;
    StatusLine *Text2 = nullptr;
    SendBox *Text4 = nullptr;
    ReceiveView *Text5 = nullptr;
    ReceivedDocument *received = nullptr; // what the receive box and its dump show
    Arrivals *arrivals = nullptr; // what the line reads, heard at once
    QCheckBox *Check1 = nullptr;
    QCheckBox *Check2 = nullptr;
    QCheckBox *Check3 = nullptr;
    QCheckBox *Check4 = nullptr;
    QCheckBox *Check5 = nullptr;
    QCheckBox *Check6 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *drainRest = nullptr; // the drain goes on after the event loop while bytes wait

    qint16 ReceivedCode = 0; // the last value the line handed over: -1 when none waits

    PortControl *port = nullptr;
    // The status line's message while a port command waits for the output
    // to go out.
    int waitingMessage = 0;
    bool handlingClose = false;
    bool unloaded = false;

    ReconnectWatch *reconnectWatch = nullptr;

    // The receive box's hex dump, in its place when chosen, and its menu
    // choice that makes an LF alone a line break.
    HexView *hexView = nullptr;
    QAction *lineFeedBreaksLine = nullptr;

    QAction *showArrivalTimes = nullptr;
    QAction *colours = nullptr; // terminal colours in the receive box

    Sending *sending = nullptr;

    Recording *recording = nullptr;

    Saves *saves = nullptr; // a save, a clear or an exit asked for meanwhile waits for them

    Scripting *scripting = nullptr; // a script run from the send box's menu
    Replying *replying = nullptr; // the reply rules
    Watching *watching = nullptr; // the watch rules
    Transferring *transferring = nullptr; // file transfers, which take the line's bytes meanwhile

    // The plot's window while open, titled with the open port's mode string.
    QPointer<PlotWindow> plotWindow;
};
