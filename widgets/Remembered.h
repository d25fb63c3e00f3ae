// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the operator chose, kept between runs in
// ~/.config/comterm/comterm.conf and the folders beside it.
#pragma once

#include <QFileInfoList>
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

// Texts kept between runs, newest first, at most a given number, and a
// walk through them: back to older ones, forward to newer ones and at last
// to what was there before the walk began.
class RememberedTexts {
public:
    explicit RememberedTexts(int most);
    virtual ~RememberedTexts() = default;

    // A text to offer first from now on; it ends a walk.
    void remember(const QString &text);
    // The text a step of the walk comes to (1 back, -1 forward) from the
    // one shown now.
    QString walk(int step, const QString &shown);

protected:
    virtual qsizetype count() const = 0;
    virtual QString at(qsizetype fromNewest) const = 0;
    // Puts text first, drops an older copy of it and what lies beyond most.
    virtual void keep(const QString &text) = 0;

    const int most;

private:
    int position = -1; // in the texts; -1: what was there before the walk
    QString beforeWalk;
};

// Short texts, such as mode strings, as a list in the settings under key.
class RememberedInSettings : public RememberedTexts {
public:
    RememberedInSettings(const QString &key, int most);

    QStringList texts() const;

private:
    qsizetype count() const override;
    QString at(qsizetype fromNewest) const override;
    void keep(const QString &text) override;

    const QString key;
};

// Texts that may run to megabytes, such as what was sent, each a file of
// its own in a folder named key beside the settings: keeping one writes
// only that text, and starting the program reads none.
class RememberedInFiles : public RememberedTexts {
public:
    RememberedInFiles(const QString &key, int most);

private:
    qsizetype count() const override;
    QString at(qsizetype fromNewest) const override;
    void keep(const QString &text) override;
    QFileInfoList keptFiles() const;

    const QString folder;
};
