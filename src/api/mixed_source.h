#pragma once
#include "api/episode_source.h"

/// The local files of an anime beside its episode service: the local providers come first and
/// are preferred; the service's follow, and a service that fails leaves the local ones offered.
class MixedSource : public EpisodeSource
{
public:
    MixedSource(std::shared_ptr<EpisodeSource> local, std::shared_ptr<EpisodeSource> service)
        : m_local(std::move(local))
        , m_service(std::move(service))
    {
    }

    QCoro::Task<QList<Provider>> providers() override;
    [[nodiscard]] qsizetype preferred(const QList<Provider> &providers) const override;
    [[nodiscard]] QList<Episode> episodes(const Provider &provider) const override;
    QCoro::Task<EpisodeStreams> streams(Provider provider, Episode episode) override;
    QCoro::Task<QString> subtitleText(Subtitle subtitle) override;
    [[nodiscard]] std::optional<QString> localFile(const Stream &stream) const override;
    [[nodiscard]] QString episodeNote(const Episode &episode) const override;

private:
    [[nodiscard]] bool isLocal(const Provider &provider) const;
    [[nodiscard]] EpisodeSource &of(const Provider &provider) const { return isLocal(provider) ? *m_local : *m_service; }

    std::shared_ptr<EpisodeSource> m_local;
    std::shared_ptr<EpisodeSource> m_service;
    QList<Provider> m_localProviders;
    qsizetype m_servicePreferred = 0;
};
