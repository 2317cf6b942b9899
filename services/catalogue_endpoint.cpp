/*
 * Serves the GraphQL endpoint over the demo catalogue. answerGraphQL checks a request in order:
 * method, JSON body, query string, variables, syntax, operation choice, operation kind and
 * required variables. The first failure is answered 400 with one error and null data. A request
 * that passes runs through the executor, and any errors it collects are merged into one answer.
 * registerCatalogueEndpoint builds one executor with the catalogue and list schemas plus a rate
 * limit. Its /graphql handler sets the token's user as current on DemoAccounts for the length of
 * one request and resets it afterwards.
 */
#include "catalogue_endpoint.h"
#include "catalogue_schema.h"
#include "rate_limit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <memory>

namespace {
QJsonObject errorObject(const GqlError &error, int line = 0, int column = 0)
{
    QJsonObject out{{QStringLiteral("message"), error.message}, {QStringLiteral("status"), error.status}};
    // A location is added only for a positive line, so errors without a source position carry
    // none.
    if (line > 0)
        out.insert(QStringLiteral("locations"), QJsonArray{QJsonObject{{QStringLiteral("line"), line}, {QStringLiteral("column"), column}}});
    return out;
}

ServiceResponse errorAnswer(const QString &message, int line = 0, int column = 0)
{
    // Errors built here are marked as validation faults with status 400.
    const QJsonObject body{{QStringLiteral("errors"), QJsonArray{errorObject({message, 400, true}, line, column)}},
                           {QStringLiteral("data"), QJsonValue::Null}};
    return ServiceResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact), 400);
}

/// The fault of a variable declared required (`Type!`) that was not given, if any.
QString missingRequiredVariable(const GraphQL::Operation &operation, const QJsonObject &variables)
{
    // Returns the message for the first definition in declaration order that is non-null, has no
    // default and whose value reads as null; an empty string means none.
    for (const GraphQL::VariableDefinition &definition : operation.variables) {
        if (definition.type.kind == GraphQL::TypeRef::Kind::NonNull && !definition.defaultValue
            && variables.value(definition.name).isNull()) {
            return QStringLiteral("Variable \"$%1\" of required type \"%2\" was not provided.")
                .arg(definition.name, GraphQL::print(definition.type));
        }
    }
    return {};
}

// Absent or null gives an empty object, and an object is used as it is. A string is parsed and
// accepted only when it holds an object: "{\"id\":1}" gives {id: 1}, while "[1]" or a number gives
// nullopt, which the caller answers as invalid variables.
std::optional<QJsonObject> variablesOf(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QJsonObject();
    if (value.isObject())
        return value.toObject();
    if (value.isString()) {  // some clients send the variables as a JSON text
        const QJsonDocument document = QJsonDocument::fromJson(value.toString().toUtf8());
        if (document.isObject())
            return document.object();
    }
    return std::nullopt;
}
}

ServiceResponse answerGraphQL(const GqlExecutor &executor, const ServiceRequest &request)
{
    if (request.method != "POST")
        return errorAnswer(QStringLiteral("This endpoint answers POST requests only."));
    const QJsonDocument body = QJsonDocument::fromJson(request.body);
    if (!body.isObject())
        return errorAnswer(QStringLiteral("The request body is no JSON object."));
    const QJsonValue query = body.object().value(QStringLiteral("query"));
    if (!query.isString())
        return errorAnswer(QStringLiteral("Must provide query string."));
    const auto variables = variablesOf(body.object().value(QStringLiteral("variables")));
    if (!variables)
        return errorAnswer(QStringLiteral("Variables are invalid JSON."));
    const GraphQL::ParseResult parsed = GraphQL::parse(query.toString());
    if (!parsed.ok())
        return errorAnswer(QStringLiteral("Syntax Error: ") + parsed.error, parsed.line, parsed.column);
    const QString operationName = body.object().value(QStringLiteral("operationName")).toString();
    // A null operation is reported as ambiguous when no name was sent, and as unknown when one
    // was.
    const GraphQL::Operation *operation = parsed.document.operation(operationName);
    if (!operation) {
        return errorAnswer(operationName.isEmpty()
                               ? QStringLiteral("Must provide operation name if query contains multiple operations.")
                               : QStringLiteral("Unknown operation named \"%1\".").arg(operationName));
    }
    if (operation->kind == GraphQL::Operation::Kind::Subscription)
        return errorAnswer(QStringLiteral("This demo service answers queries and mutations only."));
    if (const QString missing = missingRequiredVariable(*operation, *variables); !missing.isEmpty())
        return errorAnswer(missing);

    QList<GqlError> errors;
    // The root object carries only the __typename of the operation's root type.
    const QJsonObject root{{QStringLiteral("__typename"), GraphQL::rootTypeName(operation->kind)}};
    const GqlValue data = executor.execute(*operation, root, *variables, errors);
    // Without errors the data is wrapped by hand, using GqlValue's own serialisation.
    if (errors.isEmpty())
        return ServiceResponse::json("{\"data\":" + data.toJson() + '}');
    QJsonArray list;
    // Set when any collected error is a validation fault.
    bool validation = false;
    for (const GqlError &error : std::as_const(errors)) {
        list.append(errorObject(error));
        validation = validation || error.validation;
    }
    // The status is 400 when any error is a validation fault, otherwise that of the first error. A
    // Media lookup that finds nothing therefore answers 404 with the rest of the data kept.
    const QByteArray errorText = QJsonDocument(list).toJson(QJsonDocument::Compact);
    // A faulty document gets no data at all; a missing record keeps the rest of the answer.
    return ServiceResponse::json("{\"errors\":" + errorText + ",\"data\":" + (validation ? "null" : data.toJson()) + '}',
                                 validation ? 400 : errors.first().status);
}

namespace {
// The user of a request's bearer token: 0 without one, nothing for a token never handed out.
std::optional<int> userOf(const DemoAccounts &accounts, const ServiceRequest &request)
{
    // No header means anonymous, user 0. A header not starting with "Bearer " gives nullopt.
    // Otherwise the text after the 7-character prefix goes to userForToken: "Bearer abc" looks up
    // "abc".
    const QByteArray authorization = request.header("Authorization");
    if (authorization.isEmpty())
        return 0;
    if (!authorization.startsWith("Bearer "))
        return std::nullopt;
    return accounts.userForToken(QString::fromUtf8(authorization.mid(7)));
}
}

void registerCatalogueEndpoint(ServiceHost &host, const CatalogueObjects &objects, DemoAccounts &accounts)
{
    // Shared with the handler below, which keeps the executor alive after this function returns.
    const auto executor = std::make_shared<GqlExecutor>();
    // One instant per request: an airing entry met twice in an answer tells one time until airing.
    const ServiceHost *clock = &host;
    registerCatalogueSchema(*executor, objects, [clock] { return clock->now(); });
    registerListSchema(*executor, accounts, objects);
    const auto limit = std::make_shared<RateLimit>();
    registerRateLimitControl(host, *limit);
    DemoAccounts *users = &accounts;
    host.handle(QStringLiteral("/graphql"), [executor, limit, users](const ServiceRequest &request) {
        // A request turned away by the limit is answered with the limit's own response, which
        // skips the current-user handling and decorate().
        if (auto busy = limit->admit())
            return *busy;
        const std::optional<int> user = userOf(*users, request);
        // The comma operator sets the current user before the query runs, so list resolvers see
        // that user during execution.
        ServiceResponse response = user ? (users->setCurrentUser(*user), answerGraphQL(*executor, request))
                                        : errorAnswer(QStringLiteral("Invalid token"));
        // Reset after every request, including the Invalid token case, so the next request does
        // not inherit this user.
        users->setCurrentUser(0);
        limit->decorate(response);
        return response;
    });
}
