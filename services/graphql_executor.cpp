/*
 * Executes a parsed GraphQL operation over JSON objects that name their type in "__typename".
 * execute() builds a GqlExecution with the variables' defaults applied, then projectObject()
 * merges the selections by response key and fetches each field through a registered "Type.field"
 * resolver or the object's own member, while projectValue() recurses into lists and nested
 * objects. Errors go into the caller's list, one per distinct message, and the result is a
 * GqlValue tree whose toJson() keeps the selection's member order.
 */
#include "graphql_executor.h"

#include <QJsonArray>
#include <QJsonDocument>

// Keys and scalars are escaped by serializing a one-element array and cutting its brackets, since
// QJsonDocument holds only arrays or objects: the scalar "a" becomes ["a"], then "a". Objects are
// written member by member because a QJsonObject would sort its keys.
QByteArray GqlValue::toJson() const
{
    if (isList) {
        QByteArray out = "[";
        for (qsizetype i = 0; i < items.size(); ++i)
            out += (i ? "," : "") + items.at(i).toJson();
        return out + ']';
    }
    if (isObject) {
        QByteArray out = "{";
        for (qsizetype i = 0; i < members.size(); ++i) {
            const QByteArray key = QJsonDocument(QJsonArray{members.at(i).first}).toJson(QJsonDocument::Compact);
            out += (i ? "," : "") + key.mid(1, key.size() - 2) + ':' + members.at(i).second.toJson();
        }
        return out + '}';
    }
    const QByteArray text = QJsonDocument(QJsonArray{scalar}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// A later field with the same response key but a different name records a conflict message,
// replacing any earlier one; its sub-selections are still appended to the first field, whose name
// and arguments are kept. A null conflict pointer skips reporting.
std::vector<GraphQL::Field> mergeSelections(const std::vector<GraphQL::Field> &selections, QString *conflict)
{
    std::vector<GraphQL::Field> merged;
    for (const GraphQL::Field &field : selections) {
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const GraphQL::Field &f) { return f.responseKey() == field.responseKey(); });
        if (same == merged.end()) {
            merged.push_back(field);
            continue;
        }
        if (same->name != field.name && conflict) {
            *conflict = QStringLiteral("Fields \"%1\" conflict because \"%2\" and \"%3\" are different fields.")
                            .arg(field.responseKey(), same->name, field.name);
        }
        same->selections.insert(same->selections.end(), field.selections.begin(), field.selections.end());
    }
    return merged;
}

void GqlExecutor::resolve(const QString &type, const QString &field, GqlResolver resolver)
{
    // A second registration for the same "Type.field" replaces the first.
    m_resolvers.insert(type + QLatin1Char('.') + field, std::move(resolver));
}

GqlValue GqlExecutor::execute(const GraphQL::Operation &operation, const QJsonObject &root,
                              const QJsonObject &variables, QList<GqlError> &errors) const
{
    // Variables get their declared defaults before any field is resolved; errors go straight into
    // the caller's list.
    GqlExecution execution(*this, GraphQL::variablesWithDefaults(operation, variables), errors);
    return execution.projectObject(root, operation.selections);
}

GqlExecution::GqlExecution(const GqlExecutor &executor, QJsonObject variables, QList<GqlError> &errors)
    : m_executor(executor), m_variables(std::move(variables)), m_errors(errors)
{
}

QJsonObject GqlExecution::arguments(const GraphQL::Field &field) const
{
    return GraphQL::resolveArguments(field, m_variables);
}

void GqlExecution::fail(const QString &message, int status, bool validation)
{
    // Repeats are recognized by message alone, so a repeat's status and validation flag are
    // dropped.
    for (const GqlError &error : std::as_const(m_errors)) {
        if (error.message == message)
            return;  // the same fault in every element of a list is told once
    }
    m_errors.append({message, status, validation});
}

GqlValue GqlExecution::projectObject(const QJsonObject &object, const std::vector<GraphQL::Field> &selections)
{
    const QString type = object.value(QStringLiteral("__typename")).toString();
    QString conflict;
    const std::vector<GraphQL::Field> merged = mergeSelections(selections, &conflict);
    // A conflict is reported but execution continues with the merged fields.
    if (!conflict.isEmpty())
        fail(conflict);
    GqlValue out;
    out.isObject = true;
    for (const GraphQL::Field &field : merged) {
        // __typename is answered from the object itself, never from a resolver or a member lookup.
        if (field.name == QLatin1String("__typename")) {
            out.members.append({field.responseKey(), GqlValue::of(type)});
            continue;
        }
        const QJsonValue value = fieldValue(object, type, field);
        // A field fieldValue() refused was already reported and is left out of the object rather
        // than set to null.
        if (value.isUndefined())
            continue;
        out.members.append({field.responseKey(), projectValue(value, field, type)});
    }
    return out;
}

QJsonValue GqlExecution::fieldValue(const QJsonObject &object, const QString &type, const GraphQL::Field &field)
{
    // A registered resolver takes precedence over a member of the same name.
    const auto resolver = m_executor.m_resolvers.constFind(type + QLatin1Char('.') + field.name);
    if (resolver != m_executor.m_resolvers.cend())
        return (*resolver)(object, field, arguments(field), *this);
    // Members whose name starts with "_" are the resolvers' own bookkeeping.
    if (field.name.startsWith(QLatin1Char('_')) || !object.contains(field.name)) {
        // A present "_" member is refused just as a missing one is, with the same message.
        fail(QStringLiteral("Cannot query field \"%1\" on type \"%2\".").arg(field.name, type));
        return QJsonValue(QJsonValue::Undefined);
    }
    return object.value(field.name);
}

GqlValue GqlExecution::projectValue(const QJsonValue &value, const GraphQL::Field &field, const QString &parentType)
{
    // Each list item is projected with the same field and selections, so nested lists keep their
    // shape and an error repeated across items is recorded once.
    if (value.isArray()) {
        GqlValue list;
        list.isList = true;
        for (const QJsonValue &item : value.toArray())
            list.items.append(projectValue(item, field, parentType));
        return list;
    }
    if (value.isObject()) {
        // An object reached without a selection set is an error and answers null.
        if (field.selections.empty()) {
            fail(QStringLiteral("Field \"%1\" of type \"%2\" must have a selection of subfields.")
                     .arg(field.name, value.toObject().value(QStringLiteral("__typename")).toString()));
            return GqlValue::of(QJsonValue::Null);
        }
        return projectObject(value.toObject(), field.selections);
    }
    // A scalar under a selection set is reported but still returned as is; a null passes without
    // error.
    if (!field.selections.empty() && !value.isNull()) {
        fail(QStringLiteral("Field \"%1\" of type \"%2\" must not have a selection since it has no subfields.")
                 .arg(field.name, parentType));
    }
    return GqlValue::of(value);
}
