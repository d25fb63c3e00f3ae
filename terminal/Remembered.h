// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the operator chose, kept between runs in
// ~/.config/comterm/comterm.conf.
#pragma once

#include <QSettings>

class QAction;

QSettings rememberedSettings();

// A checkable menu item whose state is kept under key.
QAction *rememberedChoice(const QString &text, const QString &key, bool byDefault, QObject *parent);
