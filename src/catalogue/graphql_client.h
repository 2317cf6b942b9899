#pragma once
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <optional>

/// The catalogue's GraphQL client with its persistent normalised cache (cache first).
class GraphQLClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The process's catalogue client; set by the catalogue's start once its store is open.
    [[nodiscard]] static GraphQLClient *instance();
    static void setInstance(GraphQLClient *client);

    /// Answers the query's "data" object, or nothing when the request failed, the answer was
    /// no JSON or carried "errors". Never throws for a failed request.
    virtual QCoro::Task<std::optional<QJsonObject>> query(QString document, QJsonObject variables) = 0;
};
