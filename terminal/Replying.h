// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The reply rules in the window (Replies): "Pravidla odpovědí…" in the
// receive box's menu shows them in a dialog, and they are remembered. They
// hear bytes from the arrivals as the line reads them and read them in the
// receive box's code page; each reply is said, for the window to record. A rule switched
// off for firing too often, or for a pattern too costly for the engine,
// says so in the status line, and stays off.
#pragma once

#include "script/Replies.h"
#include "text/CodePage.h"

#include <QObject>

#include <functional>

class Arrivals;
class QAction;
class QWidget;
class Replies;
class SerialLine;
class StatusLine;

class Replying : public QObject {
    Q_OBJECT

public:
    Replying(SerialLine &line, Arrivals &arrivals, StatusLine *status,
        std::function<QString()> mode, std::function<CodePage()> codePage, QWidget *window);

    QAction *choice() const { return item; }
    // The rules again, as the code page may have changed.
    void apply();

signals:
    // A reply handed to the line.
    void replied(const QByteArray &bytes);

private:
    void showDialog();
    void switchedOff(int rule, Replies::Off why);
    static void remember(const QList<ReplyRule> &rules);

    StatusLine *status;
    std::function<QString()> mode;
    std::function<CodePage()> codePage;
    QWidget *window;
    QAction *item;
    Replies *replies;
};
