/*
 * Answers GraphQL documents for the catalogue from a normalized cache kept in a CacheStore, or
 * from the network. execute gets a parsed document from prepared, reads the cache for cache-first
 * queries, and otherwise sends through send (request gate, bounded request, decoding) and keeps
 * the answer through store, which normalizes and writes it. query is the read-only entry: it
 * refuses anything but a query and always reads the cache first.
 */
#include "catalogue/catalogue_client.h"
#include "catalogue/graphql_answer.h"
#include "core/app_config.h"
#include "core/log.h"
#include "net/bounded_request.h"
#include "net/rate_limit_gate.h"
#include "net/token_policy.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
constexpr double kDefaultMaxAgeHours = 24;
// Larger answers are parsed on a pool thread: a chunk of 500 list entries is about 10 ms of JSON.
constexpr qsizetype kParseAsideBytes = 64 * 1024;

qint64 maxAgeFromSettings()
{
    const double hours = AppConfig::number(QStringLiteral("catalogueCacheMaxAgeHours"), kDefaultMaxAgeHours);
    // Negative hours count as 0; the default of 24 gives 86400000 ms and 1.5 gives 5400000.
    return qint64(std::max(0.0, hours) * 60 * 60 * 1000);
}
}

std::unique_ptr<CatalogueClient> CatalogueClient::create(const QString &storePath, CatalogueClock clock)
{
    if (!clock)
        clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    const qint64 maxAge = maxAgeFromSettings();
    // The same maximum age drives both the store's cleanup at opening and the normalized cache.
    return std::make_unique<CatalogueClient>(CacheStore::open(storePath, std::move(clock), maxAge), maxAge);
}

CatalogueClient::CatalogueClient(std::unique_ptr<CacheStore> store, qint64 maxAgeMs, QObject *parent)
    : GraphQLClient(parent)
    , m_store(std::move(store))
    , m_cache(*m_store, maxAgeMs)
    , m_network(new QNetworkAccessManager(this))
    , m_gate(new RateLimitGate(this))
{
}

CatalogueClient::~CatalogueClient()
{
    // Requests still out end now, as failures, while the cache they may fall back on is alive:
    // a request waiting for a reply that is deleted unanswered would never resume.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
}

std::shared_ptr<const CatalogueClient::Prepared> CatalogueClient::prepared(const QString &document)
{
    // The result is kept by document text, faulty ones included, so each distinct text is parsed
    // only once.
    if (auto it = m_documents.constFind(document); it != m_documents.constEnd())
        return *it;
    auto prepared = std::make_shared<Prepared>();
    GraphQL::ParseResult parsed = GraphQL::parse(document);
    if (!parsed.ok()) {
        prepared->fault = QStringLiteral("%1 at %2:%3").arg(parsed.error).arg(parsed.line).arg(parsed.column);
    } else if (!parsed.document.operation() || parsed.document.operation()->kind == GraphQL::Operation::Kind::Subscription) {
        prepared->fault = QStringLiteral("the document must hold exactly one query or mutation");
    } else {
        // The parsed document is changed here, and its printed form is what send transmits.
        GraphQL::addTypename(parsed.document);
        prepared->document = std::move(parsed.document);
    }
    m_documents.insert(document, prepared);
    return prepared;
}

QCoro::Task<std::optional<QJsonObject>> CatalogueClient::query(QString document, QJsonObject variables)
{
    // The screens' path reads; changes go through execute().
    const std::shared_ptr<const Prepared> prepared = this->prepared(document);
    // A faulty document goes on to execute, which logs it and gives no data.
    if (prepared->fault.isEmpty() && prepared->document.operation()->kind != GraphQL::Operation::Kind::Query) {
        qCWarning(lcCatalogue).noquote() << "catalogue document refused: the document must hold exactly one query";
        co_return std::nullopt;
    }
    co_return (co_await execute(std::move(document), std::move(variables), FetchPolicy::CacheFirst)).data;
}

QCoro::Task<GraphQLResult> CatalogueClient::execute(QString document, QJsonObject variables, FetchPolicy policy, QByteArray token)
{
    const std::shared_ptr<const Prepared> prepared = this->prepared(document);
    if (!prepared->fault.isEmpty()) {
        qCWarning(lcCatalogue).noquote() << "catalogue document refused:" << prepared->fault;
        co_return GraphQLResult{};
    }
    const GraphQL::Operation &operation = *prepared->document.operation();
    const bool mutation = operation.kind == GraphQL::Operation::Kind::Mutation;
    // The variables with their defaults are used for the cache, while the variables as given are
    // sent.
    const QJsonObject inForce = GraphQL::variablesWithDefaults(operation, variables);
    if (policy == FetchPolicy::CacheFirst && !mutation) {
        if (auto cached = m_cache.read(operation, inForce, m_store->now()))
            co_return GraphQLResult{std::move(cached), 0, {}, true};
    }
    // The coroutine may resume after the client is gone; the QPointer tells whether this may still
    // be touched.
    QPointer<CatalogueClient> self(this);
    GraphQLResult result = co_await send(GraphQL::print(prepared->document), variables, token);
    if (!self)
        co_return GraphQLResult{};  // the client went while the request waited to be sent
    if (result.data) {
        // store gives nullopt for an answer whose shape does not fit the document, so a query then
        // has no data.
        result.data = store(operation, inForce, *result.data);
        if (mutation && !result.data)
            result.data = QJsonObject();  // done by the service even when its answer has an odd shape
    } else if (policy == FetchPolicy::NetworkFirst && result.status == 0) {
        // Unreachable: what was stored is better than nothing.
        if (auto cached = m_cache.read(operation, inForce, m_store->now()))
            result = GraphQLResult{std::move(cached), 0, {}, true};
    }
    co_return result;
}

std::optional<QJsonObject> CatalogueClient::store(const GraphQL::Operation &operation, const QJsonObject &variables,
                                                  const QJsonObject &data)
{
    const qint64 now = m_store->now();
    auto records = m_cache.normalize(operation, variables, data, now);
    if (!records) {
        qCWarning(lcCatalogue) << "catalogue answer does not have the shape of its document";
        return std::nullopt;
    }
    // A mutation's root fields are no answers to keep; the objects it returns are.
    if (operation.kind == GraphQL::Operation::Kind::Mutation)
        records->removeIf([](const auto &item) { return NormalizedCache::isRootKey(item.key()); });
    m_store->write(*records);
    // The answer has the shape of the document (normalizing checked it): it stands as it came.
    return data;
}

QCoro::Task<GraphQLResult> CatalogueClient::send(QString printed, QJsonObject variables, QByteArray token)
{
    const QString endpoint = AppConfig::text(QStringLiteral("anilistGraphqlUrl"));
    // An empty endpoint gives an empty result without any request.
    if (endpoint.isEmpty())
        co_return GraphQLResult{};  // the missing setting was logged
    // The token is put on the request only when mayCarryToken accepts the endpoint.
    if (!token.isEmpty() && !mayCarryToken(QUrl(endpoint))) {
        qCWarning(lcCatalogue) << "the AniList token goes over https only; not sent";
        co_return GraphQLResult{};
    }
    QNetworkRequest request{QUrl(endpoint)};
    request.setRawHeader("Content-type", "application/json");
    request.setRawHeader("Accept", "*/*");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    const QJsonObject body{{QStringLiteral("operationName"), QJsonValue::Null},
                           {QStringLiteral("variables"), variables},
                           {QStringLiteral("query"), printed}};
    const HttpAnswer reply = co_await BoundedRequest::send(
        *m_network, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), *m_gate);
    if (!reply.answered()) {
        qCWarning(lcCatalogue).noquote() << "catalogue request failed:" << reply.failure;
        co_return GraphQLResult{};
    }
    GraphQLAnswer answer;
    // Bodies under 65536 bytes are decoded inline; larger ones on a pool thread while the
    // coroutine waits.
    if (reply.body.size() < kParseAsideBytes)
        answer = decodeGraphQLAnswer(reply.body);
    else
        answer = co_await QtConcurrent::run(decodeGraphQLAnswer, reply.body);
    GraphQLResult result{std::nullopt, reply.status, answer.messages, false};
    // Outside 2xx the result keeps the status and messages but carries no data.
    if (reply.status < 200 || reply.status >= 300) {
        qCWarning(lcCatalogue).noquote() << "catalogue request failed with status" << reply.status;
        co_return result;
    }
    if (!answer.data)
        qCWarning(lcCatalogue).noquote() << "catalogue request gave no data:" << answer.fault;
    result.data = std::move(answer.data);
    co_return result;
}
