// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Watching.h"

#include "StatusLine.h"
#include "WatchRulesDialog.h"
#include "watch/Speech.h"
#include "watch/Watcher.h"
#include "widgets/ContextMenu.h"
#include "widgets/Remembered.h"

#include <QAction>
#include <QApplication>

namespace {

const QString rulesKey = QStringLiteral("watchRules");

QByteArray rememberedText()
{
    return rememberedSettings().value(rulesKey).toByteArray();
}

} // namespace

Watching::Watching(Arrivals &arrivals, StatusLine *status, std::function<QString()> mode,
    std::function<CodePage()> codePage, QWidget *window)
    : QObject(window)
    , status(status)
    , mode(std::move(mode))
    , codePage(std::move(codePage))
    , window(window)
    , item(new QAction(QStringLiteral("Pravidla sledování…"), this))
    , rulesAtWork(new Watcher(arrivals, this))
    , speech(new Speech(this))
{
    connect(item, &QAction::triggered, this, &Watching::showDialog);
    connect(rulesAtWork, &Watcher::switchedOff, this, &Watching::switchedOff);
    connect(rulesAtWork, &Watcher::spoken, speech, &Speech::say);
    connect(rulesAtWork, &Watcher::sounded, this, [] { QApplication::beep(); });
    connect(rulesAtWork, &Watcher::noted, this, [this](const QString &text) { emit noted(text); });
    connect(speech, &Speech::failed, this, [this](const QString &reason) {
        this->status->showMessage(
            this->mode() + QStringLiteral(" : PRAVIDLA SLEDOVÁNÍ NEMLUVÍ – ") + reason);
    });
    apply();
    // Remembered rules were read when they were taken; a text that no
    // longer reads (written by hand) leaves no rules, rather than half.
    rulesAtWork->setRules(WatchRules::parse(rememberedText()).rules);
}

// A rule the engine gave up on in one code page may work in another.
void Watching::apply()
{
    rulesAtWork->setCodePage(codePage());
    emit decorationsChanged();
}

void Watching::use(const QList<WatchRule> &rules)
{
    rulesAtWork->setRules(rules);
    emit decorationsChanged();
}

// The dialog leaves the window working: the rules go on while it is open.
void Watching::showDialog()
{
    const QByteArray text = rememberedText().isEmpty() && !rulesAtWork->rules().isEmpty()
        ? WatchRules::write(rulesAtWork->rules())
        : rememberedText();
    auto *dialog = new WatchRulesDialog(text, window);
    dialog->setObjectName(QStringLiteral("watchRules"));
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted) {
            use(dialog->rules());
            rememberedSettings().setValue(rulesKey, dialog->text());
        }
        deleteOnceKeysArrived(dialog);
    });
    dialog->open();
}

void Watching::switchedOff(int rule, const QString &reason)
{
    emit decorationsChanged();
    status->showMessage(
        mode() + QStringLiteral(" : PRAVIDLO SLEDOVÁNÍ %1 VYPNUTO – %2").arg(rule + 1).arg(reason));
}
