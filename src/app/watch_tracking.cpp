/*
 * Connects the player's watched-episode signal to both trackers: AniList through its slot,
 * MyAnimeList through a lambda that starts a sync task. Calling it again adds no second
 * connection.
 */
#include "app/watch_tracking.h"
#include "account/anilist_account.h"
#include "account/mal_account.h"
#include "account/tracker_sync.h"
#include "core/guard.h"
#include "playback/position_store.h"

void followWatchedEpisodes()
{
    QObject::connect(PositionStore::instance(), &PositionStore::episodeWatched, AnilistAccount::instance(),
                     &AnilistAccount::episodeWatched, Qt::UniqueConnection);
    // Every signed-in tracker follows: MyAnimeList by the same rule, through its own outbox.
    static QMetaObject::Connection mal;
    // Qt::UniqueConnection cannot compare lambdas, so the stored handle prevents a duplicate.
    if (!mal)
        mal = QObject::connect(PositionStore::instance(), &PositionStore::episodeWatched, MalAccount::instance(),
                               [](int mediaId, int episode, int episodes, double fraction) {
                                   // An episode count of zero or less is passed on as unknown.
                                   spawn(TrackerSync::trackOnMal(mediaId, episode,
                                                                 episodes > 0 ? std::optional<int>(episodes) : std::nullopt, fraction));
                               });
}
