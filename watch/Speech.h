// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Texts said through the desktop's speech service (speech-dispatcher), the
// one screen readers use, so the user's own voice and rate apply. The
// connection is made when there is first something to say; a text is
// handed to the service's queue without waiting for it to be said. When the
// service cannot be reached, or the connection dies, the reason is given
// once and what comes meanwhile goes unsaid; each later text tries again,
// so a service that comes back is heard from again. Where the program was
// built without the service's library, speech says it is missing.
#pragma once

#include <QObject>
#include <QString>

class Speech : public QObject {
    Q_OBJECT

public:
    explicit Speech(QObject *parent = nullptr);
    ~Speech() override;

    // The language texts are said in, as the service names it ("cs").
    void setLanguage(const QString &language);
    void say(const QString &text);

signals:
    // Why nothing can be said, in Czech, once until speech works again.
    void failed(const QString &reason);

private:
    bool connectOnce();
    bool handOver(const QString &text);
    void fail(const QString &reason);

    QString language = QStringLiteral("cs");
    void *connection = nullptr; // the service's SPDConnection
    bool failureSaid = false;
};
