// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Finding a piece of text in the received text as it shows, ignoring case
// (Czech letters included), forward or back from a place and round the end.
//
// A search goes on in slices of at most 20 ms from the event loop, so a
// text of gigabytes never holds the window. Where each byte is a character
// (a single-byte code page without colours), the pattern is encoded as the
// bytes are, each byte compared as its lower-case letter, and going
// forward the stored blocks are read directly and compared further only
// where a byte can start a match. Otherwise the text is decoded a piece at
// a time (ShownText), hidden sequences passed over, and matched as
// characters.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <array>
#include <vector>

class ReceivedText;
class ShownText;

class TextSearch : public QObject {
    Q_OBJECT

public:
    explicit TextSearch(const ShownText &shown, QObject *parent = nullptr);

    // Looks for the text from `from` on, or from just before it going back.
    void start(const QString &sought, qsizetype from, bool forward);
    void stop() { slices.stop(); }
    bool searching() const { return slices.isActive(); }

signals:
    void found(qsizetype from, qsizetype to);
    void notFound();

private:
    void searchSlice();
    qsizetype matchEnd(qsizetype offset) const;
    std::pair<qsizetype, qsizetype> findForward(qsizetype from, qsizetype count) const;
    std::pair<qsizetype, qsizetype> findBackward(qsizetype from, qsizetype count) const;
    std::pair<qsizetype, qsizetype> findDecoded(qsizetype from, qsizetype count) const;

    const ShownText &shown;
    const ReceivedText &text;
    bool byBytes = true;
    std::array<unsigned char, 256> folded{}; // each byte as its lower-case letter
    QByteArray pattern; // folded
    QString foldedSought;
    mutable QString piece; // a piece of the text decoded and case-folded
    mutable std::vector<qsizetype> starts; // where the unit of each of its characters starts
    std::array<bool, 256> startsMatch{}; // the bytes that fold to the pattern's first
    bool forward = true;
    qsizetype next = 0; // where the search looks next
    qsizetype looked = 0; // how many places it has looked at
    QTimer slices;
};
