// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "WatchRulesDialog.h"

#include "text/Reasons.h"
#include "widgets/MessageBox.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cerrno>

// The editor starts from the given bytes read as UTF-8, and text() encodes them back the same way;
// the refusal label stays hidden until tell() shows it.
WatchRulesDialog::WatchRulesDialog(const QByteArray &text, QWidget *parent)
    : QDialog(parent)
    , editor(new QPlainTextEdit(QString::fromUtf8(text), this))
    , refusal(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Pravidla sledování"));
    editor->setObjectName(QStringLiteral("watchRulesText"));
    editor->setAccessibleName(QStringLiteral("Pravidla sledování"));
    editor->setAccessibleDescription(
        QStringLiteral("Pravidlo na řádek: vzor v uvozovkách nebo /regulární výraz/ a akce "
                       "barva, řádek, řeč, zvuk, značka, skrýt; # začíná poznámku"));
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Without wrapping, each rule, one text block, stays on a single row, so the line named in a
    // refusal is one row of the editor.
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    refusal->setObjectName(QStringLiteral("watchRulesRefusal"));
    refusal->setWordWrap(true);
    refusal->hide();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // As ActionRole buttons, Load and Save run importFile and exportFile without closing the
    // dialog; only Ok and Cancel reach accept and reject.
    QPushButton *load = buttons->addButton(QStringLiteral("Načíst…"), QDialogButtonBox::ActionRole);
    QPushButton *save = buttons->addButton(QStringLiteral("Uložit…"), QDialogButtonBox::ActionRole);
    load->setObjectName(QStringLiteral("watchRulesImport"));
    save->setObjectName(QStringLiteral("watchRulesExport"));
    connect(load, &QPushButton::clicked, this, &WatchRulesDialog::importFile);
    connect(save, &QPushButton::clicked, this, &WatchRulesDialog::exportFile);
    // Ok goes through the overridden accept, so the text is checked before the dialog can close.
    connect(buttons, &QDialogButtonBox::accepted, this, &WatchRulesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &WatchRulesDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(editor);
    layout->addWidget(refusal);
    layout->addWidget(buttons);
    resize(640, 360);
}

// Read from the editor on each call, so after Ok it is the very text accept parsed.
QByteArray WatchRulesDialog::text() const
{
    return editor->toPlainText().toUtf8();
}

// The whole text is parsed at once; any refusal keeps the dialog open and leaves taken as it was,
// so rules() only ever returns a text that read fully.
void WatchRulesDialog::accept()
{
    const WatchRuleFile file = WatchRules::parse(text());
    if (!file.refusal.isEmpty())
        return refuse(file.refusal, file.refusedLine);
    taken = file.rules;
    QDialog::accept();
}

void WatchRulesDialog::refuse(const QString &reason, int line)
{
    tell(QStringLiteral("Řádek %1: %2").arg(line).arg(reason));
    editor->setFocus();
    QTextCursor cursor(editor->document()->findBlockByNumber(line - 1));
    editor->setTextCursor(cursor);
}

// What is read replaces the text only when it is rules: a wrong file is
// named and leaves the text as it was.
void WatchRulesDialog::importFile()
{
    const QString path
        = askFileName(this, QStringLiteral("Načíst pravidla sledování"), QString(), FileUse::Read);
    // An empty path means the file dialog was cancelled: nothing changes.
    if (path.isEmpty())
        return;
    const WatchRuleFile rules = WatchRules::load(path);
    // The refusal names the file through refusalIn, and the editor keeps its text.
    if (!rules.refusal.isEmpty())
        return tell(WatchRules::refusalIn(path, rules));
    // The file as written, its comments too.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        editor->setPlainText(QString::fromUtf8(file.readAll()));
    // A file that was accepted clears any refusal shown before.
    refusal->hide();
}

// One label serves rule refusals, unreadable files and failed writes; it stays shown until a
// successful import hides it.
void WatchRulesDialog::tell(const QString &text)
{
    refusal->setText(text);
    refusal->show();
}

void WatchRulesDialog::exportFile()
{
    const QString path = askFileName(this, QStringLiteral("Uložit pravidla sledování"),
        QStringLiteral("pravidla.txt"), FileUse::Write);
    if (path.isEmpty())
        return;
    QFile file(path);
    // Cleared first, so a step that fails without setting errno is reported as EIO rather than
    // with a code left over from an earlier call.
    errno = 0;
    // The steps run in order and stop at the first failure: open with truncation, a write of
    // exactly text().size() bytes, then a flush; success shows nothing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text()) != text().size() || !file.flush()) {
        const int error = errno != 0 ? errno : EIO;
        tell(QDir::toNativeSeparators(path) + QStringLiteral(": ") + fileFailureReason(error));
    }
}
