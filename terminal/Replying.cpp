// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Replying.h"

#include "ReplyRulesDialog.h"
#include "StatusLine.h"
#include "widgets/ContextMenu.h"
#include "widgets/Remembered.h"

#include <QAction>

#include <algorithm>

namespace {

const QString rulesKey = QStringLiteral("replyRules");

// Reads the rules kept by remember, in their order, from the array under rulesKey; with none kept,
// count is 0 and the list is empty.
QList<ReplyRule> rememberedRules()
{
    QSettings settings = rememberedSettings();
    QList<ReplyRule> rules;
    const int count = settings.beginReadArray(rulesKey);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        ReplyRule rule;
        // Clamping keeps kept enum values in range: a kept 5 becomes 2 and a negative value
        // becomes 0.
        rule.when = ReplyRule::When(std::clamp(settings.value("when").toInt(), 0, 2));
        rule.trigger = settings.value("trigger").toString();
        rule.reply = ReplyRule::Reply(std::clamp(settings.value("reply").toInt(), 0, 1));
        rule.answer = settings.value("answer").toString();
        rule.delayMs = settings.value("delayMs").toInt();
        rule.once = settings.value("once").toBool();
        // A rule kept without "enabled" counts as on.
        rule.enabled = settings.value("enabled", true).toBool();
        rules << rule;
    }
    settings.endArray();
    return rules;
}

} // namespace

Replying::Replying(SerialLine &line, Arrivals &arrivals, StatusLine *status,
    std::function<QString()> mode, std::function<CodePage()> codePage, QWidget *window)
    : QObject(window)
    , status(status)
    , mode(std::move(mode))
    , codePage(std::move(codePage))
    , window(window)
    , item(new QAction(QStringLiteral("Pravidla odpovědí…"), this))
    , replies(new Replies(line, arrivals, this))
{
    connect(item, &QAction::triggered, this, &Replying::showDialog);
    connect(replies, &Replies::replied, this, &Replying::replied);
    connect(replies, &Replies::switchedOff, this, &Replying::switchedOff);
    // The rules kept from earlier runs take effect at once, read in the code page of that moment.
    replies->setRules(rememberedRules(), this->codePage());
}

void Replying::apply()
{
    // The same rules are set again, so they are read anew in the current code page.
    replies->setRules(replies->rules(), codePage());
}

// The dialog leaves the window working: replies go on while it is open.
void Replying::showDialog()
{
    // The dialog starts from the rules in force, not from those kept in the settings.
    auto *dialog = new ReplyRulesDialog(replies->rules(), codePage(), window);
    dialog->setObjectName(QStringLiteral("replyRules"));
    // Only OK applies and keeps the rules; Cancel leaves both as they were.
    connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
        if (result == QDialog::Accepted) {
            replies->setRules(dialog->rules(), codePage());
            remember(dialog->rules());
        }
        deleteOnceKeysArrived(dialog);
    });
    // open() returns at once with the dialog shown modal to the window, so the finished handler
    // above deals with the result.
    dialog->open();
}

void Replying::switchedOff(int rule, Replies::Off why)
{
    // A rule for once is not kept as off, so it is on again in the next run.
    if (why == Replies::Off::Once)
        return; // a rule for once is off until the rules are set again
    // The kept copy is changed, so the rule stays off in later runs; with an index past the kept
    // list, the list is written back unchanged.
    QList<ReplyRule> kept = rememberedRules();
    if (rule < kept.size())
        kept[rule].enabled = false;
    remember(kept);
    // For rule 3 fired too often the message reads "… : PRAVIDLO ODPOVĚDI 3 VYPNUTO – spouštěč „…“
    // přišel víc než N krát za sekundu", with N from Replies::mostPerSecond.
    status->showMessage(mode()
        + QStringLiteral(" : PRAVIDLO ODPOVĚDI %1 VYPNUTO – spouštěč „%2“")
              .arg(rule + 1)
              .arg(replies->rules().at(rule).trigger)
        + (why == Replies::Off::TooOften
                ? QStringLiteral(" přišel víc než %1krát za sekundu").arg(Replies::mostPerSecond)
                : QStringLiteral(": vzor je pro tento text příliš náročný")));
}

void Replying::remember(const QList<ReplyRule> &rules)
{
    QSettings settings = rememberedSettings();
    // The size written here is the count that rememberedRules reads back, so no entry beyond it is
    // read.
    settings.beginWriteArray(rulesKey, int(rules.size()));
    for (int i = 0; i < rules.size(); ++i) {
        settings.setArrayIndex(i);
        const ReplyRule &rule = rules[i];
        settings.setValue("when", int(rule.when));
        settings.setValue("trigger", rule.trigger);
        settings.setValue("reply", int(rule.reply));
        settings.setValue("answer", rule.answer);
        settings.setValue("delayMs", rule.delayMs);
        settings.setValue("once", rule.once);
        // The keys match the ones rememberedRules reads.
        settings.setValue("enabled", rule.enabled);
    }
    settings.endArray();
}
