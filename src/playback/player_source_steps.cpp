// The stream and subtitle steps of the playback controller.
#include "api/episode_api.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/log.h"
#include "net/net_utils.h"
#include "core/toast.h"
#include "playback/player_page_state.h"
#include "playback/stream_rules.h"
#include "playback/webvtt_parser.h"

namespace {
QString text(const QJsonObject &object, const char *key)
{
    return HistoryService::idText(object.value(QLatin1String(key)));
}
}

QCoro::Task<> PlayerPageState::getSources()
{
    QPointer self(this);
    const quint64 serial = m_episodeSerial;
    m_sourcesLoading = true;
    rebuild();
    if (isEnime())
        co_await getEnimeSource();
    else
        co_await getKaguyaSource();
    // A newer episode owns the flag now.
    if (!self || serial != m_episodeSerial)
        co_return;
    m_sourcesLoading = false;
    rebuild();
}

QCoro::Task<> PlayerPageState::getKaguyaSource()
{
    QPointer self(this);
    const quint64 serial = m_episodeSerial;
    const QJsonObject episode = m_currentEpisode.value_or(QJsonObject());
    auto request = EpisodeApi::getSourcesFromKaguya(text(episode, "sourceEpisodeId"), text(episode, "sourceMediaId"),
                                                    text(episode, "sourceId"));
    const QJsonValue answer = co_await std::move(request);
    if (!self || serial != m_episodeSerial) {
        qCDebug(lcPlayer) << "dropped the streams of an episode that is no longer current";
        co_return;
    }
    if (!answer.isObject()) {
        fail(QStringLiteral("Failed to load the sources"));
        co_return;
    }
    const QJsonObject streams = answer.toObject();
    auto listOrNone = [&streams](const char *key) -> std::optional<QJsonArray> {
        const QJsonValue value = streams.value(QLatin1String(key));
        return value.isArray() ? std::optional(value.toArray()) : std::nullopt;
    };
    m_sources = listOrNone("sources");
    m_subtitles = listOrNone("subtitles");
    rebuild();
    if (m_sources && !m_sources->isEmpty())
        spawn(changeSource(m_sources->first().toObject()));
}

QCoro::Task<> PlayerPageState::getEnimeSource()
{
    QPointer self(this);
    const quint64 serial = m_episodeSerial;
    auto stale = [&] { return !self || serial != m_episodeSerial; };
    const QJsonObject episode = m_currentEpisode.value_or(QJsonObject());
    const QJsonValue priority = m_currentProvider.value_or(QJsonObject()).value(QStringLiteral("priority"));
    auto viewRequest = EpisodeApi::getEpisodes(episode.value(QStringLiteral("episodeNumber")).toInt(), slug());
    const QJsonValue view = co_await std::move(viewRequest);
    if (stale())
        co_return;
    const QJsonArray sources = view.toObject().value(QStringLiteral("sources")).toArray();
    if (sources.isEmpty()) {
        fail(QStringLiteral("Failed to load the sources"));
        co_return;
    }
    const qsizetype index = StreamRules::sourceIndexForPriority(priority, sources.size());
    auto sourceRequest = EpisodeApi::getSource(text(sources.at(index).toObject(), "id"));
    const QJsonValue source = co_await std::move(sourceRequest);
    if (stale())
        co_return;
    const QJsonObject chosen = source.toObject();
    if (!chosen.value(QStringLiteral("url")).isString()) {
        fail(QStringLiteral("Failed to load the source"));
        co_return;
    }
    auto linkRequest = EpisodeApi::getStreamLink(chosen.value(QStringLiteral("url")).toString());
    const QJsonValue address = co_await std::move(linkRequest);
    if (stale())
        co_return;
    if (!address.isString() || address.toString().isEmpty()) {
        fail(QStringLiteral("Failed to load the stream address"));
        co_return;
    }
    m_sources = QJsonArray{QJsonObject{{QStringLiteral("label"), QStringLiteral("Auto")},
                                       {QStringLiteral("type"), QStringLiteral("hls")},
                                       {QStringLiteral("file"), address.toString().trimmed()}}};
    if (chosen.contains(QStringLiteral("subtitle"))) {
        m_subtitles = QJsonArray{QJsonObject{{QStringLiteral("language"), QStringLiteral("English")},
                                             {QStringLiteral("lang"), QStringLiteral("en")},
                                             {QStringLiteral("file"), chosen.value(QStringLiteral("subtitle"))}}};
    }
    rebuild();
    spawn(changeSource(m_sources->first().toObject()));
}

QCoro::Task<> PlayerPageState::changeSource(QJsonObject stream)
{
    QPointer self(this);
    if (m_currentSource && m_currentSource->value(QStringLiteral("file")) == stream.value(QStringLiteral("file")))
        co_return;
    m_currentSource = stream;
    const quint64 serial = ++m_streamSerial;
    m_failure.clear();
    co_await playVideo();
    if (!self || serial != m_streamSerial)
        co_return;
    if (!m_subtitles || m_subtitles->isEmpty())
        co_return;
    const QJsonObject subtitle = StreamRules::preferredSubtitle(*m_subtitles);
    m_currentSubtitle = subtitle;
    auto next = changeSubtitle(subtitle);
    co_await std::move(next);
}

QCoro::Task<> PlayerPageState::changeSubtitle(QJsonObject subtitle)
{
    QPointer self(this);
    const quint64 serial = ++m_subtitleSerial;
    if (!m_player || m_player->hasError()) {
        m_currentSubtitle = subtitle;
        rebuild();
        co_return;
    }
    const QPointer<MpvPlayer> player = m_player;
    QJsonValue answer;
    try {
        auto request = NetUtils::get(subtitle.value(QStringLiteral("file")).toString());
        answer = co_await std::move(request);
    } catch (const std::exception &e) {
        qCWarning(lcPlayer) << "subtitle unreadable:" << e.what();
    }
    if (!self || serial != m_subtitleSerial || player != m_player) {
        qCDebug(lcPlayer) << "dropped a subtitle file that is no longer current";
        co_return;
    }
    m_currentSubtitle = subtitle;
    const WebVttFile file = parseWebVtt(answer.toString());
    if (m_player)
        m_player->setSubtitles(file.cues);
    if (!file.valid)
        fail(QStringLiteral("Failed to load the subtitle"));
    else
        rebuild();
}

MpvPlayer *PlayerPageState::makeStream(const QString &file, const QString &hint)
{
    if (MpvPlayer *spare = std::exchange(m_spare, nullptr); spare && spare->unused()) {
        spare->load(file, hint);
        return spare;
    }
    return new MpvPlayer(file, hint, videoOutput(), this);
}

QCoro::Task<> PlayerPageState::playVideo()
{
    QPointer self(this);
    if (m_videoLoading) {
        showPrimaryToast(QStringLiteral("Previous video is loading"));
        co_return;
    }
    // Loading from here on, so that a choice made while the old stream ends is refused too.
    m_videoLoading = true;
    m_sourcesLoading = false;
    // The old stream is a child of this state: closing the page while it ends deletes it too.
    const QPointer<MpvPlayer> old = m_stream;
    m_stream = nullptr;
    m_player = nullptr;
    rebuild();
    if (old) {
        co_await old->release();
        if (old)
            old->deleteLater();
        if (!self)
            co_return;
    }
    const QJsonObject source = m_currentSource.value_or(QJsonObject());
    const QString hint = StreamRules::formatHint(source, m_currentEpisode.value_or(QJsonObject()));
    const QString file = source.value(QStringLiteral("file")).toString();
    if (file.isEmpty()) {
        m_notFound = true;
        m_videoLoading = false;
        rebuild();
        co_return;
    }
    MpvPlayer *stream = makeStream(file, hint);
    m_stream = stream;
    rebuild();
    const bool opened = co_await stream->waitOpened();
    if (!self || stream != m_stream)
        co_return;
    if (!opened)
        qCWarning(lcPlayer).noquote() << "stream did not open:" << stream->errorText();
    m_player = stream;
    m_videoLoading = false;
    rebuild();
}
