// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The words the port's state is said in: the mode string, a verdict in
// capitals after " : ", and what else there is to say after " – ". The
// status line, a recording and standard error all say them, and they are
// written here once.
#pragma once

#include <QString>

namespace Verdicts {

QString opened(const QString &mode);
// Such as settings the far end left unconfirmed: the port works on.
QString remarked(const QString &mode, const QString &remark);
// Opened again after it was lost.
QString reopened(const QString &mode);
// A port on another machine, until it answers.
QString connecting(const QString &mode);
QString notOpened(const QString &mode, const QString &reason);
QString closed(const QString &mode);
QString lost(const QString &mode, const QString &reason);
// Output still on its way: what the device has not taken yet.
QString sending(const QString &mode, qint64 remaining);
// A send that did not go out at all.
QString sendRefused(const QString &mode, const QString &reason);
// Said after a verdict: bytes thrown away.
QString notSent(qint64 bytes);
// The same when any bytes were thrown away, and nothing when none was.
QString notSentIfAny(qint64 bytes);

} // namespace Verdicts
