// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Fixtures of the window's tests: they put back what they change, even when
// a test fails halfway, and help with what many tests do.
#pragma once

#include "CoreFixtures.h"
#include "FakeSerialLine.h"
#include "receive/ReceivedDocument.h"
#include "terminal/Terminal.h"
#include "widgets/MessageBox.h"

#include <QStringList>
#include <QTest>

#include <type_traits>

class PtyPair;
class QAction;

// Records every modal box instead of showing it, while it lives.
class RecordedMessages {
public:
    RecordedMessages();
    ~RecordedMessages();
    RecordedMessages(const RecordedMessages &) = delete;
    RecordedMessages &operator=(const RecordedMessages &) = delete;

    QStringList texts;

private:
    MessageBoxFunction previous;
};

// Answers every file dialog with the test's own file name while it lives,
// or with its files where the dialog takes several, and keeps what the
// dialog offered.
class AnsweredFileDialog {
public:
    explicit AnsweredFileDialog(const QString &answer);
    explicit AnsweredFileDialog(const QStringList &answers);
    ~AnsweredFileDialog();
    AnsweredFileDialog(const AnsweredFileDialog &) = delete;
    AnsweredFileDialog &operator=(const AnsweredFileDialog &) = delete;

    QString offered;

private:
    FileNameFunction previous;
    FileNamesFunction previousForSeveral;
};

// The control of that name. A missing one fails the test with its name and
// hands out a stand-in, so the test ends as failed instead of crashing (Qt
// Test cannot carry an exception out of a test function).
template <class T> T *control(const QObject &window, const char *name)
{
    if (T *found = window.findChild<T *>(QLatin1String(name)))
        return found;
    const QByteArray message = QByteArray("the window has no control named ") + name;
    QTest::qFail(message.constData(), __FILE__, __LINE__);
    // left to the end of the failed run
    if constexpr (std::is_constructible_v<T, ReceivedDocument &>)
        return new T(*new ReceivedDocument);
    else
        return new T;
}

// Types the pty's path and the settings into the mode string and presses
// "OTEVŘÍT COM".
void openOnPty(
    Terminal &window, const PtyPair &pty, const QString &settings = QStringLiteral("9600"));

// The window on the fake line, shown, with the port in its mode box open.
struct OpenedOnFakeLine {
    OpenedOnFakeLine();
    FakeSerialLine line;
    Terminal window{line};
};

// Chooses that item of the receive box's menu.
void chooseInReceiveMenu(Terminal &window, const QString &item);

// The item of a box's menu that the path of texts leads to, through its
// submenus; none when there is no such item.
QAction *menuItem(QWidget *box, const QStringList &path);
// Chooses it, failing the test when there is none.
void chooseInMenu(QWidget *box, const QStringList &path);

// A reply rule on text, as its dialog keeps it, for the next window.
void rememberReplyRule(const QString &trigger, const QString &answer);

// Presses "uložit zápis/čtení" and waits, as the operator would, until the
// busy cursor says the save is over.
void saveRecord(Terminal &window);

// The modem lines the preloaded shim keeps in a file, as TIOCM_* bits.
class ModemLinesFile {
public:
    explicit ModemLinesFile(const QString &path);
    QString path() const { return filePath; }
    void set(int bits);
    int bits() const; // -1 when the file cannot be read

private:
    QString filePath;
};
