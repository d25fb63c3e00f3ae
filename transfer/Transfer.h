// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A file transfer over the line, one protocol's side of it, with no port,
// window or timer in it: the device's bytes go in (receive), the bytes for
// the device come out (takeOutput), and the time goes in as `now`, in
// milliseconds of any steady clock.
//
// The owner asks for output whenever the line has room, and no later than
// nextDeadline(): that call is also how waits time out and blocks are sent
// again. A sender hands out at most the room asked for, so a large file
// goes out at the line's pace and memory stays flat. What happened is read
// from status() (the progress line) and takeEvents() (each file's start and
// end, for the recording). A transfer ends once, with a verdict; after it
// nothing goes out but what the end itself owes the device (the cancel).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

class Transfer {
public:
    enum class Verdict { Running, Done, Cancelled, Failed };

    // How long a side waits, and how many faults in a row it bears; tests
    // make them short.
    struct Limits {
        int startMs = 60'000; // for the far side's first word
        int replyMs = 10'000; // for each answer after it
        int faultsInARow = 10;
    };

    struct Status {
        QString protocol; // as the status line names it: "XMODEM", "XMODEM-1K", "YMODEM", "ZMODEM"
        QString file; // the current file's name
        qint64 fileDone = 0; // of the current file, its bytes confirmed
        qint64 fileSize = -1; // -1 while unknown
        int files = 0; // files begun so far
        qint64 bytesDone = 0; // confirmed over all files
        Verdict verdict = Verdict::Running;
        QString reason; // in Czech, when failed or cancelled by the device
    };

    struct Event {
        enum class Kind { FileStarted, FileEnded };
        Kind kind = Kind::FileStarted;
        QString name; // as shown to the operator
        QString path; // on this machine: what was read or written
        qint64 size = -1; // as offered; -1 unknown
        qint64 done = 0; // bytes confirmed when it ended
        Verdict verdict = Verdict::Running; // for FileEnded
        QString reason;
        qint64 at = 0; // the `now` it happened at
    };

    virtual ~Transfer() = default;

    virtual void receive(QByteArrayView bytes, qint64 now) = 0;
    // At most `room` bytes for the device; empty when nothing is due.
    virtual QByteArray takeOutput(qint64 room, qint64 now) = 0;
    // When takeOutput is due at the latest; -1 when nothing waits on time.
    virtual qint64 nextDeadline() const = 0;
    // The operator gives up: the protocol's cancel goes out with the next
    // output, and the transfer ends cancelled.
    virtual void cancel(qint64 now) = 0;
    // The port went away: the transfer fails, and nothing more goes out.
    virtual void lineLost(qint64 now) = 0;

    virtual Status status() const = 0;
    QList<Event> takeEvents() { return std::exchange(events, {}); }

protected:
    QList<Event> events;
};

// The reasons a transfer ends with, in the operator's words; a port lost
// says lostPortReason().
namespace TransferReasons {

QString notStarted(int ms); // "zařízení nezačalo do 60 s"
QString faultsInARow(int count); // "10 chyb za sebou"
QString cancelledByDevice(); // "zařízení přenos zrušilo"
QString diskFull(); // "málo místa na disku"
QString noAnswer(int ms); // "zařízení neodpovědělo do 10 s"
QString skippedByDevice(); // "zařízení soubor odmítlo"
QString shorterThanOffered(); // "soubor je kratší, než zařízení ohlásilo"

} // namespace TransferReasons
