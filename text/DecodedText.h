// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bytes read as text in a code page as they keep coming, with where among
// the bytes each character ends, so that a match found in the text ends at
// a byte.
//
// Offsets count every byte ever read, from the offset the reading started
// at. A UTF-8 character split between pieces joins the text once its last
// byte has come; a byte that begins no character reads as U+FFFD. What
// lies too far back is forgotten, so the text stays as long as the look
// back its reader needs.
#pragma once

#include "CodePage.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <span>
#include <vector>

class DecodedText {
public:
    explicit DecodedText(CodePage page, qint64 startOffset = 0);

    CodePage page() const { return codePage; }
    // The offset past the last byte read, a character still to be
    // finished included.
    qint64 end() const { return readTo; }
    // Reads the bytes that follow those read so far.
    void read(QByteArrayView bytes);
    // Lets go of the characters that begin before offset.
    void forgetBefore(qint64 offset);

    // Characters (UTF-16 units) and, for each, the offset past the byte its
    // character ends with; the text begins at byte start.
    struct Piece {
        QStringView text;
        std::span<const qint64> ends;
        qint64 start;
    };
    // The text from the first character that begins at or after offset.
    Piece from(qint64 offset) const;

private:
    void add(char32_t character, qint64 end);
    qint64 startOf(qsizetype unit) const;

    CodePage codePage;
    QString text;
    std::vector<qint64> ends;
    qsizetype first = 0; // units before it are forgotten, until removed in bulk
    qint64 firstStart; // where the character at first begins
    QByteArray unfinished; // the bytes of a UTF-8 character still to come whole
    qint64 readTo;
};
