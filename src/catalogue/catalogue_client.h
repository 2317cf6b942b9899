#pragma once
#include "catalogue/cache_store.h"
#include "catalogue/graphql_client.h"
#include "catalogue/graphql_document.h"
#include "catalogue/normalized_cache.h"

#include <QHash>
#include <memory>

class QNetworkAccessManager;
class RequestGate;

/// The catalogue client: cache first over the persistent normalised cache; on a miss it POSTs
/// the document (with `__typename` in every selection set) to the endpoint of the setting
/// "anilistGraphqlUrl", writes the answer and reads the query back from the cache.
class CatalogueClient : public GraphQLClient
{
    Q_OBJECT

public:
    /// A client over the store at `storePath`; the maximum age comes from the setting
    /// "catalogueCacheMaxAgeHours" (24 when not set).
    static std::unique_ptr<CatalogueClient> create(const QString &storePath, CatalogueClock clock = {});
    CatalogueClient(std::unique_ptr<CacheStore> store, qint64 maxAgeMs, QObject *parent = nullptr);
    ~CatalogueClient() override;

    QCoro::Task<std::optional<QJsonObject>> query(QString document, QJsonObject variables) override;

    [[nodiscard]] CacheStore &store() const { return *m_store; }
    /// Where catalogue requests wait before a retry (and, with pacing, before sending).
    [[nodiscard]] RequestGate *gate() const { return m_gate; }

private:
    struct Prepared {
        GraphQL::Document document;
        QString fault;
    };

    std::shared_ptr<const Prepared> prepared(const QString &document);
    QCoro::Task<std::optional<QJsonObject>> send(QString printed, QJsonObject variables);

    std::unique_ptr<CacheStore> m_store;
    NormalizedCache m_cache;
    QNetworkAccessManager *m_network;
    RequestGate *m_gate;
    QHash<QString, std::shared_ptr<const Prepared>> m_documents;
};
