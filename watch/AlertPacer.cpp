// SPDX-FileCopyrightText: 2026 comterm developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "AlertPacer.h"

#include <QDateTime>
#include <QLocale>

#include <limits>

AlertPacer::AlertPacer(QObject *parent)
    : QObject(parent)
{
    timer.setSingleShot(true);
    connect(
        &timer, &QTimer::timeout, this, [this] { release(QDateTime::currentMSecsSinceEpoch()); });
}

void AlertPacer::matched(quint32 rule, const QString &text, qint64 at)
{
    const auto period = periods.find(rule);
    if (period != periods.end() && at < period->end) {
        ++period->held;
        period->text = text;
        return;
    }
    periods.insert(rule, {at + periodMs, 0, {}});
    startTimer();
    emit announced(rule, text, 1, at);
}

// A period that held nothing ends the rule's pacing; one that held matches
// lets them out and begins the next. They go out once the periods are
// settled, so that whoever hears them may change the rules.
void AlertPacer::release(qint64 now)
{
    QList<std::pair<quint32, Period>> over;
    for (auto period = periods.begin(); period != periods.end();) {
        if (now < period->end) {
            ++period;
        } else if (period->held == 0) {
            period = periods.erase(period);
        } else {
            over.append({period.key(), std::exchange(*period, {now + periodMs, 0, {}})});
            ++period;
        }
    }
    startTimer();
    for (const auto &[rule, period] : over)
        emit announced(rule, period.text, period.held, now);
}

void AlertPacer::forget(quint32 rule)
{
    periods.remove(rule);
}

QString AlertPacer::counted(const QString &text, qint64 count)
{
    if (count <= 1)
        return text;
    return QStringLiteral("%1 ×%2").arg(text, QLocale(QLocale::Czech).toString(count));
}

void AlertPacer::startTimer()
{
    qint64 due = std::numeric_limits<qint64>::max();
    for (const Period &period : std::as_const(periods))
        due = std::min(due, period.end);
    if (due == std::numeric_limits<qint64>::max())
        return timer.stop();
    timer.start(int(std::clamp<qint64>(due - QDateTime::currentMSecsSinceEpoch(), 0, periodMs)));
}
