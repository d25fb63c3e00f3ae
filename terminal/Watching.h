// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The watch rules in the window (Watcher): "Pravidla sledování…" in the
// receive box's menu edits them as the text of a rule file, and they are
// remembered as that text; --watch FILE puts a file's rules in force for
// one run instead. They hear lines from the arrivals in the receive box's
// code page, also while the window is hidden. Speech goes to the desktop's
// speech service, the alert sound is the desktop's bell, and each alert is
// a "#" entry in the recording, after its line. A rule switched off, and a
// speech service that cannot be reached, say so in the status line, once.
// The rules' colours and marks go to the receive box as line decorations.
#pragma once

#include "text/CodePage.h"
#include "watch/WatchDecorations.h"
#include "watch/WatchRules.h"

#include <QObject>

#include <functional>

class Arrivals;
class QAction;
class QWidget;
class Speech;
class StatusLine;
class Watcher;

class Watching : public QObject {
    Q_OBJECT

public:
    Watching(Arrivals &arrivals, StatusLine *status, std::function<QString()> mode,
        std::function<CodePage()> codePage, QWidget *window);

    QAction *choice() const { return item; }
    // The code page may have changed.
    void apply();
    // The rules for this run, not remembered.
    void use(const QList<WatchRule> &rules);
    const Watcher &watcher() const { return *rulesAtWork; }
    const LineDecorations &decorations() const { return shown; }
    // The received document was cleared holding that many bytes.
    void receivedCleared(qsizetype size) { shown.documentCleared(size); }

signals:
    // A "#" entry for the recording.
    void noted(const QString &text);
    // Rules came, went or were switched off: lines shown change.
    void decorationsChanged();

private:
    void showDialog();
    void switchedOff(int rule, const QString &reason);

    StatusLine *status;
    std::function<QString()> mode;
    std::function<CodePage()> codePage;
    QWidget *window;
    QAction *item;
    Watcher *rulesAtWork;
    WatchDecorations shown{*rulesAtWork};
    Speech *speech;
};
