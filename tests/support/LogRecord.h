// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What a save record must hold of the bytes a device sent, and where a
// record keeps them.
#pragma once

#include <QByteArray>

// The receive box keeps every byte but LF, and CR as a line break, which
// the log file writes as CR LF.
QByteArray asLogged(const QByteArray &received);

// The receive box's part of one record read from DATA.TXT.
QByteArray receiveSection(const QByteArray &record);

// Processor time this process has used so far, in seconds.
double processorSeconds();
