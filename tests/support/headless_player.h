#pragma once
#include "core/app_config.h"
#include "core/instances.h"
#include "core/media_record.h"
#include "core/preferences.h"
#include "playback/player_page_state.h"
#include "support/local_server.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QFile>
#include <QJsonDocument>
#include <memory>

// A player controller of one demo title (AniList id 21) whose Kaguya provider lists episodes
// 1..N, each playing the HLS stream of ketra-services; video goes nowhere.
namespace HeadlessPlayer {

inline QByteArray compact(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

/// The Kaguya row of provider "gogo" with episodes 1..`episodes`.
inline QJsonArray kaguyaRows(int episodes)
{
    QJsonArray list;
    for (int number = 1; number <= episodes; ++number) {
        list.append(QJsonObject{{QStringLiteral("episodeNumber"), number},
                                {QStringLiteral("name"), QStringLiteral("Episode %1").arg(number)},
                                {QStringLiteral("sourceEpisodeId"), QStringLiteral("gogo-ep%1").arg(number)},
                                {QStringLiteral("sourceMediaId"), QStringLiteral("m21")},
                                {QStringLiteral("sourceId"), QStringLiteral("gogo")}});
    }
    return {QJsonObject{{QStringLiteral("sourceId"), QStringLiteral("gogo")}, {QStringLiteral("id"), QStringLiteral("gogo-21")},
                        {QStringLiteral("episodes"), list}}};
}

/// Serves the provider (with `episodes` episodes) and its streams from `api`, and points the
/// settings at it; `mediaBase` is the ketra-services address.
inline void serve(LocalServer &api, const QString &mediaBase, int episodes)
{
    api.answer(QStringLiteral("/kaguya/rest/v1/kaguya_anime_source"), CannedAnswer{200, "application/json", compact(kaguyaRows(episodes))});
    const QJsonObject stream{{QStringLiteral("file"), mediaBase + QStringLiteral("/media/hls/index.m3u8")}, {QStringLiteral("type"), QStringLiteral("hls")}};
    api.answer(QStringLiteral("/kaguya-server/server/source"),
               CannedAnswer{200, "application/json", compact(QJsonObject{{QStringLiteral("sources"), QJsonArray{stream}}, {QStringLiteral("subtitles"), QJsonArray()}})});
    AppConfig::set(TestEnv::settingsFor(api.url()));
}

/// Replaces `prefs` with an empty store at `path` (no history: the title opens at episode 1).
inline void freshPreferences(std::unique_ptr<Preferences> &prefs, const QString &path)
{
    Instances::setPreferences(nullptr);
    QFile::remove(path);
    prefs = std::make_unique<Preferences>(path);
    Instances::setPreferences(prefs.get());
}

/// A started controller of `record` at episode `pos`; video goes nowhere.
inline std::unique_ptr<PlayerPageState> start(const QJsonObject &record, int pos = 0)
{
    auto state = std::make_unique<PlayerPageState>();
    state->setHeadless(true);
    state->setRecord(MediaRecord::create(record));
    state->setPos(pos);
    state->start();
    return state;
}

/// A started controller of the title at episode `pos`.
inline std::unique_ptr<PlayerPageState> open(int pos)
{
    return start(QJsonObject{{QStringLiteral("id"), 21},
                             {QStringLiteral("title"), QJsonObject{{QStringLiteral("romaji"), QStringLiteral("Kaguya demo")}}}},
                 pos);
}

/// Plays the stream of `state` on from half a second before its end and waits until it ended.
/// From an end already reached it first backs out of it: the core reports a second end only
/// after it left the first.
inline bool playToEnd(PlayerPageState &state)
{
    MpvPlayer *player = state.player();
    if (player->ended()) {
        player->seekTo(1);
        if (!TestEnv::waitFor([player] { return !player->ended(); }))
            return false;
    }
    player->setPaused(false);
    player->seekTo(player->duration() - 0.5);
    return TestEnv::waitFor([&] { return state.player() == player && player->ended(); }, 20000);
}

/// Waits until episode `number` has opened and knows its length (and, with `running`, plays).
/// The episode number changes before its streams are asked for, while the previous episode's
/// stream still plays: only its own stream, opened, counts.
inline bool playingEpisode(PlayerPageState &state, int number, bool running = false)
{
    return TestEnv::waitFor([&] {
        const MpvPlayer *player = state.player();
        return state.chooser()->currentEpisodeNumber() == number && player && player->opened() && !state.chooser()->sourcesLoading()
               && !state.videoLoading() && player->duration() > 0
               && (!running || !player->paused());
    }, 30000);
}
}
