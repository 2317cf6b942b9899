/*
 * Flags a device whose PLAYING position has not moved for the limit; any other state forgets the
 * readings.
 */
#include "cast/stall_watch.h"

bool StallWatch::update(const QString &state, qint64 position, std::chrono::milliseconds now)
{
    if (state != QLatin1String("PLAYING")) {
        reset();
        return false;
    }
    // A negative m_since means no reading yet, so the first PLAYING reading only starts the clock.
    if (m_since.count() < 0 || position != m_position) {
        m_position = position;
        m_since = now;
        m_stalled = false;
        return false;
    }
    m_stalled = now - m_since >= m_limit;
    return m_stalled;
}

void StallWatch::reset()
{
    m_position = -1;
    m_since = std::chrono::milliseconds{-1};
    m_stalled = false;
}
