// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "HexBytes.h"

#include <QRegularExpression>
#include <QStringList>

int hexDigitValue(QChar character)
{
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool appendHexRun(QStringView run, QByteArray &bytes)
{
    bool sound = run.size() % 2 == 0;
    for (const QChar character : run)
        sound = sound && hexDigitValue(character) >= 0;
    if (!sound)
        return false;
    for (qsizetype i = 0; i < run.size(); i += 2)
        bytes.append(char(hexDigitValue(run[i]) * 16 + hexDigitValue(run[i + 1])));
    return true;
}

// Each run of characters between blanks is read as pairs of digits; a run
// with anything else in it, or with a digit left over, is refused whole.
HexBytes parseHexBytes(const QString &text)
{
    HexBytes parsed;
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r]+"));
    const QStringList lines = text.split(u'\n');
    for (qsizetype line = 0; line < lines.size(); ++line) {
        for (const QString &run : lines[line].split(blanks, Qt::SkipEmptyParts)) {
            if (!appendHexRun(run, parsed.bytes)) {
                parsed.refusal = QStringLiteral("„%1“ na řádku %2 není šestnáctkový bajt")
                                     .arg(run)
                                     .arg(line + 1);
                parsed.bytes.clear();
                return parsed;
            }
        }
    }
    return parsed;
}
