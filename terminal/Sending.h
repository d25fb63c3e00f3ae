// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the send box sends, and how the operator hears of it.
//
// The box goes out as its text in the receive box's code page, or, with
// "Šestnáctkově" in its menu, as the hex bytes it gives, refused whole with
// what and where when a piece is not a byte. Its menu also sends a file
// (one dropped on the box too), paces every send for a device without flow
// control, and holds the line in break. While a file or a paced send goes
// (Outgoing), the status line counts what remains; Escape stops it and the
// status line says how much did not go out. A port that closes or goes
// away cuts it: what it had not handed to the line is counted where the
// port's state is said.
#pragma once

#include "text/CodePage.h"

#include <QObject>

#include <functional>
#include <optional>

class Outgoing;
class QAction;
class QShortcut;
class QWidget;
class SendBox;
class SerialLine;
class StatusLine;

class Sending : public QObject {
    Q_OBJECT

public:
    // The mode string the status line names the port by, and the code page
    // the box is encoded in, as they are at each send.
    Sending(SerialLine &line, SendBox *box, StatusLine *status, std::function<QString()> mode,
        std::function<CodePage()> codePage, QWidget *window);

    void sendBox(); // "ODESLAT ZÁPIS TEXT"
    void sendFile(const QString &path);
    void sendBreak();

    // Bytes of a file or paced send not handed to the line yet.
    qint64 remaining() const;
    // Ends a file or paced send with the port; gives what it had not
    // handed to the line.
    qint64 cut();
    // On every tick while no port command waits for the output.
    void follow();
    // Stops a file or paced send under way, saying what did not go out.
    void stop();
    // Escape, which stops a send while one is under way.
    QShortcut *stopKey() const { return escape; }

signals:
    void sent(const QByteArray &bytes); // the box's bytes, as they go out

private:
    std::optional<QByteArray> boxBytes();
    void withdrawRefusal();
    void chooseFile();
    void start();
    QString progress() const;
    void stopped(const QString &why);

    SerialLine &line;
    SendBox *box;
    StatusLine *status;
    std::function<QString()> mode;
    std::function<CodePage()> codePage;
    QWidget *window;
    Outgoing *outgoing;
    QAction *asHex;
    QShortcut *escape;
    // The status line's messages of a send under way and of a box refused
    // as hex.
    int sendingMessage = 0;
    int refusalMessage = 0;
};
