// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The dialog "Pravidla odpovědí": a table of reply rules, a row each, with
// whether it is on, what fires it (text, regular expression or hex) and
// its text, the reply (text or hex) and its text, a delay, and once or
// every time. OK takes the rules only when each of them can work;
// otherwise the dialog stays and says which rule and why.
#pragma once

#include "script/Replies.h"

#include <QDialog>

class QLabel;
class QTableWidget;

class ReplyRulesDialog : public QDialog {
    Q_OBJECT

public:
    ReplyRulesDialog(const QList<ReplyRule> &rules, CodePage page, QWidget *parent);

    QList<ReplyRule> rules() const;
    void addRule(const ReplyRule &rule);

    void accept() override;

private:
    void removeRule();
    void nameRow(int row);

    CodePage page;
    QTableWidget *table;
    QLabel *refusal;
};
