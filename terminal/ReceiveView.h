// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The receive box: a read-only view of everything received, however much.
//
// The text is kept as received, one Windows-1250 byte per character with
// CR as the line break, plus where each line starts and how wide it is, so
// an append costs what arrived and memory stays near one byte per
// character. Only the visible lines are laid out and painted; a line of
// megabytes scrolls as easily as a short one. It keeps what an operator
// expects of a text box: both scroll bars, selection with the mouse,
// select-all and copy from the keyboard or the context menu, following the
// end as text arrives unless scrolled away, and its text for accessibility
// tools.
#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

#include <array>
#include <memory>
#include <vector>

class ReceiveView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit ReceiveView(QWidget *parent = nullptr);

    // Received bytes, with CR (13) standing for a line break.
    void append(const QByteArray &received);
    void clear();

    // The whole text, line breaks as CR LF.
    QString text() const;
    QString selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Widths in 1/64 of a pixel: whole numbers add up fast and exactly over
    // lines of millions of characters.
    using Width = qint64;
    static constexpr double unitsPerPixel = 64;

    unsigned char byteAt(qsizetype offset) const
    {
        return static_cast<unsigned char>(blocks[offset / blockSize][offset % blockSize]);
    }
    QByteArray bytes(qsizetype from, qsizetype to) const;
    Width widthOf(qsizetype from, qsizetype to) const;
    qsizetype lineCount() const { return qsizetype(lineStarts.size()); }
    qsizetype lineEnd(qsizetype line) const; // offset of its CR, or the end
    int visibleLines() const;
    double endX() const; // in pixels, from the view's left edge
    bool showsEnd() const;
    void showEnd();
    void measureFont();
    void updateScrollBars();
    qsizetype offsetAt(QPoint position) const;
    qsizetype lineOf(qsizetype offset) const;
    qsizetype movedSelectionEnd(const QKeyEvent *event) const;
    void ensureVisible(qsizetype offset);
    QString displayed(qsizetype from, qsizetype to) const;

    // The received bytes, in blocks that are filled and never moved, so a
    // growing text is never copied and holds one byte per character.
    static constexpr qsizetype blockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks;
    qsizetype size = 0;
    std::vector<qsizetype> lineStarts{0};
    std::vector<Width> lineWidths{0};
    Width widestLine = 0;

    std::array<Width, 256> advance{}; // width of each byte's character
    int lineHeight = 1;
    int ascent = 0;

    qsizetype selectionAnchor = 0;
    qsizetype selectionCursor = 0;
};
