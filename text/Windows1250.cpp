// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Windows1250.h"

#include "CodePage.h"

namespace Windows1250 {

QChar decodeByte(unsigned char byte)
{
    return CodePages::decodeByte(CodePage::Windows1250, byte);
}

QString decode(const QByteArray &bytes)
{
    // The string is left uninitialized because the loop writes every slot: one byte is one
    // character in this code page.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char byte : bytes)
        *out++ = decodeByte(static_cast<unsigned char>(byte));
    return text;
}

QByteArray encode(const QString &text)
{
    return CodePages::encode(CodePage::Windows1250, text);
}

} // namespace Windows1250
