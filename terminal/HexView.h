// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The receive box's bytes as a hex dump, in its place when "Šestnáctkově"
// is chosen: a row for every 16 bytes, with its offset, the bytes in hex and
// the characters they stand for (control characters as their pictures).
//
// It reads the same received text as the box and keeps nothing of its own,
// so switching back and forth loses and reorders nothing, and a row is made
// only when it is shown, copied or read. A caret and a selection of bytes
// move with the keyboard and mouse as in the text view; copying gives the
// rows as shown, and so do screen readers.
#pragma once

#include <QAbstractScrollArea>

class ReceiveView;
class ReceivedText;

class HexView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit HexView(const ReceiveView *box, QWidget *parent = nullptr);

    static constexpr int rowLength = 78; // characters of a row, without its line break
    static constexpr int bytesPerRow = 16;

    qsizetype rowCount() const;
    QString row(qsizetype index) const;
    // The rows that hold bytes from..to, each ending in "\n".
    QString rows(qsizetype fromRow, qsizetype toRow) const;

    qsizetype caret() const { return selectionCursor; }
    qsizetype anchor() const { return selectionAnchor; }
    void select(qsizetype anchor, qsizetype caret);
    QString selectedRows() const;
    void copy() const;
    void selectAll();

    // Where the column of a byte's hex digits is in its row, and which byte
    // a column of a row stands for.
    static int hexColumn(int indexInRow);
    static int byteInRow(int column);
    QRect byteRect(qsizetype offset) const; // in the viewport
    qsizetype offsetAt(QPoint position) const;
    void ensureVisible(qsizetype offset);

    // After the box took more bytes.
    void received();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    const ReceivedText &text() const;
    void updateScrollBars();
    int visibleRows() const;

    const ReceiveView *box;
    double characterWidth = 1; // a fixed-width font's advance
    int lineHeight = 1;
    int ascent = 0;
    qsizetype selectionAnchor = 0;
    qsizetype selectionCursor = 0;
};
