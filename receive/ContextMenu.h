// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The context menu of a box that has actions of the program's own: a menu
// made for one showing, then those actions, which outlive it.
#pragma once

#include <QContextMenuEvent>
#include <QMenu>

#include <memory>

void showMenuWithActions(QMenu &menu, const QList<QAction *> &actions, const QPoint &at);

// Qt's standard menu for a text box, then its actions.
template <class Box> void showMenuWithActions(Box *box, const QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    showMenuWithActions(*menu, box->actions(), event->globalPos());
}
