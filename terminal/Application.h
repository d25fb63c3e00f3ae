// The application object. An error that escapes an event handler ends the
// program after a modal message that names it by number and text, instead
// of leaving the window in a half-done state.
#pragma once

#include <QApplication>

class Application : public QApplication {
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

// Makes a missing display end the program with one line that says so,
// instead of Qt's page of platform-plugin help. Call before the application
// object is created.
void exitBrieflyWithoutDisplay();
