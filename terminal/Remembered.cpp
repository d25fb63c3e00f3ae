// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Remembered.h"

#include <QAction>

#include <algorithm>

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

RememberedTexts::RememberedTexts(const QString &key, int most)
    : key(key)
    , most(most)
{
}

QStringList RememberedTexts::texts() const
{
    return rememberedSettings().value(key).toStringList();
}

void RememberedTexts::remember(const QString &text)
{
    QStringList kept = texts();
    kept.removeAll(text);
    kept.prepend(text);
    rememberedSettings().setValue(key, kept.mid(0, most));
    position = -1;
}

QString RememberedTexts::walk(int step, const QString &shown)
{
    const QStringList kept = texts();
    if (position < 0)
        beforeWalk = shown;
    position = std::clamp<int>(position + step, -1, int(kept.size()) - 1);
    return position < 0 ? beforeWalk : kept[position];
}
