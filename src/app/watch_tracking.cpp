#include "app/watch_tracking.h"
#include "account/anilist_account.h"
#include "playback/position_store.h"

void followWatchedEpisodes()
{
    QObject::connect(PositionStore::instance(), &PositionStore::episodeWatched, AnilistAccount::instance(),
                     &AnilistAccount::episodeWatched, Qt::UniqueConnection);
}
