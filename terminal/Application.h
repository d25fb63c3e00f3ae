// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The application object. An error that escapes an event handler ends the
// program after a modal message that names it by number and text, instead
// of leaving the window in a half-done state.
#pragma once

#include <QApplication>

#include <stdexcept>

// An error the program names by its own number and Czech text when it ends.
struct FatalError : std::runtime_error {
    FatalError(int number, const QString &text)
        : std::runtime_error(text.toStdString())
        , number(number)
    {
    }
    int number;
};

class Application : public QApplication {
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Ends the program with that number as its exit code, after a modal message
// that names the error; the message comes once the event being handled is
// over, never inside a timer's tick.
void endProgramAfterMessage(int number, const QString &text);

// Loads Qt's Czech translations (Debian's qt6-translations-l10n); false
// when they are not installed.
bool installCzechQtTexts(QCoreApplication &application);

// Whether the window has nowhere to show: no display named, and no other
// platform asked of Qt, in the environment or in the arguments (without
// the program's name).
bool displayMissing(const QStringList &arguments);

// Makes a missing display end the program with one line that says so,
// instead of Qt's page of platform-plugin help. Call before the application
// object is created.
void exitBrieflyWithoutDisplay(const QStringList &arguments);
