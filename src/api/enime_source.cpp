/*
 * Finds episodes and streams for one anime from Enime-shaped answers fetched through EpisodeApi.
 * `view` fetches an episode's answer and caches the one for episode 1. `providers` builds one
 * Provider per source entry, all sharing one episode list. `streams` resolves an episode through
 * its source and then a stream link, and throws SourceError at each step that fails. Each
 * coroutine holds `shared_from_this()` so the object stays alive across its awaits.
 */
#include "api/enime_source.h"
#include "api/episode_api.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {
QList<Episode> episodesOf(const QJsonObject &view)
{
    QList<Episode> out;
    for (const QJsonValue &value : view.value(QStringLiteral("anime")).toObject().value(QStringLiteral("episodes")).toArray()) {
        const QJsonObject entry = value.toObject();
        // Only the number and title are filled; a missing number reads as 0.
        out.append(Episode{entry.value(QStringLiteral("number")).toInt(), ServiceSource::text(entry, "title"), {}, {}, {}});
    }
    return out;
}
}

QString EnimeSource::providerName(const QString &url)
{
    // Any URL containing "zoro" is named zoro; every other URL is named gogoanime.
    return url.contains(QLatin1String("zoro")) ? QStringLiteral("zoro") : QStringLiteral("gogoanime");
}

int EnimeSource::rankOf(const QJsonValue &priority)
{
    // A non-number reads as NaN and is rejected; only whole numbers from 1 to 1e6 are kept, so
    // 2.5, 0 or a string give 0.
    const double rank = priority.toDouble(std::nan(""));
    if (!std::isfinite(rank) || rank != std::floor(rank) || rank < 1 || rank > 1e6)
        return 0;
    return int(rank);
}

qsizetype EnimeSource::indexForRank(int rank, qsizetype count)
{
    // Turns a 1-based rank into an index, falling back to the first source when the rank is 0 or
    // past the end: rank 3 with 2 sources gives 0.
    return rank >= 1 && rank <= count ? rank - 1 : 0;
}

QCoro::Task<QJsonValue> EnimeSource::view(int number)
{
    // Only an object answer for episode 1 is cached, so a failed first answer is fetched again on
    // the next call.
    if (number == 1 && m_firstView.isObject())
        co_return m_firstView;
    const auto keep = shared_from_this();
    // Tasks are made in their own statement: g++ 12 destroys some temporaries of a co_await
    // expression twice.
    auto request = EpisodeApi::getEpisodes(number, m_slug);
    const QJsonValue answer = co_await std::move(request);
    if (number == 1 && answer.isObject())
        m_firstView = answer;
    co_return answer;
}

QCoro::Task<QList<Provider>> EnimeSource::providers()
{
    const auto keep = shared_from_this();
    // Uses `view(1)`, so after episode 1 has been viewed this makes no request.
    auto request = view(1);
    const QJsonValue answer = co_await std::move(request);
    if (!answer.isObject())
        throw SourceError(QStringLiteral("Failed to load the episodes"));
    const QJsonObject view = answer.toObject();
    // One list for all providers: Enime lists the anime's episodes once.
    const QList<Episode> episodes = episodesOf(view);
    QList<Provider> out;
    for (const QJsonValue &value : view.value(QStringLiteral("sources")).toArray()) {
        const QJsonObject source = value.toObject();
        out.append(Provider{providerName(ServiceSource::text(source, "url")), ServiceSource::text(source, "id"), rankOf(source.value(QStringLiteral("priority"))), episodes});
    }
    co_return out;
}

QCoro::Task<EpisodeStreams> EnimeSource::streams(Provider provider, Episode episode)
{
    const auto keep = shared_from_this();
    auto viewRequest = view(episode.number);
    const QJsonValue answer = co_await std::move(viewRequest);
    const QJsonArray sources = answer.toObject().value(QStringLiteral("sources")).toArray();
    if (sources.isEmpty())
        throw SourceError(QStringLiteral("Failed to load the sources"));
    // The source is picked by the provider's rank position among this episode's sources.
    const QJsonObject entry = sources.at(indexForRank(provider.rank, sources.size())).toObject();
    auto sourceRequest = EpisodeApi::getSource(ServiceSource::text(entry, "id"));
    const QJsonValue sourceAnswer = co_await std::move(sourceRequest);
    const QJsonObject source = sourceAnswer.toObject();
    if (!source.value(QStringLiteral("url")).isString())
        throw SourceError(QStringLiteral("Failed to load the source"));
    auto linkRequest = EpisodeApi::getStreamLink(source.value(QStringLiteral("url")).toString());
    const QJsonValue address = co_await std::move(linkRequest);
    // An address that is only whitespace is refused; otherwise the trimmed address is used.
    if (!address.isString() || address.toString().trimmed().isEmpty())
        throw SourceError(QStringLiteral("Failed to load the stream address"));
    EpisodeStreams out;
    out.streams = QList<Stream>{Stream{address.toString().trimmed(), QStringLiteral("hls"), QStringLiteral("Auto")}};
    // The subtitle list is set even when it stays empty, so "no subtitles" is stated outright.
    out.subtitles = QList<Subtitle>{};
    // A subtitle is added only when the key is present, and it is always labelled English.
    if (source.contains(QStringLiteral("subtitle")))
        out.subtitles->append(Subtitle{QStringLiteral("English"), ServiceSource::text(source, "subtitle"), QStringLiteral("en")});
    co_return out;
}

QString EnimeSource::unavailableNote() const
{
    return EpisodeApi::notConfiguredMessage(true);
}
