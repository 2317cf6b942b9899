#pragma once
#include "graphql/graphql.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

/// One entry of a GraphQL answer's "errors".
struct GqlError {
    QString message;
    int status = 400;
    bool validation = true;  // a fault of the document: the answer then has no data at all
};

/// An answer value whose object members keep the order of the selection, as GraphQL asks.
struct GqlValue {
    QJsonValue scalar;  // used when it is neither an object nor a list
    bool isObject = false;
    bool isList = false;
    QList<std::pair<QString, GqlValue>> members;
    QList<GqlValue> items;

    /// A scalar (or null) answer value.
    static GqlValue of(const QJsonValue &value)
    {
        GqlValue out;
        out.scalar = value;
        return out;
    }
    /// The compact JSON text.
    [[nodiscard]] QByteArray toJson() const;
};

class GqlExecution;

/// Computes a field from its parent object, the field itself (a page looks at its lists) and
/// its resolved arguments. Answers full objects (each carrying "__typename"), lists of them,
/// or scalars; the executor projects the rest.
using GqlResolver = std::function<QJsonValue(const QJsonObject &parent, const GraphQL::Field &field,
                                             const QJsonObject &arguments, GqlExecution &)>;

/// A small executor over demo objects: objects are JSON objects that carry "__typename" and
/// hold their plain fields under their names; fields with arguments or that depend on the
/// clock are computed by resolvers registered as "Type.field".
class GqlExecutor
{
public:
    /// Registers the resolver of `type`.`field`.
    void resolve(const QString &type, const QString &field, GqlResolver resolver);
    /// Executes one operation against `root` ({"__typename": "Query"}).
    [[nodiscard]] GqlValue execute(const GraphQL::Operation &operation, const QJsonObject &root,
                                   const QJsonObject &variables, QList<GqlError> &errors) const;

private:
    friend class GqlExecution;
    QHash<QString, GqlResolver> m_resolvers;
};

/// The state of one execution; resolvers report faults through it.
class GqlExecution
{
public:
    GqlExecution(const GqlExecutor &executor, QJsonObject variables, QList<GqlError> &errors);
    /// Records an error; a validation error makes the whole answer's data null.
    void fail(const QString &message, int status = 400, bool validation = true);
    [[nodiscard]] GqlValue projectObject(const QJsonObject &object, const std::vector<GraphQL::Field> &selections);
    /// A field's arguments with the execution's variables resolved.
    [[nodiscard]] QJsonObject arguments(const GraphQL::Field &field) const;

private:
    GqlValue projectValue(const QJsonValue &value, const GraphQL::Field &field, const QString &parentType);
    QJsonValue fieldValue(const QJsonObject &object, const QString &type, const GraphQL::Field &field);

    const GqlExecutor &m_executor;
    QJsonObject m_variables;
    QList<GqlError> &m_errors;
};

/// The selections of a set merged by response key, in first-seen order: fields that share a
/// key have their sub-selections combined (as GraphQL's field merging does).
[[nodiscard]] std::vector<GraphQL::Field> mergeSelections(const std::vector<GraphQL::Field> &selections,
                                                          QString *conflict);
