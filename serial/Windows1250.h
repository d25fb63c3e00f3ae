// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows-1250, the single-byte code page of this program's Czech interface.
//
// Every crossing between window text and bytes goes through here: the mode
// string handed to the serial line, sent and received bytes, and the log
// file. One character is one byte; a character the code page lacks becomes
// '?', never the SUB control (26) that some converters substitute, because
// that byte would reach the device.
#pragma once

#include <QByteArray>
#include <QString>

namespace Windows1250 {

QString decode(const QByteArray &bytes);
QChar decodeByte(unsigned char byte);
QByteArray encode(const QString &text);

} // namespace Windows1250
