// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReplyRulesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Each value is both the table's column index and the index into headers; Columns, kept last, is
// their count.
enum Column { On, When, Trigger, Reply, Answer, Delay, Once, Columns };

// One header per column, in the enum's order; nameRow also lowercases these into the controls'
// accessible names.
const char *const headers[Columns]
    = {"Zapnuto", "Spouštěč", "Text spouštěče", "Odpověď", "Text odpovědi", "Prodleva", "Kdy"};

// The combo box's index stands for an enum value, so the texts must come in that enum's order.
QComboBox *choice(const QStringList &texts, int chosen)
{
    auto *box = new QComboBox;
    box->addItems(texts);
    box->setCurrentIndex(chosen);
    return box;
}

// The static_cast holds only because addRule puts exactly this control type into each column;
// rules() asks for the same types per column.
template <class Control> Control *cell(const QTableWidget *table, int row, Column column)
{
    return static_cast<Control *>(table->cellWidget(row, column));
}

} // namespace

ReplyRulesDialog::ReplyRulesDialog(const QList<ReplyRule> &rules, CodePage page, QWidget *parent)
    : QDialog(parent)
    , page(page)
    , table(new QTableWidget(0, Columns, this))
    , refusal(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Pravidla odpovědí"));
    table->setObjectName(QStringLiteral("rules"));
    table->setAccessibleName(QStringLiteral("Pravidla odpovědí"));
    QStringList labels;
    for (const char *header : headers)
        labels << QString::fromUtf8(header);
    table->setHorizontalHeaderLabels(labels);
    // Only the two text columns stretch; the others keep their size.
    table->horizontalHeader()->setSectionResizeMode(Trigger, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(Answer, QHeaderView::Stretch);
    for (const ReplyRule &rule : rules)
        addRule(rule);

    refusal->setObjectName(QStringLiteral("refusal"));
    refusal->setWordWrap(true);
    auto *add = new QPushButton(QStringLiteral("Přidat pravidlo"), this);
    add->setObjectName(QStringLiteral("add"));
    // A new row starts from a default ReplyRule.
    connect(add, &QPushButton::clicked, this, [this] { addRule({}); });
    auto *remove = new QPushButton(QStringLiteral("Odebrat pravidlo"), this);
    remove->setObjectName(QStringLiteral("remove"));
    connect(remove, &QPushButton::clicked, this, &ReplyRulesDialog::removeRule);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Zrušit"));
    connect(buttons, &QDialogButtonBox::accepted, this, &ReplyRulesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReplyRulesDialog::reject);

    auto *rowButtons = new QHBoxLayout;
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();
    auto *layout = new QVBoxLayout(this);
    // The label lists the escapes that the trigger and answer texts accept.
    layout->addWidget(new QLabel(QStringLiteral("Když přijde spouštěč, odešle se odpověď. Text "
                                                "zná \\r \\n \\t \\\\ \\\" \\xHH."),
        this));
    layout->addWidget(table);
    layout->addLayout(rowButtons);
    layout->addWidget(refusal);
    layout->addWidget(buttons);
    resize(720, 320);
}

void ReplyRulesDialog::addRule(const ReplyRule &rule)
{
    const int row = table->rowCount();
    table->insertRow(row);
    auto *on = new QCheckBox;
    on->setChecked(rule.enabled);
    table->setCellWidget(row, On, on);
    // The order text, regular expression, hex is taken as ReplyRule::When's order: int(rule.when)
    // picks the item, and rules() casts the index back.
    table->setCellWidget(row, When,
        choice({QStringLiteral("Text"), QStringLiteral("Regulární výraz"),
                   QStringLiteral("Šestnáctkově")},
            int(rule.when)));
    table->setCellWidget(row, Trigger, new QLineEdit(rule.trigger));
    table->setCellWidget(row, Reply,
        choice({QStringLiteral("Text"), QStringLiteral("Šestnáctkově")}, int(rule.reply)));
    table->setCellWidget(row, Answer, new QLineEdit(rule.answer));
    auto *delay = new QSpinBox;
    // The spin box clamps a kept delay into 0 to 60 000 ms when setValue is called.
    delay->setRange(0, 60'000);
    delay->setSuffix(QStringLiteral(" ms"));
    delay->setValue(rule.delayMs);
    table->setCellWidget(row, Delay, delay);
    // Every time is index 0 and once is index 1; rules() reads index 1 back as once.
    table->setCellWidget(row, Once,
        choice({QStringLiteral("Pokaždé"), QStringLiteral("Jednou")}, rule.once ? 1 : 0));
    // The new row is named like the rows before it.
    nameRow(row);
    // The new row becomes current, so "Odebrat pravidlo" acts on it and its trigger is in view.
    table->setCurrentCell(row, Trigger);
}

// Each control is named by its rule and column, for tools that read the
// screen.
void ReplyRulesDialog::nameRow(int row)
{
    // Names are 1-based: the trigger cell of the second row is named "Pravidlo 2: text spouštěče".
    for (int column = 0; column < Columns; ++column)
        table->cellWidget(row, column)
            ->setAccessibleName(QStringLiteral("Pravidlo %1: %2")
                                    .arg(row + 1)
                                    .arg(QString::fromUtf8(headers[column]).toLower()));
}

void ReplyRulesDialog::removeRule()
{
    const int row = table->currentRow();
    // With no current row, -1, nothing is removed.
    if (row < 0)
        return;
    table->removeRow(row);
    // The rows after the removed one move up by one, so only they are renamed; the earlier rows
    // keep their numbers.
    for (int later = row; later < table->rowCount(); ++later)
        nameRow(later);
}

QList<ReplyRule> ReplyRulesDialog::rules() const
{
    QList<ReplyRule> read;
    // Rules are read in table order, which is the order the numbers in their names and refusals
    // use.
    for (int row = 0; row < table->rowCount(); ++row) {
        ReplyRule rule;
        rule.enabled = cell<QCheckBox>(table, row, On)->isChecked();
        // The combo indexes are cast straight to the enums, relying on the item order set in
        // addRule.
        rule.when = ReplyRule::When(cell<QComboBox>(table, row, When)->currentIndex());
        rule.trigger = cell<QLineEdit>(table, row, Trigger)->text();
        rule.reply = ReplyRule::Reply(cell<QComboBox>(table, row, Reply)->currentIndex());
        rule.answer = cell<QLineEdit>(table, row, Answer)->text();
        rule.delayMs = cell<QSpinBox>(table, row, Delay)->value();
        rule.once = cell<QComboBox>(table, row, Once)->currentIndex() == 1;
        read << rule;
    }
    return read;
}

void ReplyRulesDialog::accept()
{
    // The rules are checked in table order, and the first one refused ends the check.
    const QList<ReplyRule> read = rules();
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QString why = Replies::refusalOf(read[i], page);
        if (!why.isEmpty()) {
            // The number is 1-based like the rows' names: a refusal of the third row reads
            // "Pravidlo 3: …".
            refusal->setText(QStringLiteral("Pravidlo %1: %2.").arg(i + 1).arg(why));
            // The accessible name is updated too, so tools that read the screen announce the
            // reason.
            refusal->setAccessibleName(refusal->text());
            table->setCurrentCell(int(i), Trigger);
            // Focus goes to the refused rule's trigger, and returning before QDialog::accept keeps
            // the dialog open.
            table->cellWidget(int(i), Trigger)->setFocus();
            return;
        }
    }
    // The dialog closes as Accepted only when no rule is refused.
    QDialog::accept();
}
