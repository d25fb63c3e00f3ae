// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ScriptFile.h"

#include "text/Reasons.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

ScriptFile refused(const QString &reason)
{
    return {{}, reason};
}

QString tooLarge()
{
    return QStringLiteral("soubor je větší než %1 MiB").arg(ScriptFile::largest >> 20);
}

} // namespace

// Looked at by name first: only opening a pipe waits, and only opening a
// device changes its lines.
ScriptFile ScriptFile::read(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return refused(fileFailureReason(EISDIR));
    if (info.exists() && !info.isFile())
        return refused(QStringLiteral("není to obyčejný soubor (je to zařízení nebo roura)"));
    if (info.size() > largest)
        return refused(tooLarge());
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        return refused(fileFailureReason(errno != 0 ? errno : ENOENT));
    errno = 0;
    ScriptFile read{file.read(largest + 1), {}};
    if (read.text.size() > largest)
        return refused(tooLarge());
    if (file.error() != QFileDevice::NoError)
        return refused(fileFailureReason(errno != 0 ? errno : EIO));
    return read;
}
