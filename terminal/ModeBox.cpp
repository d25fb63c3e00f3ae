// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ModeBox.h"

#include "serial/ModeString.h"
#include "widgets/Remembered.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QSettings>
#include <QStandardItemModel>

namespace {

constexpr int completionRole = Qt::UserRole; // what a choice puts in the box

QString described(const PortInfo &port)
{
    QStringList known;
    for (const QString &part : {port.description, port.manufacturer})
        if (!part.isEmpty())
            known << part;
    return known.isEmpty() ? port.path : port.path + QStringLiteral(" – ") + known.join(u", ");
}

} // namespace

ModeBox::ModeBox(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
    , choices(new QStandardItemModel(this))
{
    auto *completer = new QCompleter(choices, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionRole(completionRole);
    setCompleter(completer);

    // Shown beside the box without taking the mouse or the keyboard.
    completer->popup()->setWindowFlags(Qt::ToolTip | Qt::WindowDoesNotAcceptFocus);
    completer->popup()->installEventFilter(this);
}

bool ModeBox::showsList() const
{
    return completer()->popup()->isVisible();
}

// A press anywhere but on the list closes it, and goes on to do its own.
// So does the box losing the focus, before the completer sees it: the
// completer would keep the focus-out from the box, as it does while a
// popup list holds the keyboard.
//
// The program's every event is looked at only while the list shows: an idle
// window's ticks pay nothing for it.
bool ModeBox::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *list = completer()->popup();
    if (watched == list && event->type() == QEvent::Show)
        qApp->installEventFilter(this);
    else if (watched == list && event->type() == QEvent::Hide)
        qApp->removeEventFilter(this);
    if (!showsList())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto *pressed = qobject_cast<QWidget *>(watched);
        if (pressed && pressed != list && !list->isAncestorOf(pressed))
            list->hide();
    } else if (event->type() == QEvent::FocusOut && watched == this) {
        list->hide();
    }
    return false;
}

void ModeBox::hideNeedlessList()
{
    const QAbstractItemModel *rows = completer()->completionModel();
    if (showsList() && rows->rowCount() == 1
        && rows->index(0, 0).data(completionRole).toString() == text())
        completer()->popup()->hide();
}

// A port is offered with the settings the box held when typing began, if
// they were sound. A path with colons in it always gets settings, the
// defaults if the box had none, so that the last colon splits it right.
void ModeBox::fillChoices()
{
    choices->clear();
    for (const QString &mode : openedModes.texts()) {
        auto *item = new QStandardItem(mode);
        item->setData(mode, completionRole);
        choices->appendRow(item);
    }
    // A port on another machine lends its settings only when it has some:
    // its own port number is no speed.
    const ParsedModeString parsed = parseModeString(text());
    const bool soundSettings = text().contains(u':') && parsed.wrongField.isEmpty()
        && (parsed.network.scheme == NetworkPort::Scheme::None || parsed.network.settingsGiven);
    const QString settings = soundSettings ? text().section(u':', -1) : QString();
    for (const PortInfo &port : listPorts()) {
        auto *item = new QStandardItem(described(port));
        const QString portSettings = !settings.isEmpty() ? settings
            : port.path.contains(u':')                   ? QStringLiteral("9600,N,8,1")
                                                         : QString();
        item->setData(
            portSettings.isEmpty() ? port.path : port.path + u':' + portSettings, completionRole);
        choices->appendRow(item);
    }
}

void ModeBox::rememberOpened(const QString &mode)
{
    openedModes.remember(mode);
}

// Focus coming back from the list or from another window is not a new
// start.
void ModeBox::focusInEvent(QFocusEvent *event)
{
    choicesStale |= event->reason() != Qt::PopupFocusReason
        && event->reason() != Qt::ActiveWindowFocusReason;
    QLineEdit::focusInEvent(event);
}

void ModeBox::keyPressEvent(QKeyEvent *event)
{
    if (choicesStale && !event->text().isEmpty()) {
        fillChoices();
        choicesStale = false;
    }
    const bool upOrDown = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
    if (!showsList() && upOrDown) {
        // Up goes to older mode strings, Down back to newer ones.
        setText(openedModes.walk(event->key() == Qt::Key_Up ? 1 : -1, text()));
        return;
    }
    // The keys that work the list go to it; it hands back those it leaves.
    static const int listKeys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
        Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};
    if (showsList() && !keyFromList
        && std::find(std::begin(listKeys), std::end(listKeys), event->key())
            != std::end(listKeys)) {
        keyFromList = true;
        QCoreApplication::sendEvent(completer()->popup(), event);
        keyFromList = false;
        return;
    }
    QLineEdit::keyPressEvent(event);
    hideNeedlessList();
}
