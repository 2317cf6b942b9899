/*
 * Mirrors AniList-side list changes onto MyAnimeList. Both entry points return early unless
 * MyAnimeList is signed in and the title has an `idMal`. They then map the change with
 * `TrackerMapping::toMal` and hand it to `MalAccount::applyChange`. `trackOnMal` first reads the
 * entry's current MyAnimeList state, so that `progressAfterWatching` decides on that account's own
 * progress.
 */
#include "account/tracker_sync.h"
#include "account/mal_account.h"
#include "account/mal_catalogue.h"
#include "account/tracker_mapping.h"
#include "core/app_config.h"

#include <QJsonDocument>
#include <QJsonObject>

QCoro::Task<> TrackerSync::toMal(ListChange change, QString scoreFormat)
{
    MalAccount *mal = MalAccount::instance();
    if (!mal->signedIn())
        co_return;
    // The id is looked up on every change; a title with no `idMal`, or a failed lookup, leaves
    // MyAnimeList untouched.
    const std::optional<int> malId = co_await MalCatalogue::malIdOf(change.mediaId);
    if (!malId)
        co_return;
    const ListChange mapped = TrackerMapping::toMal(change, *malId, scoreFormat);
    co_await mal->applyChange(mapped);
}

QCoro::Task<> TrackerSync::trackOnMal(int mediaId, int episode, std::optional<int> episodes, double fraction)
{
    MalAccount *mal = MalAccount::instance();
    // The threshold is read from config with a default of 0.85; below it, nothing is sent and no
    // request is made.
    const double threshold = AppConfig::number(QStringLiteral("anilistTrackThreshold"), 0.85);
    if (!mal->signedIn() || fraction < threshold)
        co_return;
    const std::optional<int> malId = co_await MalCatalogue::malIdOf(mediaId);
    if (!malId)
        co_return;
    const QUrl url(AppConfig::baseUrl(QStringLiteral("malApiUrl")) + QStringLiteral("/anime/%1?fields=my_list_status").arg(*malId));
    const MalAccount::Answer answer = co_await mal->request("GET", url);
    if (answer.status != 200)
        co_return;  // without the entry's state the rule cannot be sure progress rises
    const QJsonObject status = QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("my_list_status")).toObject();
    std::optional<ListEntryState> entry;
    // An empty `my_list_status` means the anime is not on the list, so the rule gets no entry.
    if (!status.isEmpty())
        entry = ListEntryState{TrackerMapping::anilistStatus(status.value(QStringLiteral("status")).toString(),
                                                             status.value(QStringLiteral("is_rewatching")).toBool()),
                               status.value(QStringLiteral("num_episodes_watched")).toInt()};
    const std::optional<ListChange> change = progressAfterWatching(mediaId, entry, episode, episodes, fraction, threshold,
                                                                   AppConfig::flag(QStringLiteral("anilistAutoAdd"), true));
    if (!change)
        co_return;
    // With POINT_10 as the format, any score in the change passes through unscaled, up to 10.
    const ListChange mapped = TrackerMapping::toMal(*change, *malId, QStringLiteral("POINT_10"));
    co_await mal->applyChange(mapped);
}
