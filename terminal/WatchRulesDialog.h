// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The dialog "Pravidla sledování": the watch rules as the text of a rule
// file, edited in place, read from a file ("Načíst…") or written to one
// ("Uložit…"). OK takes the rules only when the whole text reads as rules;
// otherwise the dialog stays, says which line and why, and puts the cursor
// on that line.
#pragma once

#include "watch/WatchRules.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;

class WatchRulesDialog : public QDialog {
    Q_OBJECT

public:
    WatchRulesDialog(const QByteArray &text, QWidget *parent);

    // The text OK took, and its rules.
    QByteArray text() const;
    QList<WatchRule> rules() const { return taken; }

    void accept() override;

private:
    void importFile();
    void exportFile();
    void refuse(const QString &reason, int line);
    void tell(const QString &text);

    QPlainTextEdit *editor;
    QLabel *refusal;
    QList<WatchRule> taken;
};
