// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Fixtures.h"

#include "PtyPair.h"
#include "terminal/Terminal.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// replaceMessageBox hands back the function it replaced, which the destructor reinstalls; each
// box's text is kept, and its parent and title are ignored.
RecordedMessages::RecordedMessages()
    : previous(replaceMessageBox(
        [this](QWidget *, const QString &, const QString &text) { texts << text; }))
{
}

RecordedMessages::~RecordedMessages()
{
    replaceMessageBox(previous);
}

AnsweredFileDialog::AnsweredFileDialog(const QString &answer)
    : AnsweredFileDialog(QStringList{answer})
{
}

AnsweredFileDialog::AnsweredFileDialog(const QStringList &answers)
    : previous(replaceFileNameQuestion(
        [this, answers](QWidget *, const QString &, const QString &suggested, FileUse) {
            offered = suggested;
            return answers.value(0);
        }))
    , previousForSeveral(replaceFileNamesQuestion(
          [this, answers](QWidget *, const QString &, const QString &folder) {
              offered = folder;
              return answers;
          }))
{
}

AnsweredFileDialog::~AnsweredFileDialog()
{
    // Both questions get back their previous functions.
    replaceFileNameQuestion(previous);
    replaceFileNamesQuestion(previousForSeveral);
}

void openOnPty(Terminal &window, const PtyPair &pty, const QString &settings)
{
    // The mode string is the pty's path, a colon, then the settings, as in path:9600.
    control<QLineEdit>(window, "Text1")->setText(pty.portPath() + QLatin1Char(':') + settings);
    control<QPushButton>(window, "Command8")->click();
}

OpenedOnFakeLine::OpenedOnFakeLine()
{
    // Shown before "Command8" is clicked, so the port opens in a visible window.
    window.show();
    control<QPushButton>(window, "Command8")->click();
}

void chooseInReceiveMenu(Terminal &window, const QString &item)
{
    // Triggers every item with that text, not only the first.
    for (QAction *action : control<QWidget>(window, "Text5")->actions())
        if (action->text() == item)
            action->trigger();
}

QAction *menuItem(QWidget *box, const QStringList &path)
{
    // Each text is looked for among the current level's items, and the first match leads into its
    // submenu; a text left over after an item without a submenu, or an empty path, gives null.
    QList<QAction *> items = box->actions();
    QAction *found = nullptr;
    for (const QString &text : path) {
        const auto named = std::find_if(
            items.cbegin(), items.cend(), [&text](QAction *item) { return item->text() == text; });
        if (named == items.cend())
            return nullptr;
        found = *named;
        items = found->menu() ? found->menu()->actions() : QList<QAction *>();
    }
    return found;
}

void chooseInMenu(QWidget *box, const QStringList &path)
{
    QAction *item = menuItem(box, path);
    // qFail only records the failure; the calling test goes on after this returns.
    if (!item)
        QTest::qFail(qPrintable("no menu item " + path.join(" ▸ ")), __FILE__, __LINE__);
    else
        item->trigger();
}

void rememberReplyRule(const QString &trigger, const QString &answer)
{
    // Writes a one-entry array, so index 0 replaces any earlier rule; the zeros are the stored
    // numbers of that rule's settings.
    QSettings settings = rememberedSettings();
    settings.beginWriteArray("replyRules", 1);
    settings.setArrayIndex(0);
    settings.setValue("when", 0);
    settings.setValue("trigger", trigger);
    settings.setValue("reply", 0);
    settings.setValue("answer", answer);
    settings.setValue("delayMs", 0);
    settings.setValue("once", false);
    settings.setValue("enabled", true);
    settings.endArray();
}

ModemLinesFile::ModemLinesFile(const QString &path)
    : filePath(path)
{
}

void ModemLinesFile::set(int bits)
{
    QFile file(filePath);
    // QFile opens write-only files truncated; the bits go out in decimal with a newline, so 6
    // becomes "6\n".
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::number(bits) + '\n');
}

int ModemLinesFile::bits() const
{
    QFile file(filePath);
    // Trimming drops the newline; a text that is no number reads as 0, not -1.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : -1;
}

void saveRecord(Terminal &window)
{
    control<QPushButton>(window, "Command10")->click();
    // Waits up to 20 seconds for the busy cursor to go.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::overrideCursor(), 20000);
}
