/*
 * Builds canned AniList catalogue JSON for in-test servers: media makes one fully filled Media
 * object, airing wraps a media into an AiringSchedule entry, and page packs a list into a whole
 * Page answer returned as a status-200 CannedAnswer. Each object carries its __typename beside its
 * fields.
 */
#pragma once
#include "support/local_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

/// Catalogue answers with every field their documents select, for in-test catalogue servers
/// (the client keeps only answers of the document's full shape).
namespace CatalogueAnswers {
/// An AniList media of MediaPageQuery and AiringScheduleQuery.
inline QJsonObject media(int id, const QJsonValue &native, const QJsonValue &banner, const QJsonValue &color = QStringLiteral("#e4a15d"))
{
    // Only the id, native title, banner and cover colour vary; titles and siteUrl come from the
    // id, so id 7 gives "Title 7" and a siteUrl ending in "/anime/7", and a null native or banner
    // arrives as JSON null.
    return {{"__typename", "Media"},
            {"id", id},
            {"countryOfOrigin", "JP"},
            {"idMal", QJsonValue()},
            {"status", "RELEASING"},
            {"isAdult", false},
            {"description", "A story."},
            {"title", QJsonObject{{"__typename", "MediaTitle"},
                                  {"userPreferred", QStringLiteral("Title %1").arg(id)},
                                  {"romaji", QStringLiteral("Title %1").arg(id)},
                                  {"english", QJsonValue()},
                                  {"native", native}}},
            {"bannerImage", banner},
            {"coverImage", QJsonObject{{"__typename", "MediaCoverImage"},
                                       {"extraLarge", "http://127.0.0.1:9/cover.png"},
                                       {"large", "http://127.0.0.1:9/cover.png"},
                                       {"medium", "http://127.0.0.1:9/cover.png"},
                                       {"color", color}}},
            {"episodes", 12},
            {"season", "WINTER"},
            {"popularity", 10},
            {"favourites", 1},
            {"averageScore", 70},
            {"format", "TV"},
            {"seasonYear", 2024},
            {"genre", QJsonArray{"Drama"}},
            {"nextAiringEpisode", QJsonValue()},
            {"externalLinks", QJsonArray()},
            {"siteUrl", QStringLiteral("http://127.0.0.1:9/anime/%1").arg(id)}};
}

/// One element of "airingSchedules".
inline QJsonObject airing(qint64 airingAt, int episode, const QJsonObject &media)
{
    // The schedule id is the media id times 1000 plus the episode, so media 7, episode 3 gets
    // 7003; ids stay distinct while episodes stay below 1000.
    return {{"__typename", "AiringSchedule"},
            {"id", media.value("id").toInt() * 1000 + episode},
            {"airingAt", airingAt},
            {"episode", episode},
            {"mediaId", media.value("id")},
            {"media", media}};
}

/// The answer of a page query whose list `key` holds `list`.
inline CannedAnswer page(const QString &key, const QJsonArray &list)
{
    // pageInfo describes one page holding the whole list: total is the list size, lastPage is 1
    // and hasNextPage is false, whatever the list length against perPage 50.
    const QJsonObject pageInfo{{"__typename", "PageInfo"}, {"total", list.size()}, {"perPage", 50},
                               {"currentPage", 1}, {"lastPage", 1}, {"hasNextPage", false}};
    const QJsonObject body{{"data", QJsonObject{{"__typename", "Query"}, {"Page", QJsonObject{{"__typename", "Page"}, {"pageInfo", pageInfo}, {key, list}}}}}};
    // The compact body nests pageInfo and the list under data.Page, with the list under `key`.
    return {200, "application/json", QJsonDocument(body).toJson(QJsonDocument::Compact)};
}
}
