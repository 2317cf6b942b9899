#include "catalogue/catalogue_client.h"
#include "catalogue/graphql_answer.h"
#include "core/app_config.h"
#include "core/log.h"
#include "net/bounded_request.h"
#include "net/request_gate.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace {
constexpr double kDefaultMaxAgeHours = 24;

qint64 maxAgeFromSettings()
{
    const double hours = AppConfig::number(QStringLiteral("catalogueCacheMaxAgeHours"), kDefaultMaxAgeHours);
    return qint64(std::max(0.0, hours) * 60 * 60 * 1000);
}
}

std::unique_ptr<CatalogueClient> CatalogueClient::create(const QString &storePath, CatalogueClock clock)
{
    if (!clock)
        clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    const qint64 maxAge = maxAgeFromSettings();
    return std::make_unique<CatalogueClient>(CacheStore::open(storePath, std::move(clock), maxAge), maxAge);
}

CatalogueClient::CatalogueClient(std::unique_ptr<CacheStore> store, qint64 maxAgeMs, QObject *parent)
    : GraphQLClient(parent)
    , m_store(std::move(store))
    , m_cache(*m_store, maxAgeMs)
    , m_network(new QNetworkAccessManager(this))
    , m_gate(new RequestGate(this))
{
}

CatalogueClient::~CatalogueClient() = default;

std::shared_ptr<const CatalogueClient::Prepared> CatalogueClient::prepared(const QString &document)
{
    if (auto it = m_documents.constFind(document); it != m_documents.constEnd())
        return *it;
    auto prepared = std::make_shared<Prepared>();
    GraphQL::ParseResult parsed = GraphQL::parse(document);
    if (!parsed.ok()) {
        prepared->fault = QStringLiteral("%1 at %2:%3").arg(parsed.error).arg(parsed.line).arg(parsed.column);
    } else if (!parsed.document.operation() || parsed.document.operation()->kind != GraphQL::Operation::Kind::Query) {
        prepared->fault = QStringLiteral("the document must hold exactly one query");
    } else {
        GraphQL::addTypename(parsed.document);
        prepared->document = std::move(parsed.document);
    }
    m_documents.insert(document, prepared);
    return prepared;
}

QCoro::Task<std::optional<QJsonObject>> CatalogueClient::query(QString document, QJsonObject variables)
{
    const std::shared_ptr<const Prepared> prepared = this->prepared(document);
    if (!prepared->fault.isEmpty()) {
        qCWarning(lcCatalogue).noquote() << "catalogue document refused:" << prepared->fault;
        co_return std::nullopt;
    }
    const GraphQL::Operation &operation = *prepared->document.operation();
    const QJsonObject inForce = GraphQL::variablesWithDefaults(operation, variables);
    if (auto cached = m_cache.read(operation, inForce, m_store->now()))
        co_return cached;
    const std::optional<QJsonObject> data = co_await send(GraphQL::print(prepared->document), variables);
    if (!data)
        co_return std::nullopt;
    const qint64 now = m_store->now();
    const auto records = m_cache.normalize(operation, inForce, *data, now);
    if (!records) {
        qCWarning(lcCatalogue) << "catalogue answer does not have the shape of its document";
        co_return std::nullopt;
    }
    m_store->write(*records);
    co_return m_cache.read(operation, inForce, now);
}

QCoro::Task<std::optional<QJsonObject>> CatalogueClient::send(QString printed, QJsonObject variables)
{
    const QString endpoint = AppConfig::text(QStringLiteral("anilistGraphqlUrl"));
    if (endpoint.isEmpty())
        co_return std::nullopt;  // the missing setting was logged
    QNetworkRequest request{QUrl(endpoint)};
    request.setRawHeader("Content-type", "application/json");
    request.setRawHeader("Accept", "*/*");
    const QJsonObject body{{QStringLiteral("operationName"), QJsonValue::Null},
                           {QStringLiteral("variables"), variables},
                           {QStringLiteral("query"), printed}};
    const HttpAnswer reply = co_await BoundedRequest::send(
        *m_network, request, "POST", QJsonDocument(body).toJson(QJsonDocument::Compact), *m_gate);
    if (!reply.answered()) {
        qCWarning(lcCatalogue).noquote() << "catalogue request failed:" << reply.failure;
        co_return std::nullopt;
    }
    if (reply.status < 200 || reply.status >= 300) {
        qCWarning(lcCatalogue).noquote() << "catalogue request failed with status" << reply.status;
        co_return std::nullopt;
    }
    GraphQLAnswer answer = decodeGraphQLAnswer(reply.body);
    if (!answer.data)
        qCWarning(lcCatalogue).noquote() << "catalogue request gave no data:" << answer.fault;
    co_return std::move(answer.data);
}
