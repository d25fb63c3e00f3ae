// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Remembered.h"

#include <QAction>

QSettings rememberedSettings()
{
    return QSettings(QStringLiteral("comterm"), QStringLiteral("comterm"));
}

QAction *rememberedChoice(const QString &text, const QString &key, bool byDefault, QObject *parent)
{
    auto *choice = new QAction(text, parent);
    choice->setCheckable(true);
    choice->setChecked(rememberedSettings().value(key, byDefault).toBool());
    QObject::connect(choice, &QAction::toggled, choice,
        [key](bool on) { rememberedSettings().setValue(key, on); });
    return choice;
}
