#include "playback/position_tracker.h"
#include "core/app_config.h"
#include "playback/mpv_player.h"
#include "playback/position_store.h"

#include <QCoreApplication>
#include <cmath>

PositionTracker::PositionTracker(PositionStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    m_timer.setInterval(kSaveIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // By now the seek to the saved place has landed, or it never will.
        m_pendingStart = 0;
        save();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PositionTracker::save);
}

PositionTracker::~PositionTracker()
{
    stop();
}

double PositionTracker::resumePoint(const PositionKey &key) const
{
    const std::optional<SavedPosition> saved = m_store->find(key);
    return saved && !saved->watched ? saved->position : 0;
}

void PositionTracker::follow(MpvPlayer *player, const PositionKey &key, double startAt)
{
    stop();
    if (!player)
        return;
    m_player = player;
    // Another stream of the same episode goes on with the same viewing.
    m_reported = m_reported && key == m_key;
    m_key = key;
    m_following = true;
    m_position = startAt;
    m_duration = player->duration();
    m_pendingStart = startAt;
    m_threshold = AppConfig::number(QStringLiteral("anilistTrackThreshold"), 0.85);
    connect(player, &MpvPlayer::positionChanged, this, &PositionTracker::onPosition);
    connect(player, &MpvPlayer::durationChanged, this, &PositionTracker::onPosition);
    connect(player, &MpvPlayer::pausedChanged, this, &PositionTracker::onPaused);
    onPaused();
}

void PositionTracker::stop()
{
    if (!m_following)
        return;
    save();
    m_following = false;
    m_timer.stop();
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player.clear();
}

void PositionTracker::save()
{
    if (!m_following || m_pendingStart > 0)
        return;
    m_store->save({m_key, m_position, m_duration, isWatched(m_position, m_duration), 0});
}

void PositionTracker::onPosition()
{
    const double position = m_player->position();
    m_duration = m_player->duration();
    if (m_pendingStart > 0) {
        if (std::abs(position - m_pendingStart) >= kJumpSeconds)
            return;
        m_pendingStart = 0;
    }
    // The core reports the position many times a second: a jump is a seek.
    const bool seeked = std::abs(position - m_position) >= kJumpSeconds;
    m_position = position;
    if (seeked)
        save();
    if (m_reported || m_duration <= 0)
        return;
    const double fraction = std::min(1.0, m_position / m_duration);
    // The account's own threshold decides what the report does; this only times it.
    if (fraction >= m_threshold) {
        m_reported = true;
        emit episodeWatched(fraction);
    }
}

void PositionTracker::onPaused()
{
    if (m_player && m_player->paused()) {
        m_timer.stop();
        save();
    } else {
        m_timer.start();
    }
}
