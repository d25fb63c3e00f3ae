// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Remembered.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>

#include <algorithm>

// Keeps the operator's menu choices and histories of texts between runs, all under one settings
// store. rememberedChoice and rememberedOneOf read their key once when built and write it back on
// every toggle or pick. RememberedTexts runs a walk over texts, newest first, through count, at
// and keep. RememberedInSettings serves these from a string list in the settings, and
// RememberedInFiles from numbered files in a folder beside the settings file.
QSettings rememberedSettings()
{
    return QSettings(QStringLiteral("comterm"), QStringLiteral("comterm"));
}

QAction *rememberedChoice(const QString &text, const QString &key, bool byDefault, QObject *parent)
{
    auto *choice = new QAction(text, parent);
    choice->setCheckable(true);
    choice->setChecked(rememberedSettings().value(key, byDefault).toBool());
    // The key is written on toggled, so a setChecked from code is kept too, not only a click.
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
        // Compared as strings, so a value read back from the settings file as text still matches
        // its option; if none matches, none is checked.
        action->setChecked(value.toString() == chosen.toString());
        action->setData(value);
        group->addAction(action);
    }
    // changed is called only on a pick, never while the menu is built.
    QObject::connect(group, &QActionGroup::triggered, menu, [key, changed](QAction *action) {
        rememberedSettings().setValue(key, action->data());
        changed(action->data());
    });
    return menu;
}

RememberedTexts::RememberedTexts(int most)
    : most(most)
{
}

void RememberedTexts::remember(const QString &text)
{
    keep(text);
    // Ends any walk, so the next step back starts again from the newest text.
    position = -1;
}

QString RememberedTexts::walk(int step, const QString &shown)
{
    // The shown text is saved only as a walk starts. With 3 texts: walk(1) gives 0, walk(5) clamps
    // to 2, walk(-3) clamps to -1 and returns the saved text.
    if (position < 0)
        beforeWalk = shown;
    // With no texts both bounds are -1, so a step only ever returns beforeWalk.
    position = std::clamp<int>(position + step, -1, int(count()) - 1);
    return position < 0 ? beforeWalk : at(position);
}

RememberedInSettings::RememberedInSettings(const QString &key, int most)
    : RememberedTexts(most)
    , key(key)
{
}

QStringList RememberedInSettings::texts() const
{
    return rememberedSettings().value(key).toStringList();
}

qsizetype RememberedInSettings::count() const
{
    return texts().size();
}

QString RememberedInSettings::at(qsizetype fromNewest) const
{
    // An index out of range yields an empty string.
    return texts().value(fromNewest);
}

void RememberedInSettings::keep(const QString &text)
{
    QStringList kept = texts();
    kept.removeAll(text);
    kept.prepend(text);
    rememberedSettings().setValue(key, kept.mid(0, most));
}

RememberedInFiles::RememberedInFiles(const QString &key, int most)
    : RememberedTexts(most)
    , folder(QFileInfo(rememberedSettings().fileName()).dir().filePath(key))
{
}

// Named by a number that grows with each text kept, so the newest sorts
// first.
QFileInfoList RememberedInFiles::keptFiles() const
{
    return QDir(folder).entryInfoList(
        {QStringLiteral("*.txt")}, QDir::Files, QDir::Name | QDir::Reversed);
}

qsizetype RememberedInFiles::count() const
{
    // Capped at most even while surplus files remain on disk.
    return std::min<qsizetype>(keptFiles().size(), most);
}

QString RememberedInFiles::at(qsizetype fromNewest) const
{
    QFile file(keptFiles().value(fromNewest).filePath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A text that cannot be written (a full disk) is only missing from the walk.
// What was sent may hold a password typed to a device's login, so, as a
// shell's history, the folder is the operator's alone.
void RememberedInFiles::keep(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const QFileInfoList older = keptFiles();
    // The newest file is 000000000007.txt, so the next is 8, padded to 12 digits so name order
    // stays number order.
    const qlonglong number = older.isEmpty() ? 1 : older.first().baseName().toLongLong() + 1;
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(
        QDir(folder).filePath(QStringLiteral("%1.txt").arg(number, 12, 10, QLatin1Char('0'))));
    // On any failure it returns before older files are removed, so nothing is lost.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    int keptOlder = 0;
    for (const QFileInfo &old : older) {
        // Bytes are read and compared only when the sizes match.
        const bool copy = old.size() == bytes.size() && [&] {
            QFile same(old.filePath());
            return same.open(QIODevice::ReadOnly) && same.readAll() == bytes;
        }();
        // Copies are removed without being counted. With most 3, the first two other older files
        // stay beside the new one, and the rest go.
        if (copy || ++keptOlder >= most)
            QFile::remove(old.filePath());
    }
}
