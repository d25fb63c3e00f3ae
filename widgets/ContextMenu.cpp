// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ContextMenu.h"

#include <QAccessible>
#include <QAction>
#include <QTimer>

namespace {

// Well past the accessibility bus's tenth of a second, on a busy machine too.
constexpr int keysArriveWithinMs = 2000;

} // namespace

void showMenuWithActions(QMenu *menu, const QList<QAction *> &actions, const QPoint &at)
{
    if (!actions.isEmpty()) {
        menu->addSeparator();
        menu->addActions(actions);
    }
    menu->exec(at);
    // Qt keeps the accessible item of an action once asked for it, bound to
    // the menu it was shown in: in the next menu, made anew, the item would
    // be dead, and screen readers would hear nothing of it. Let that menu
    // make its own.
    for (QAction *action : actions) {
        menu->removeAction(action);
        if (QAccessibleInterface *item = QAccessible::queryAccessibleInterface(action))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
    }
    deleteOnceKeysArrived(menu);
}

void deleteOnceKeysArrived(QObject *closed)
{
    if (!closed->parent()) {
        delete closed;
        return;
    }
    QTimer::singleShot(keysArriveWithinMs, closed, &QObject::deleteLater);
}
