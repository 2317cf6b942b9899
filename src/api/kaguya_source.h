#pragma once
#include "api/service_source.h"

/// Episodes from the Kaguya service: the database's source rows of the anime (rows without
/// episodes are not offered, "gogo" is preferred) and the server's streams of an episode.
class KaguyaSource : public ServiceSource
{
public:
    explicit KaguyaSource(QString mediaId)
        : m_mediaId(std::move(mediaId))
    {
    }
    QCoro::Task<QList<Provider>> providers() override;
    [[nodiscard]] qsizetype preferred(const QList<Provider> &providers) const override;
    QCoro::Task<EpisodeStreams> streams(Provider provider, Episode episode) override;
    [[nodiscard]] QString unavailableNote() const override;

private:
    QString m_mediaId;
};
