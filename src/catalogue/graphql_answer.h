#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

/// A decoded catalogue answer: its "data" object, or why there is none.
struct GraphQLAnswer {
    std::optional<QJsonObject> data;
    QString fault;
    /// The messages of its "errors", in order.
    QStringList messages;
};

/// Decodes an answer body (UTF-8 JSON). An answer that carries "errors" has no data, even when it
/// also carries partial data; so has one that is no JSON object or whose "data" is no object.
[[nodiscard]] GraphQLAnswer decodeGraphQLAnswer(const QByteArray &body);
