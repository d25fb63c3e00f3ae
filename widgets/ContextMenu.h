// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The context menu of a box that has actions of the program's own: a menu
// made for one showing, then those actions, which outlive it.
//
// A menu or a dialog that closes goes only once the keys sent to it have
// arrived: with a screen reader, Qt first hands every key to the
// accessibility bus and delivers it after the bus answers, up to a tenth of
// a second later, and a key whose widget is gone by then is never freed.
#pragma once

#include <QContextMenuEvent>
#include <QMenu>

// Shows the menu, takes it over, and deletes it once its keys have arrived.
void showMenuWithActions(QMenu *menu, const QList<QAction *> &actions, const QPoint &at);

// Qt's standard menu for a text box, then its actions.
template <class Box> void showMenuWithActions(Box *box, const QContextMenuEvent *event)
{
    showMenuWithActions(box->createStandardContextMenu(), box->actions(), event->globalPos());
}

// Deletes a menu or dialog that has closed once the keys sent to it have
// arrived; one without a parent, at once.
void deleteOnceKeysArrived(QObject *closed);
