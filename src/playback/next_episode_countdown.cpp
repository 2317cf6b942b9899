/*
 * Counts seconds down on a repeating timer: each tick emits changed, and reaching zero stops the
 * timer and emits elapsed.
 */
#include "playback/next_episode_countdown.h"

#include <algorithm>

NextEpisodeCountdown::NextEpisodeCountdown(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &NextEpisodeCountdown::tick);
}

void NextEpisodeCountdown::start(int seconds)
{
    // Zero or negative counts become 1, so elapsed still follows one tick later.
    m_secondsLeft = std::max(1, seconds);
    m_timer.start();
    emit changed();
}

void NextEpisodeCountdown::cancel()
{
    if (!active())
        return;
    m_timer.stop();
    m_secondsLeft = 0;
    emit changed();
}

void NextEpisodeCountdown::tick()
{
    if (--m_secondsLeft > 0) {
        emit changed();
        return;
    }
    m_timer.stop();
    emit changed();
    emit elapsed();
}
