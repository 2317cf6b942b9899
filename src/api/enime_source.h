#pragma once
#include "api/service_source.h"

#include <QJsonValue>

/// Episodes from the Enime REST API: the view of episode 1 names the providers and lists the
/// episodes; a provider's rank picks its source in the view of every other episode, and the
/// stream-link service gives the address to play.
class EnimeSource : public ServiceSource
{
public:
    explicit EnimeSource(QString slug)
        : m_slug(std::move(slug))
    {
    }
    QCoro::Task<QList<Provider>> providers() override;
    QCoro::Task<EpisodeStreams> streams(Provider provider, Episode episode) override;
    [[nodiscard]] QString unavailableNote() const override;

    /// The provider name of a source address: "zoro" when it contains "zoro", else "gogoanime".
    [[nodiscard]] static QString providerName(const QString &url);
    /// A "priority" as a rank counting from 1; 0 when it is no whole positive number.
    [[nodiscard]] static int rankOf(const QJsonValue &priority);
    /// The index of the source of `rank` among `count`; 0 when that rank is not there.
    [[nodiscard]] static qsizetype indexForRank(int rank, qsizetype count);

private:
    /// The view of episode `number`: the one kept from the providers' request for episode 1.
    QCoro::Task<QJsonValue> view(int number);

    QString m_slug;
    // The view of episode 1 is asked for once: it names the providers and holds that episode's sources.
    QJsonValue m_firstView;
};
