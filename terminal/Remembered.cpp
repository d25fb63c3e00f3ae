// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Remembered.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>

QSettings rememberedSettings()
{
    // Every call opens the same store under the organization and application name "comterm", so
    // callers keep no QSettings of their own.
    return QSettings(QStringLiteral("comterm"), QStringLiteral("comterm"));
}

QAction *rememberedChoice(const QString &text, const QString &key, bool byDefault, QObject *parent)
{
    auto *choice = new QAction(text, parent);
    choice->setCheckable(true);
    choice->setChecked(rememberedSettings().value(key, byDefault).toBool());
    // Each toggle writes the new state at once, whether it comes from the operator or from code;
    // the action is the context, so the connection ends with it.
    QObject::connect(choice, &QAction::toggled, choice,
        [key](bool on) { rememberedSettings().setValue(key, on); });
    return choice;
}

QMenu *rememberedOneOf(const QString &title, const QString &key,
    const QList<std::pair<QString, QVariant>> &options, const QVariant &byDefault, QWidget *parent,
    const std::function<void(const QVariant &)> &changed)
{
    auto *menu = new QMenu(title, parent);
    auto *group = new QActionGroup(menu);
    const QVariant chosen = rememberedSettings().value(key, byDefault);
    for (const auto &[text, value] : options) {
        QAction *action = menu->addAction(text);
        action->setCheckable(true);
        // Values are compared as strings, so a value read back from the file still matches its
        // option: a kept "2" matches an option whose value is the number 2.
        action->setChecked(value.toString() == chosen.toString());
        action->setData(value);
        group->addAction(action);
    }
    // The value is kept before changed is called, so changed runs with the new choice already
    // stored.
    QObject::connect(group, &QActionGroup::triggered, menu, [key, changed](QAction *action) {
        rememberedSettings().setValue(key, action->data());
        changed(action->data());
    });
    return menu;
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
    // Removing every copy before prepending keeps each text once; remembering a text already kept
    // moves it to the front.
    kept.removeAll(text);
    kept.prepend(text);
    // Only the newest `most` texts are kept: with most 10, the eleventh text and older ones are
    // dropped.
    rememberedSettings().setValue(key, kept.mid(0, most));
    position = -1;
}

QString RememberedTexts::walk(int step, const QString &shown)
{
    const QStringList kept = texts();
    // Only the first step of a walk saves what was shown, so walking forward past the newest text
    // brings it back.
    if (position < 0)
        beforeWalk = shown;
    // With three texts, the first step of 1 goes from -1 to 0, the newest text, and further steps
    // stop at 2; a step of -1 from 0 returns to -1 and the saved text. With no texts the range is
    // -1 to -1, so a walk always returns beforeWalk.
    position = std::clamp<int>(position + step, -1, int(kept.size()) - 1);
    return position < 0 ? beforeWalk : kept[position];
}
