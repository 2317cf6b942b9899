/*
 * Converts parsed argument values into JSON, with the variables of a request applied.
 * variablesWithDefaults first builds the variable object from the given values and the operation's
 * defaults. resolveArguments then turns each argument of a field into JSON through toJson, which
 * recurses through lists and objects. collectVariables walks the same value tree to list the
 * variable names that the parser's validate checks.
 */
#include "graphql/values.h"

#include <QJsonArray>

namespace GraphQL {

QJsonValue toJson(const Value &value, const QJsonObject &variables)
{
    switch (value.kind) {
    case Value::Kind::Variable:
        // A variable missing from the object becomes JSON null rather than undefined.
        return variables.value(value.text).isUndefined() ? QJsonValue(QJsonValue::Null) : variables.value(value.text);
    case Value::Kind::Int: {
        bool ok = false;
        const qint64 number = value.text.toLongLong(&ok);
        // A literal too large for qint64, such as a 20-digit integer, fails toLongLong and becomes
        // a double, losing precision instead of failing.
        return ok ? QJsonValue(number) : QJsonValue(value.text.toDouble());
    }
    case Value::Kind::Float:
        return value.text.toDouble();
    case Value::Kind::String:
    case Value::Kind::Enum:
        return value.text;
    case Value::Kind::Boolean:
        return value.boolean;
    case Value::Kind::Null:
        return QJsonValue::Null;
    case Value::Kind::List: {
        QJsonArray items;
        for (const Value &item : value.items)
            items.append(toJson(item, variables));
        return items;
    }
    case Value::Kind::Object: {
        QJsonObject fields;
        for (const ObjectField &field : value.fields)
            fields.insert(field.name, toJson(field.value, variables));
        return fields;
    }
    }
    return QJsonValue::Null;
}

QJsonObject variablesWithDefaults(const Operation &operation, const QJsonObject &given)
{
    QJsonObject variables = given;
    for (const VariableDefinition &definition : operation.variables) {
        // A given value wins even when it is null; defaults are constants, so they convert without
        // any variables.
        if (definition.defaultValue && !given.contains(definition.name))
            variables.insert(definition.name, toJson(*definition.defaultValue, {}));
    }
    return variables;
}

QJsonObject resolveArguments(const Field &field, const QJsonObject &variables)
{
    QJsonObject arguments;
    for (const Argument &argument : field.arguments) {
        // A variable that is present but null is still passed on as a null argument.
        if (argument.value.kind == Value::Kind::Variable && !variables.contains(argument.value.text))
            continue;
        arguments.insert(argument.name, toJson(argument.value, variables));
    }
    return arguments;
}

void collectVariables(const Value &value, QStringList &names)
{
    if (value.kind == Value::Kind::Variable)
        names.append(value.text);
    for (const Value &item : value.items)
        collectVariables(item, names);
    for (const ObjectField &field : value.fields)
        collectVariables(field.value, names);
}

}
