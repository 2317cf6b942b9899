#pragma once
#include "catalogue/cache_store.h"
#include "catalogue/graphql_client.h"
#include "graphql/graphql.h"
#include "catalogue/normalized_cache.h"

#include <QHash>
#include <memory>

class QNetworkAccessManager;
class RequestGate;

/// Where an answer may come from.
enum class FetchPolicy { CacheFirst, NetworkFirst, NetworkOnly };

/// How one request ended, for callers that tell failures apart (the account).
struct GraphQLResult {
    std::optional<QJsonObject> data;
    /// The HTTP status; 0 without an answer (network failure, refused before sending).
    int status = 0;
    /// The messages of the answer's "errors".
    QStringList errors;
    /// Whether the data was read from the cache without asking the service.
    bool fromCache = false;
};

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
    /// Runs a query or mutation under `policy`; a non-empty `token` is sent as a bearer token,
    /// and only to an https endpoint (or plain http on a loopback address). Mutations always
    /// go to the service; their objects are written into the cache.
    QCoro::Task<GraphQLResult> execute(QString document, QJsonObject variables, FetchPolicy policy, QByteArray token = {});
    /// Sends through `gate` instead of the client's own (one gate per service).
    void shareGate(RequestGate *gate) { m_gate = gate; }

    [[nodiscard]] CacheStore &store() const { return *m_store; }
    /// Where catalogue requests wait before a retry (and, with pacing, before sending).
    [[nodiscard]] RequestGate *gate() const { return m_gate; }

private:
    struct Prepared {
        GraphQL::Document document;
        QString fault;
    };

    std::shared_ptr<const Prepared> prepared(const QString &document);
    QCoro::Task<GraphQLResult> send(QString printed, QJsonObject variables, QByteArray token);
    std::optional<QJsonObject> store(const GraphQL::Operation &operation, const QJsonObject &variables, const QJsonObject &data);

    std::unique_ptr<CacheStore> m_store;
    NormalizedCache m_cache;
    QNetworkAccessManager *m_network;
    RequestGate *m_gate;
    QHash<QString, std::shared_ptr<const Prepared>> m_documents;
};
