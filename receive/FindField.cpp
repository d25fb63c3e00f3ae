// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FindField.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLabel>

FindField::FindField(QAbstractScrollArea *box, Target &target)
    : QLineEdit(box)
    , box(box)
    , target(target)
    , search(target.searched())
    , notFound(new QLabel(QStringLiteral("nenalezeno"), this))
{
    setObjectName(QStringLiteral("FindField"));
    setPlaceholderText(QStringLiteral("Hledat"));
    setAccessibleName(QStringLiteral("Hledat v přijatém textu"));
    setToolTip(QStringLiteral("Enter nebo F3: další výskyt, Shift+F3: předchozí, Esc: zavřít"));
    setClearButtonEnabled(true);
    notFound->setForegroundRole(QPalette::PlaceholderText);
    notFound->hide();
    hide();
    connect(&search, &TextSearch::found, this,
        [this](qsizetype from, qsizetype to) { this->target.showMatch(from, to); });
    connect(&search, &TextSearch::notFound, this, [this] { showNotFound(true); });
    connect(this, &QLineEdit::textEdited, this, [this] {
        search.stop();
        showNotFound(false);
    });
}

void FindField::open()
{
    placeOverBottomEdge();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void FindField::placeOverBottomEdge()
{
    const QRect area = box->viewport()->geometry();
    const int width = std::min(260, area.width() - 8);
    const int height = sizeHint().height();
    setGeometry(area.right() - width - 3, area.bottom() - height - 3, width, height);
    notFound->adjustSize();
    notFound->move(width - notFound->width() - height, (height - notFound->height()) / 2);
}

void FindField::showNotFound(bool shown)
{
    notFound->setVisible(shown);
    setAccessibleDescription(shown ? notFound->text() : QString());
}

void FindField::find(bool forward)
{
    showNotFound(false);
    search.start(text(), target.searchFrom(forward), forward);
}

void FindField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter || event->matches(QKeySequence::FindNext)) {
        find(true);
    } else if (event->matches(QKeySequence::FindPrevious)) {
        find(false);
    } else if (event->key() == Qt::Key_Escape) {
        search.stop();
        hide();
        box->setFocus(Qt::OtherFocusReason);
    } else {
        QLineEdit::keyPressEvent(event);
    }
}
