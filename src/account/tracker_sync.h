#pragma once
#include "account/list_change.h"

#include <QCoro/QCoroTask>

/// What keeps every signed-in tracker in step with a change the user made (the list editor, the
/// progress rule): AniList's change is written to MyAnimeList as well, each through its own
/// outbox, so that one tracker's failure never holds the other's.
namespace TrackerSync {
/// Writes a change in AniList's terms (scores in `scoreFormat`) to MyAnimeList when signed in
/// there, mapped through the title's `idMal`; a title with none is left out there.
QCoro::Task<> toMal(ListChange change, QString scoreFormat);
/// Lets MyAnimeList follow what the player reports watched, by the same progress rule.
QCoro::Task<> trackOnMal(int mediaId, int episode, std::optional<int> episodes, double fraction);
}
