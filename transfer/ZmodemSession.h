// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What ZMODEM's two sides share: the frames in and out, the waits, the
// faults counted, the ends, and each file's events.
//
// A side greets once, on its first call. Each word that wants an answer
// goes out with ask(), which keeps it for a retry and starts the wait:
// until the far side has said anything valid the wait repeats the greeting
// up to startMs, and after that each wait that runs out is a fault and the
// side retries. faultsInARow faults without progress between them end the
// transfer. Ending for any reason but the device's own cancel or a lost
// line sends the cancel sequence, so that the device stops too; a lost
// line sends nothing more at all.
#pragma once

#include "Transfer.h"
#include "ZmodemFrames.h"

class ZmodemSession : public Transfer {
public:
    void receive(QByteArrayView bytes, qint64 now) override;
    QByteArray takeOutput(qint64 room, qint64 now) override;
    qint64 nextDeadline() const override;
    void cancel(qint64 now) override;
    void lineLost(qint64 now) override;
    Status status() const override { return progress; }

protected:
    explicit ZmodemSession(Limits limits);

    virtual void greet(qint64 now) = 0;
    virtual void onFrame(const Zmodem::Frame &frame, qint64 now) = 0;
    // The wait for an answer ran out after the far side had started.
    virtual void retry(qint64 now);
    // Called while a file is open and the transfer ends: settle it and
    // say where it is now.
    virtual QString cutOff() = 0;
    // Output beyond what is queued, made as the line has room.
    virtual void fill(qint64 room, qint64 now);

    bool running() const { return progress.verdict == Verdict::Running; }
    void ask(const QByteArray &word, qint64 now);
    void expectReply(qint64 now) { deadline = now + limits.replyMs; }
    void markStarted() { started = true; }
    void progressed() { faults = 0; }
    // One more fault; false once that ended the transfer.
    bool fault(qint64 now, bool timedOut = false);
    void fail(const QString &reason, qint64 now);
    void end(Verdict verdict, const QString &reason, qint64 now);

    void fileStarted(const QString &name, const QString &path, qint64 size, qint64 now);
    void fileEnded(Verdict verdict, const QString &reason, const QString &path, qint64 now);
    // The current file's bytes confirmed so far.
    void confirm(qint64 fileDone);
    bool inFile() const { return fileOpen; }

    Limits limits;
    Status progress;
    Zmodem::Encoder encoder;
    Zmodem::Decoder decoder;
    QByteArray output;
    qint64 deadline = 0;

private:
    void checkTime(qint64 now);
    void endWithCancel(Verdict verdict, const QString &reason, qint64 now);
    void begin(qint64 now);

    QByteArray lastWord;
    qint64 startBy = -1;
    bool begun = false;
    bool started = false;
    bool fileOpen = false;
    bool silent = false;
    int faults = 0;
    QString filePath;
};
