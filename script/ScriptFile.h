// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading a script's file, in the window and without one: a regular file
// of at most 4 MiB, far beyond any script. A device, a pipe or a folder
// named in its place (its arguments swapped, say) is refused before it is
// opened, so that nothing waits for a writer, touches a device or reads an
// endless stream, and a file too large is refused before it is read, so
// the program's memory stays flat. The reason is Czech.
#pragma once

#include <QByteArray>
#include <QString>

struct ScriptFile {
    static constexpr qint64 largest = 4 << 20;

    // The file's whole text, or why it was not read.
    static ScriptFile read(const QString &path);

    QByteArray text;
    QString refusal; // empty when the text was read
};
