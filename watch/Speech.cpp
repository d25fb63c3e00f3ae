// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "Speech.h"

#ifdef COMTERM_SPEECHD
#include <libspeechd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#endif

namespace {

const auto unavailable = QStringLiteral("řečová služba není dostupná");

#ifdef COMTERM_SPEECHD
// Writing to a service that has gone raises SIGPIPE, which would end the
// program: the signal is held back on this thread while the service's
// library writes, and one it raised is taken away before it is let through.
class PipeSignalHeld {
public:
    PipeSignalHeld()
    {
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &before);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld()
    {
        const timespec none{};
        if (!pendingBefore)
            while (sigtimedwait(&pipe, nullptr, &none) > 0) { }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld &) = delete;
    PipeSignalHeld &operator=(const PipeSignalHeld &) = delete;

private:
    sigset_t pipe;
    sigset_t before;
    bool pendingBefore = false;
};
#endif

} // namespace

Speech::Speech(QObject *parent)
    : QObject(parent)
{
}

Speech::~Speech()
{
#ifdef COMTERM_SPEECHD
    const PipeSignalHeld held;
    if (connection)
        spd_close(static_cast<SPDConnection *>(connection));
#endif
}

void Speech::setLanguage(const QString &spoken)
{
    language = spoken;
#ifdef COMTERM_SPEECHD
    const PipeSignalHeld held;
    if (connection)
        spd_set_language(static_cast<SPDConnection *>(connection), language.toUtf8().constData());
#endif
}

void Speech::say(const QString &text)
{
    if (!connectOnce())
        return fail(unavailable);
    if (!handOver(text))
        return fail(QStringLiteral("spojení s řečovou službou se přerušilo"));
    failureSaid = false;
}

void Speech::fail(const QString &reason)
{
    if (std::exchange(failureSaid, true))
        return;
    emit failed(reason);
}

#ifdef COMTERM_SPEECHD

// The service's own address (SPEECHD_ADDRESS or the user's socket); it is
// not started from here, as the desktop starts it for the user.
bool Speech::connectOnce()
{
    if (connection)
        return true;
    const PipeSignalHeld held;
    char *error = nullptr;
    SPDConnection *opened
        = spd_open2("comterm", "watch", nullptr, SPD_MODE_SINGLE, nullptr, false, &error);
    std::free(error);
    if (!opened)
        return false;
    spd_set_language(opened, language.toUtf8().constData());
    connection = opened;
    return true;
}

// A connection that failed once is closed, so the next text opens another.
bool Speech::handOver(const QString &text)
{
    const PipeSignalHeld held;
    auto *open = static_cast<SPDConnection *>(connection);
    if (spd_say(open, SPD_MESSAGE, text.toUtf8().constData()) >= 0)
        return true;
    spd_close(open);
    connection = nullptr;
    return false;
}

#else

bool Speech::connectOnce()
{
    return false;
}

bool Speech::handOver(const QString &)
{
    return false;
}

#endif
