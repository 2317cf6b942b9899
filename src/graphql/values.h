#pragma once
// Argument values of a document as JSON, with the variables of a request in force.
#include "graphql/document.h"

namespace GraphQL {

/// The JSON form of a literal; variables are taken from `variables` (null when absent there).
[[nodiscard]] QJsonValue toJson(const Value &value, const QJsonObject &variables);
/// The variables in force: the given ones, with the operation's defaults for those not given.
[[nodiscard]] QJsonObject variablesWithDefaults(const Operation &operation, const QJsonObject &given);
/// A field's arguments with variables resolved; an argument bound to a variable that is
/// absent from `variables` is left out, as if it had not been written.
[[nodiscard]] QJsonObject resolveArguments(const Field &field, const QJsonObject &variables);
/// The names of the variables that a value refers to, in order of appearance.
void collectVariables(const Value &value, QStringList &names);

}
