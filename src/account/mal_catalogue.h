#pragma once
#include "account/mal_account.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <optional>

/// MyAnimeList entries against the catalogue, which is AniList's: titles meet through `idMal`.
namespace MalCatalogue {
/// How many MyAnimeList ids one catalogue query asks for.
inline constexpr int kBatch = 50;
/// The catalogue's media of these MyAnimeList ids, by MyAnimeList id, read `kBatch` ids a
/// query; ids the catalogue has not (or could not answer) are absent.
QCoro::Task<QHash<int, QJsonObject>> mediaFor(QList<int> malIds);
/// The MyAnimeList id of a catalogue title; nothing when it has none or the catalogue was not reached.
QCoro::Task<std::optional<int>> malIdOf(int mediaId);
/// The MyAnimeList list as AniList's groups (see AnilistAccount::loadListGroups): one group a
/// status, each entry a MediaList object with "malId"; its media is the catalogue's, or for an
/// entry with no counterpart one that carries only the MyAnimeList title and picture (id 0; the
/// entry's "mediaId" is then minus the MyAnimeList id, so that rows stay apart).
/// Scores are on AniList's POINT_10 scale.
[[nodiscard]] QJsonArray groupsOf(const QList<MalListEntry> &entries, const QHash<int, QJsonObject> &media);
}
