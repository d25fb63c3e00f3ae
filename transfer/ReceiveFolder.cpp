// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ReceiveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>

ReceiveFolder::ReceiveFolder(QString folder)
    : path(std::move(folder))
{
}

QString ReceiveFolder::safeName(const QString &offered)
{
    QString name = offered.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    // A drive such as C: before a name without a separator.
    if (name.size() > 2 && name.at(1) == u':' && name.at(0).isLetter())
        name.remove(0, 2);
    // Colons left after the drive was removed are replaced too, so "C:a:b" becomes "a_b".
    for (QChar &character : name) {
        if (character.category() == QChar::Other_Control || character == u':')
            character = u'_';
    }
    if (name.isEmpty() || name == u"." || name == u"..")
        return QStringLiteral("soubor");
    return name;
}

QString ReceiveFolder::freshPath(const QString &safeName) const
{
    const QDir folderDir(path);
    QString candidate = folderDir.filePath(safeName);
    const QFileInfo info(safeName);
    // A name with no complete base, such as ".bashrc", is numbered whole as ".bashrc (1)".
    // "log.tar.gz" becomes "log.tar (1).gz".
    const QString base = info.completeBaseName().isEmpty() ? safeName : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() ? QString() : info.suffix();
    // exists() follows links and misses a dangling one, so symlinks are checked separately and
    // never taken.
    for (int copy = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++copy) {
        QString numbered = base + QStringLiteral(" (%1)").arg(copy);
        if (!suffix.isEmpty())
            numbered += u'.' + suffix;
        candidate = folderDir.filePath(numbered);
    }
    return candidate;
}

QString ReceiveFolder::partPath(const QString &safeName) const
{
    // The unnumbered safe name is used, so a later offer of the same name finds the same part
    // file.
    return QDir(path).filePath(safeName + QStringLiteral(".part"));
}

bool ReceiveFolder::hasRoomFor(qint64 bytes) const
{
    const QStorageInfo disk(path);
    // An unreadable disk reports room. With 150 MiB free, asking for 60 leaves 90, under the 100
    // MiB spare, so the answer is false.
    return !disk.isValid() || disk.bytesAvailable() - bytes >= spareBytes;
}
