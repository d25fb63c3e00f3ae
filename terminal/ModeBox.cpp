// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ModeBox.h"

#include "Remembered.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QSettings>
#include <QStandardItemModel>

namespace {

constexpr int rememberedModes = 20;
constexpr int completionRole = Qt::UserRole; // what a choice puts in the box

QStringList openedModes()
{
    return rememberedSettings().value(QStringLiteral("openedModes")).toStringList();
}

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
}

// A port is offered with the settings the box held when typing began.
void ModeBox::fillChoices()
{
    choices->clear();
    for (const QString &mode : openedModes()) {
        auto *item = new QStandardItem(mode);
        item->setData(mode, completionRole);
        choices->appendRow(item);
    }
    const QString settings = text().contains(u':') ? text().section(u':', -1) : QString();
    for (const PortInfo &port : listPorts()) {
        auto *item = new QStandardItem(described(port));
        item->setData(settings.isEmpty() ? port.path : port.path + u':' + settings, completionRole);
        choices->appendRow(item);
    }
}

void ModeBox::rememberOpened(const QString &mode)
{
    QStringList modes = openedModes();
    modes.removeAll(mode);
    modes.prepend(mode);
    rememberedSettings().setValue(QStringLiteral("openedModes"), modes.mid(0, rememberedModes));
    historyPosition = -1;
}

// Up goes to older mode strings, Down back to newer ones and at last to
// what was typed before.
void ModeBox::walkHistory(int step)
{
    const QStringList modes = openedModes();
    if (historyPosition < 0)
        typedBeforeHistory = text();
    historyPosition = std::clamp<int>(historyPosition + step, -1, int(modes.size()) - 1);
    setText(historyPosition < 0 ? typedBeforeHistory : modes[historyPosition]);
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
    const bool listOpen = completer()->popup()->isVisible();
    if (!listOpen && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        walkHistory(event->key() == Qt::Key_Up ? 1 : -1);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
