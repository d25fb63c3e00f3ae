// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where received files land. A name a device offers is the device's word,
// not the operator's: only its last part is kept, whatever path, drive or
// backslash came before it; control characters and / \ : become _; an
// empty name, "." or ".." becomes "soubor". A file never overwrites
// another: an existing name gets " (1)", " (2)", ... before its
// extension. A receive cut off is kept as NAME.part, so that a later offer
// of the same name and size can go on from its end.
#pragma once

#include <QString>

class ReceiveFolder {
public:
    // What a transfer leaves free on the folder's disk at the least.
    static constexpr qint64 spareBytes = 100LL << 20;

    explicit ReceiveFolder(QString folder);

    QString folder() const { return path; }
    static QString safeName(const QString &offered);
    // A path in the folder for the safe name that no file has yet.
    QString freshPath(const QString &safeName) const;
    // Where a receive of the safe name keeps what arrived until it is whole.
    QString partPath(const QString &safeName) const;
    // Whether `bytes` more would still leave spareBytes free.
    bool hasRoomFor(qint64 bytes) const;

private:
    QString path;
};
