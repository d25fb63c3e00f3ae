// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "FindField.h"

#include "ReceiveView.h"
#include "serial/Windows1250.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr int sliceMs = 20;
constexpr qsizetype placesPerTurn = 64 * 1024; // between readings of the clock

} // namespace

FindField::FindField(ReceiveView *view)
    : QLineEdit(view)
    , view(view)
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
    // A letter and its capital are the same letter: each byte stands for
    // its lower-case letter in the code page, where it has one.
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray lower
            = Windows1250::encode(QString(Windows1250::decodeByte(uchar(byte)).toLower()));
        folded[byte]
            = lower.size() == 1 && (lower != "?" || byte == '?') ? uchar(lower[0]) : uchar(byte);
    }
    slices.setInterval(0);
    connect(&slices, &QTimer::timeout, this, &FindField::searchSlice);
    connect(this, &QLineEdit::textEdited, this, [this] {
        slices.stop();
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
    const QRect area = view->viewport()->geometry();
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

// Starts from just after the selection's start going forward, or just
// before it going back, so the match already selected is passed over.
void FindField::find(bool forwards)
{
    pattern = Windows1250::encode(text());
    for (char &byte : pattern)
        byte = char(folded[uchar(byte)]);
    for (int byte = 0; byte < 256; ++byte)
        startsMatch[byte] = !pattern.isEmpty() && folded[byte] == uchar(pattern[0]);
    showNotFound(false);
    if (pattern.isEmpty())
        return;
    forward = forwards;
    const qsizetype from = std::min(view->anchor(), view->caret());
    const bool selected = view->anchor() != view->caret();
    next = forward ? from + (selected ? 1 : 0) : from - 1;
    looked = 0;
    slices.start();
    searchSlice();
}

bool FindField::matchesAt(qsizetype offset) const
{
    const ReceivedText &received = view->received();
    for (qsizetype i = 0; i < pattern.size(); ++i)
        if (folded[received.at(offset + i)] != uchar(pattern[i]))
            return false;
    return true;
}

// Looks at each place a match could start, going round the end, for at
// most sliceMs; the rest waits for the next turn of the event loop. Going
// forward, the stored blocks are read directly and only a byte that can
// start a match is compared further.
void FindField::searchSlice()
{
    const qsizetype places = view->received().size() - pattern.size() + 1;
    QElapsedTimer slice;
    slice.start();
    while (looked < places && slice.elapsed() < sliceMs) {
        next = (next % places + places) % places;
        const qsizetype count = std::min<qsizetype>(
            {placesPerTurn, places - looked, forward ? places - next : next + 1});
        const qsizetype found = forward ? findForward(next, count) : findBackward(next, count);
        if (found >= 0) {
            slices.stop();
            view->select(found, found + pattern.size());
            view->ensureVisible(found);
            view->ensureVisible(found + pattern.size());
            return;
        }
        looked += count;
        next += forward ? count : -count;
    }
    if (looked < places)
        return;
    slices.stop();
    showNotFound(true);
}

// The first match starting in from..from+count, or -1.
qsizetype FindField::findForward(qsizetype from, qsizetype count) const
{
    qsizetype found = -1;
    qsizetype offset = from;
    view->received().forEachPiece(from, from + count, [&](const char *data, qsizetype size) {
        for (qsizetype i = 0; i < size && found < 0; ++i)
            if (startsMatch[uchar(data[i])] && matchesAt(offset + i))
                found = offset + i;
        offset += size;
    });
    return found;
}

// The last match starting in from-count+1..from, or -1.
qsizetype FindField::findBackward(qsizetype from, qsizetype count) const
{
    for (qsizetype offset = from; offset > from - count; --offset)
        if (matchesAt(offset))
            return offset;
    return -1;
}

void FindField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter || event->matches(QKeySequence::FindNext)) {
        find(true);
    } else if (event->matches(QKeySequence::FindPrevious)) {
        find(false);
    } else if (event->key() == Qt::Key_Escape) {
        slices.stop();
        hide();
        view->setFocus(Qt::OtherFocusReason);
    } else {
        QLineEdit::keyPressEvent(event);
    }
}
