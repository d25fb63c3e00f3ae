// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The received bytes as a hex dump (HexRows), shown in the receive box's
// place when "Šestnáctkově" is chosen.
//
// It reads the same received text as the box and keeps nothing of its own,
// so switching back and forth loses and reorders nothing, and a row is made
// only when it is shown, copied or read. The caret and the selection are on
// bytes, moved as in the text view (CaretView); copying gives the rows of
// the selection as shown, and so do screen readers, who also hear of the
// rows that new bytes change. A hidden dump does nothing as bytes come.
//
// Moving by words and a double-click take the words of the document as it
// reads, around the caret; the characters beside the bytes are the
// document's code page.
#pragma once

#include "CaretView.h"
#include "HexRows.h"

class HexView : public CaretView {
    Q_OBJECT

public:
    explicit HexView(const ReceivedDocument &document, QWidget *parent = nullptr);

    QRect characterRect(qsizetype offset) const override;
    qsizetype offsetAt(QPoint position) const override;
    void ensureVisible(qsizetype offset) override;

    qsizetype shownLengthOf(qsizetype size) const override;
    QString shownText(qsizetype from, qsizetype to) const override;
    ReceivedText::Range shownRange(
        qsizetype position, QAccessible::TextBoundaryType boundary) const override;
    qsizetype shownPosition(qsizetype offset) const override;
    qsizetype offsetShownAt(qsizetype position) const override;

protected:
    qsizetype rowCount() const override { return HexRows::rowCount(received().size()); }
    qsizetype rowOf(qsizetype offset) const override { return offset / HexRows::bytesPerRow; }
    qsizetype rowStart(qsizetype row) const override { return row * HexRows::bytesPerRow; }
    qsizetype rowEnd(qsizetype row) const override;
    qsizetype rowEndCaret(qsizetype row) const override;
    int visibleRows() const override;
    int rowHeight() const override { return lineHeight; }
    qint64 aimOf(qsizetype offset) const override { return offset % HexRows::bytesPerRow; }
    qsizetype offsetAtAim(qsizetype row, qint64 aim) const override;
    QString copiedText(qsizetype from, qsizetype to) const override;
    ShownChange shownGrowth(qsizetype oldSize) const override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // After the text took more bytes, or was cleared.
    void receivedMore();
    void setCodePage(CodePage page);
    QString rows(qsizetype fromRow, qsizetype toRow) const;
    void measureFont();
    void updateScrollBars();

    CodePage codePage;

    double characterWidth = 1; // a fixed-width font's advance
    int lineHeight = 1;
    int ascent = 0;
};
