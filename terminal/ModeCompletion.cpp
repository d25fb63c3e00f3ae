// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Help with the mode string. While the operator types, the box offers the
// ports present (with what they are) and the last 20 mode strings that
// opened a port, newest first, remembered between runs; Up and Down walk
// those mode strings when no list is open. Ports are listed once each time
// the operator starts typing in the box, never on a timer: listing may ask
// the devices.
#include "Terminal.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QStandardItemModel>

namespace {

constexpr int rememberedModes = 20;
constexpr int completionRole = Qt::UserRole; // what a choice puts in the box

QStringList openedModes()
{
    return Terminal::rememberedSettings().value(QStringLiteral("openedModes")).toStringList();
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

void Terminal::setUpModeCompletion()
{
    modeChoices = new QStandardItemModel(this);
    auto *completer = new QCompleter(modeChoices, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionRole(completionRole);
    Text1->setCompleter(completer);
    Text1->installEventFilter(this);
}

// A port is offered with the settings the box held when typing began.
void Terminal::fillModeChoices()
{
    modeChoices->clear();
    for (const QString &mode : openedModes()) {
        auto *item = new QStandardItem(mode);
        item->setData(mode, completionRole);
        modeChoices->appendRow(item);
    }
    const QString text = Text1->text();
    const QString settings = text.contains(u':') ? text.section(u':', -1) : QString();
    for (const PortInfo &port : listPorts()) {
        auto *item = new QStandardItem(described(port));
        item->setData(settings.isEmpty() ? port.path : port.path + u':' + settings, completionRole);
        modeChoices->appendRow(item);
    }
}

void Terminal::rememberOpened(const QString &mode)
{
    QStringList modes = openedModes();
    modes.removeAll(mode);
    modes.prepend(mode);
    rememberedSettings().setValue(QStringLiteral("openedModes"), modes.mid(0, rememberedModes));
    historyPosition = -1;
}

// Up goes to older mode strings, Down back to newer ones and at last to
// what was typed before.
void Terminal::walkHistory(int step)
{
    const QStringList modes = openedModes();
    if (historyPosition < 0)
        typedBeforeHistory = Text1->text();
    historyPosition = std::clamp<int>(historyPosition + step, -1, int(modes.size()) - 1);
    Text1->setText(historyPosition < 0 ? typedBeforeHistory : modes[historyPosition]);
}

bool Terminal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Text1)
        return QWidget::eventFilter(watched, event);
    // Focus coming back from the list or from another window is not a new
    // start.
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        modeChoicesStale |= reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (modeChoicesStale && !key->text().isEmpty()) {
        fillModeChoices();
        modeChoicesStale = false;
    }
    const bool listOpen = Text1->completer()->popup()->isVisible();
    if (!listOpen && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
        walkHistory(key->key() == Qt::Key_Up ? 1 : -1);
        return true;
    }
    return false;
}
