/*
 * Merges a local source and a service source behind one interface. providers must run first: it
 * fills m_localProviders and m_servicePreferred, which preferred and the routing read. After that,
 * each provider-based call goes to the source that owns that provider, as decided by isLocal.
 */
#include "api/mixed_source.h"
#include "core/log.h"

QCoro::Task<QList<Provider>> MixedSource::providers()
{
    auto local = m_local->providers();
    // The local source is asked outside the try block, so a local failure ends the whole step.
    m_localProviders = co_await std::move(local);
    QList<Provider> service;
    try {
        auto request = m_service->providers();
        service = co_await std::move(request);
    } catch (const SourceError &error) {
        // With no local providers, the service's error is rethrown, because nothing else would be
        // left to offer.
        if (m_localProviders.isEmpty())
            throw;
        qCWarning(lcPlayer).noquote() << "only local files are offered:" << error.text();
    }
    // This index counts within the service's own list. preferred returns it only when there are no
    // local providers, and then it also matches the combined list.
    m_servicePreferred = service.isEmpty() ? 0 : m_service->preferred(service);
    co_return m_localProviders + service;
}

qsizetype MixedSource::preferred(const QList<Provider> &providers) const
{
    if (!m_localProviders.isEmpty())
        return 0;
    // The index is clamped into the given list; for example, a stored 2 with a single provider
    // gives 0.
    return std::min(m_servicePreferred, providers.size() - 1);
}

QList<Episode> MixedSource::episodes(const Provider &provider) const
{
    return of(provider).episodes(provider);
}

QCoro::Task<EpisodeStreams> MixedSource::streams(Provider provider, Episode episode)
{
    // The sources are kept alive by this one, which the caller keeps alive.
    auto request = of(provider).streams(provider, episode);
    co_return co_await std::move(request);
}

QCoro::Task<QString> MixedSource::subtitleText(Subtitle subtitle)
{
    // Local files carry no subtitle files of their own: the player loads the ones beside them.
    auto request = m_service->subtitleText(subtitle);
    co_return co_await std::move(request);
}

std::optional<QString> MixedSource::localFile(const Stream &stream) const
{
    if (auto path = m_local->localFile(stream))
        return path;
    return m_service->localFile(stream);
}

QString MixedSource::episodeNote(const Episode &episode) const
{
    const QString note = m_local->episodeNote(episode);
    return note.isEmpty() ? m_service->episodeNote(episode) : note;
}

bool MixedSource::isLocal(const Provider &provider) const
{
    // A provider is matched by both id and name, so a service provider with the same pair as a
    // local one would be routed to the local source.
    return std::any_of(m_localProviders.begin(), m_localProviders.end(),
                       [&provider](const Provider &local) { return local.id == provider.id && local.name == provider.name; });
}
