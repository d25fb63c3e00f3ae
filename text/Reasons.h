// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The short Czech reasons the program shows for what the system reports,
// for files and settings, on Qt Core alone; those for what Qt Serial Port
// reports are beside them (PortReasons). The C library's error number is
// read by the caller straight after the call that set it and handed in
// here.
#pragma once

#include <QString>
#include <QStringList>

// A mode string with a setting that cannot be used; field is its Czech name.
QString invalidSettingReason(const QString &field);

// Why a call on a file or a device failed, from the C library's error
// number.
QString systemErrorReason(int systemError);

// Why a file could not be written.
QString fileFailureReason(int systemError);

// A count of bytes as Czech writes it, with a blank between thousands
// ("183 640").
QString czechByteCount(qint64 bytes);

// What became of a connection to a port on another machine.
enum class NetworkFailure { UnknownHost, Refused, NoAnswer, Unreachable, Lost, Other };

// Why a port on another machine did not open, or closed; host is the
// name the operator gave.
QString networkFailureReason(NetworkFailure failure, const QString &host);

// Why a local port closed by itself.
QString lostPortReason();

// What a server left unconfirmed, by the names of the settings and lines.
QString unconfirmedReason(const QStringList &names);
