// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FindField.h"

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

// The search runs over the target's shown text. The label and the toggle are children of the
// field, so placeOverBottomEdge places them in the field's own coordinates.
FindField::FindField(QAbstractScrollArea *box, Target &target)
    : QLineEdit(box)
    , box(box)
    , target(target)
    , search(target.searched())
    , notFound(new QLabel(QStringLiteral("nenalezeno"), this))
    , hiddenToo(new QToolButton(this))
{
    setObjectName(QStringLiteral("FindField"));
    setPlaceholderText(QStringLiteral("Hledat"));
    setAccessibleName(QStringLiteral("Hledat v přijatém textu"));
    setToolTip(QStringLiteral("Enter nebo F3: další výskyt, Shift+F3: předchozí, Esc: zavřít"));
    setClearButtonEnabled(true);
    notFound->setForegroundRole(QPalette::PlaceholderText);
    notFound->hide();
    hiddenToo->setObjectName(QStringLiteral("findHidden"));
    hiddenToo->setText(QStringLiteral("i skryté"));
    hiddenToo->setCheckable(true);
    hiddenToo->setAutoRaise(true);
    hiddenToo->setToolTip(QStringLiteral("Hledat i v řádcích, které pravidla sledování skrývají"));
    hiddenToo->setFocusPolicy(Qt::NoFocus);
    // The field stays hidden until open() places and shows it.
    hide();
    connect(&search, &TextSearch::found, this, &FindField::found);
    connect(&search, &TextSearch::notFound, this, [this] { showNotFound(true); });
    // Editing the text stops a search under way and clears "nenalezeno", since either would belong
    // to the old text.
    connect(this, &QLineEdit::textEdited, this, [this] {
        search.stop();
        showNotFound(false);
    });
}

void FindField::open()
{
    // The field is placed on every open, since the box may have been resized while the field was
    // hidden.
    placeOverBottomEdge();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
    selectAll();
}

void FindField::placeOverBottomEdge()
{
    const QRect area = box->viewport()->geometry();
    // The width is at most 260 pixels and 8 less than the viewport: a viewport 200 wide gives 192.
    const int width = std::min(260, area.width() - 8);
    const int height = sizeHint().height();
    setGeometry(area.right() - width - 3, area.bottom() - height - 3, width, height);
    // The toggle goes before the text: the clear button holds the end.
    hiddenToo->adjustSize();
    hiddenToo->move(2, (height - hiddenToo->height()) / 2);
    // The left margin keeps the typed text clear of the toggle.
    setTextMargins(hiddenToo->width() + 2, 0, 0, 0);
    notFound->adjustSize();
    // The label ends one field height short of the right edge, which leaves a square for the clear
    // button.
    notFound->move(width - notFound->width() - height, (height - notFound->height()) / 2);
}

void FindField::showNotFound(bool shown)
{
    notFound->setVisible(shown);
    // The description lets screen readers hear "nenalezeno" too.
    setAccessibleDescription(shown ? notFound->text() : QString());
}

void FindField::find(bool forward)
{
    showNotFound(false);
    this->forward = forward;
    // Each new find starts without a hidden match passed over, so going round is judged anew.
    firstPassedOver = -1;
    search.start(text(), target.searchFrom(forward), forward);
}

// Going round to a hidden match passed over already, there is none that
// shows.
void FindField::found(qsizetype from, qsizetype to)
{
    if (hiddenToo->isChecked() || !target.hides(from)) {
        target.showMatch(from, to);
    } else if (from == firstPassedOver) {
        showNotFound(true);
    } else {
        // Only the first is kept, so that the search ends where it first passed over a hidden
        // match.
        if (firstPassedOver < 0)
            firstPassedOver = from;
        // The search restarts one byte past this match in its direction: a hidden match at 40,
        // going forward, restarts at 41.
        search.start(text(), forward ? from + 1 : from - 1, forward);
    }
}

void FindField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter || event->matches(QKeySequence::FindNext)) {
        find(true);
    } else if (event->matches(QKeySequence::FindPrevious)) {
        find(false);
    } else if (event->key() == Qt::Key_Escape) {
        // Escape stops the search and gives the focus back to the box.
        search.stop();
        hide();
        box->setFocus(Qt::OtherFocusReason);
    } else {
        QLineEdit::keyPressEvent(event);
    }
}
