// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Finding text in the receive box: a small field over the box's bottom
// edge, opened with Ctrl+F. Enter or F3 finds the next match after the
// selection, Shift+F3 the one before, going round the end; Escape closes
// it. A match is selected and scrolled into view; "nenalezeno" shows in the
// field when there is none. Matching ignores case, Czech letters included,
// and reads the received bytes themselves. A search goes on in slices of
// at most 20 ms, so a box of gigabytes never holds the window.
#pragma once

#include <QByteArray>
#include <QLineEdit>
#include <QTimer>

#include <array>

class QLabel;
class ReceiveView;

class FindField : public QLineEdit {
    Q_OBJECT

public:
    explicit FindField(ReceiveView *view);

    void open();
    void find(bool forward); // from the selection, in that direction
    bool searching() const { return slices.isActive(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void searchSlice();
    bool matchesAt(qsizetype offset) const;
    qsizetype findForward(qsizetype from, qsizetype count) const;
    qsizetype findBackward(qsizetype from, qsizetype count) const;
    void placeOverBottomEdge();
    void showNotFound(bool notFound);

    ReceiveView *view;
    QLabel *notFound;
    std::array<unsigned char, 256> folded{}; // each byte as its lower-case letter
    QByteArray pattern; // folded
    std::array<bool, 256> startsMatch{}; // the bytes that fold to the pattern's first
    bool forward = true;
    qsizetype next = 0; // where the search looks next
    qsizetype looked = 0; // how many places it has looked at
    QTimer slices;
};
