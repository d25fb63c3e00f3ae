// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The context menu of a text box that has actions of the program's own:
// Qt's standard menu for the box, then those actions.
#pragma once

#include <QContextMenuEvent>
#include <QMenu>

#include <memory>

template <class Box> void showMenuWithActions(Box *box, const QContextMenuEvent *event)
{
    const std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
    if (!box->actions().isEmpty()) {
        menu->addSeparator();
        menu->addActions(box->actions());
    }
    menu->exec(event->globalPos());
}
