/*
 * Decides when a place counts as watched and formats seconds as a clock.
 */
#include "playback/saved_position.h"

#include <cmath>

bool isWatched(double position, double duration)
{
    if (duration <= 0)
        return false;
    const double left = duration - position;
    // A 24-minute episode (1440 s) counts from 1350 s on; a 10-minute one only from 570 s.
    return position >= duration * 0.95 || (duration >= 20 * 60 && left <= 90);
}

QString clockText(double seconds)
{
    // Negative or fractional seconds are floored and clamped: 3725.9 gives "1:02:05", -3 gives
    // "0:00".
    const qint64 total = std::max<qint64>(0, qint64(std::floor(seconds)));
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const QString secs = QStringLiteral("%1").arg(total % 60, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(secs);
    return QStringLiteral("%1:%2").arg(minutes).arg(secs);
}
