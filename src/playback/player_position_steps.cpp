// The playback controller's saved places: resuming an episode and following the one playing.
#include "core/history_service.h"
#include "core/toast.h"
#include "playback/player_page_state.h"
#include "playback/position_store.h"

PositionKey PlayerPageState::positionKey() const
{
    // The record must be set before this is called. With no provider the name is empty, and with
    // no episode the number is 0.
    return {HistoryService::idText(m_record->value(QStringLiteral("id"))), m_currentProvider ? m_currentProvider->name : QString(),
            m_currentEpisode ? m_currentEpisode->number : 0};
}

void PlayerPageState::resumeAndFollow()
{
    MpvPlayer *playing = player();
    if (!playing || !m_currentEpisode)
        return;
    const PositionKey key = positionKey();
    const double at = m_positions->resumePoint(key);
    // A resume point of 0 means none, so playback starts at the beginning with no seek and no
    // toast.
    if (at > 0) {
        playing->seekTo(at);
        showPrimaryToast(QStringLiteral("Resumed at ") + clockText(at));
    }
    // Following starts even without a resume point.
    m_positions->follow(playing, key, at);
}

void PlayerPageState::reportWatched(double fraction) const
{
    const PositionKey key = positionKey();
    const int mediaId = key.mediaId.toInt();
    // An id that does not read as a positive number gives 0 from toInt, and then nothing is
    // reported.
    if (mediaId > 0)
        PositionStore::instance()->reportWatched(mediaId, key.episode, m_record->value(QStringLiteral("episodes")).toInt(), fraction);
}
