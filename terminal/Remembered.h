// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the operator chose, kept between runs in
// ~/.config/comterm/comterm.conf.
#pragma once

#include <QSettings>

#include <QVariant>

#include <functional>

class QAction;
class QMenu;
class QWidget;

QSettings rememberedSettings();

// A checkable menu item whose state is kept under key.
QAction *rememberedChoice(const QString &text, const QString &key, bool byDefault, QObject *parent);

// A submenu of options (their texts and the values kept), one of them
// chosen, kept under key; changed(value) is called when another is chosen.
QMenu *rememberedOneOf(const QString &title, const QString &key,
    const QList<std::pair<QString, QVariant>> &options, const QVariant &byDefault, QWidget *parent,
    const std::function<void(const QVariant &)> &changed);

// Texts kept between runs under a key, newest first, at most a given
// number, and a walk through them: back to older ones, forward to newer
// ones and at last to what was there before the walk began.
class RememberedTexts {
public:
    RememberedTexts(const QString &key, int most);

    QStringList texts() const;
    // A text to offer first from now on; it ends a walk.
    void remember(const QString &text);
    // The text a step of the walk comes to (1 back, -1 forward) from the
    // one shown now.
    QString walk(int step, const QString &shown);

private:
    QString key;
    int most;
    int position = -1; // in the texts; -1: what was there before the walk
    QString beforeWalk;
};
