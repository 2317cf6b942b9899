/*
 * Turns a raw answer body into either its "data" object or a fault text. The checks run in a fixed
 * order: JSON parse failure, then a body that is not an object, then a non-empty "errors" value,
 * then a "data" value that is not an object. The first check that applies decides the fault.
 */
#include "catalogue/graphql_answer.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
bool carriesErrors(const QJsonValue &errors)
{
    // An absent or null "errors", or an empty array, counts as none. Any value that is not an
    // array counts as carrying errors.
    if (errors.isUndefined() || errors.isNull())
        return false;
    return !errors.isArray() || !errors.toArray().isEmpty();
}
}

GraphQLAnswer decodeGraphQLAnswer(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("the answer is no JSON (%1)").arg(error.errorString()), {}};
    if (!document.isObject())
        return {std::nullopt, QStringLiteral("the answer is no JSON object"), {}};
    const QJsonObject answer = document.object();
    const QJsonValue errors = answer.value(QStringLiteral("errors"));
    if (carriesErrors(errors)) {
        QStringList messages;
        for (const QJsonValue &entry : errors.toArray())
            messages.append(entry.toObject().value(QStringLiteral("message")).toString());
        // The fault quotes only the first message. value(0) yields an empty string when "errors"
        // was not an array, because toArray() then gives no entries.
        return {std::nullopt, QStringLiteral("the answer carries errors: ") + messages.value(0), messages};
    }
    const QJsonValue data = answer.value(QStringLiteral("data"));
    if (!data.isObject())
        return {std::nullopt, QStringLiteral("the answer holds no data"), {}};
    return {data.toObject(), {}, {}};
}
