#pragma once
// The parse tree of an executable GraphQL document. Depends on QtCore only.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace GraphQL {

struct ObjectField;

/// A value literal as written in the document.
struct Value {
    enum class Kind { Variable, Int, Float, String, Boolean, Null, Enum, List, Object };
    Kind kind = Kind::Null;
    /// The variable or enum name, the number as written, or the decoded string.
    QString text;
    bool boolean = false;
    std::vector<Value> items;
    std::vector<ObjectField> fields;
};

struct ObjectField {
    QString name;
    Value value;
};

/// A type reference of a variable definition: `Name`, `[inner]` or `inner!`.
struct TypeRef {
    enum class Kind { Named, List, NonNull };
    Kind kind = Kind::Named;
    QString name;
    /// The wrapped type of a list or non-null type (exactly one element then).
    std::vector<TypeRef> ofType;
};

struct Argument {
    QString name;
    Value value;
};

/// A field selection; fragments and directives are refused by the parser.
struct Field {
    QString alias;
    QString name;
    std::vector<Argument> arguments;
    std::vector<Field> selections;

    /// The key of the field in an answer: the alias when given, else the name.
    [[nodiscard]] const QString &responseKey() const { return alias.isEmpty() ? name : alias; }
};

struct VariableDefinition {
    QString name;
    TypeRef type;
    std::optional<Value> defaultValue;
};

struct Operation {
    enum class Kind { Query, Mutation, Subscription };
    Kind kind = Kind::Query;
    QString name;
    std::vector<VariableDefinition> variables;
    std::vector<Field> selections;
};

struct Document {
    std::vector<Operation> operations;

    /// The operation named `name`; with an empty name, the only operation of the document.
    [[nodiscard]] const Operation *operation(const QString &name = {}) const;
};

/// Adds the field `__typename` to every selection set that does not select it yet.
void addTypename(Document &document);

/// The name of the root type of an operation kind ("Query", "Mutation", "Subscription").
[[nodiscard]] QString rootTypeName(Operation::Kind kind);

}
