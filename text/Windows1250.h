// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows-1250, the single-byte code page of this program's own texts.
//
// The program's own crossings between text and bytes go through here: the
// mode string handed to the serial line, and the headings, marks and status
// lines of the log file and of a recording. What the device sends and what
// is sent to it are read and written in the code page chosen for the
// receive box (CodePage). One character is one byte; a character the code
// page lacks becomes '?', never the SUB control (26) that some converters
// substitute, because that byte would reach the device.
#pragma once

#include <QByteArray>
#include <QString>

namespace Windows1250 {

QString decode(const QByteArray &bytes);
QChar decodeByte(unsigned char byte);
QByteArray encode(const QString &text);

} // namespace Windows1250
