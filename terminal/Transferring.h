// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// File transfers over the window's serial line, one at a time, in any of
// the protocols (TransferProtocols): the send box's menu sends files, the
// receive box's menu receives them into a remembered folder, and a ZMODEM
// offer from the device starts a receive by itself while that choice is
// marked.
//
// While a transfer runs, what the device sends is its, not text: each
// piece the line reads goes through arrived(), which hands the transfer
// its part at once and gives back only the text, for the recording,
// scripts and reply rules; the receive box's poll takes from the line
// through takeText(), which leaves out the same bytes, as the line queued
// them. Both sides are decided once, as each piece arrives, so what the
// device sends after the transfer ends shows as usual.
//
// The transfer's output goes to the line as it has room, no more than
// 64 KiB queued there at a time, and a timer calls it again when its wait
// runs out. The status line says how it goes, a few times a second, and
// how it ended; a bar beside it shows the share done while it runs.
// Escape cancels it, as does a port command that closes the port (the
// device hears the cancel before the port closes); a port lost ends it
// with nothing more sent. The recording notes each file's start and end.
#pragma once

#include "line/SerialLine.h"
#include "transfer/Transfer.h"
#include "transfer/TransferProtocols.h"
#include "transfer/ZmodemOffer.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>

class PortControl;
class QAction;
class QMenu;
class QProgressBar;
class QShortcut;
class QTimer;
class QWidget;
class StatusLine;

class Transferring : public QObject {
    Q_OBJECT

public:
    // The mode string the status line names the port by, as it is at each
    // word.
    Transferring(SerialLine &line, const PortControl &port, StatusLine *status,
        std::function<QString()> mode, QWidget *window);
    ~Transferring() override;

    // "Odeslat soubor protokolem", for the send box's menu.
    QMenu *sendMenu() const { return sendChoice.get(); }
    // "Přijmout soubor", for the receive box's menu.
    QMenu *receiveMenu() const { return receiveChoice.get(); }
    QProgressBar *progressBar() const { return bar; }
    QShortcut *stopKey() const { return escape; }

    // Each piece as the line reads it; answers the part that is text.
    QByteArray arrived(const QByteArray &piece);
    // What the line hands the receive box, with a transfer's bytes left
    // out.
    SerialLine::Taken takeText(char *into, qsizetype room);

    void send(const TransferProtocol &protocol, const QStringList &paths);
    void receive(const TransferProtocol &protocol);
    bool isRunning() const { return transfer != nullptr; }
    // The operator gives up, or closes the port: the device hears the
    // cancel.
    void cancel();
    // The port went away: the transfer fails and sends nothing more.
    void lineLost();

    // The monotonic clock in milliseconds; tests give their own.
    std::function<qint64()> clock = [] { return QDeadlineTimer::current().deadline(); };
    // The waits; tests make them short.
    Transfer::Limits limits;

signals:
    // A file's start or end, for the recording.
    void noted(const QString &text);

private:
    struct Run {
        qint64 size;
        bool text;
    };

    QString receiveFolder() const;
    void chooseFolder();
    void chooseFiles(const TransferProtocol &protocol);
    void startReceive(const TransferProtocol &protocol);
    bool start(std::unique_ptr<Transfer> started);
    QByteArray passOverLastWord(const QByteArray &piece);
    QByteArray offered(const QByteArray &piece);
    void queued(qint64 size, bool text);
    qsizetype leaveOutTransferBytes(char *into, qsizetype size);
    void pump();
    void noteEvents();
    void showRunning(bool running);
    void showProgress(qint64 now);
    void finish();

    SerialLine &line;
    const PortControl &port;
    StatusLine *status;
    std::function<QString()> mode;
    QWidget *window;
    // Without a parent, so that they take no place among the window's
    // controls.
    std::unique_ptr<QMenu> sendChoice;
    std::unique_ptr<QMenu> receiveChoice;
    QAction *autoReceive;
    QList<QAction *> startItems; // each protocol's, in both menus
    QProgressBar *bar;
    QShortcut *escape;
    QTimer *due; // the transfer's next wait, or the line's room
    ZmodemOffer offers;
    // What the line has queued for the receive box, in order: runs of text
    // and of a transfer's bytes.
    std::deque<Run> runs;

    std::unique_ptr<Transfer> transfer;
    QByteArray afterReceive; // the protocol's, for a receive under way
    QByteArray lastWord; // of a receive that ended, still to come
    qint64 startedAt = 0;
    qint64 fileStartedAt = 0;
    qint64 shownAt = 0;
    int message = 0; // the status line's message of the transfer under way
};
