/*
 * Prints parsed documents back as GraphQL text. print(Document) prints each operation through
 * printOperation and separates operations with a blank line. printOperation writes the keyword
 * head and hands the selection set to printSelections, which alternates with printField to emit
 * one field per line at two spaces per nesting level. The public print overloads for values and
 * types are also used for arguments, defaults and variable types, and string values are escaped by
 * quoted.
 */
#include "graphql/printer.h"

namespace GraphQL {

namespace {

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\b': out += QStringLiteral("\\b"); break;
        case u'\f': out += QStringLiteral("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// Declared ahead because printField and printSelections call each other for nested fields.
void printSelections(const std::vector<Field> &selections, int indent, QString &out);

void printField(const Field &field, int indent, QString &out)
{
    // Each level is two spaces, so a field at indent 2 starts with four spaces.
    out += QString(indent * 2, u' ');
    if (!field.alias.isEmpty())
        out += field.alias + QStringLiteral(": ");
    out += field.name;
    if (!field.arguments.empty()) {
        QStringList arguments;
        for (const Argument &argument : field.arguments)
            arguments.append(argument.name + QStringLiteral(": ") + print(argument.value));
        out += u'(' + arguments.join(QStringLiteral(", ")) + u')';
    }
    if (!field.selections.empty()) {
        out += u' ';
        // The nested set opens on the field's own line and gets the field's indent, so its fields
        // land one level deeper and its closing brace lines up with the field.
        printSelections(field.selections, indent, out);
    }
}

void printSelections(const std::vector<Field> &selections, int indent, QString &out)
{
    // For "{ a { b } }" at indent 0 this produces "{\n  a {\n    b\n  }\n}".
    out += QStringLiteral("{\n");
    for (const Field &field : selections) {
        printField(field, indent + 1, out);
        out += u'\n';
    }
    out += QString(indent * 2, u' ') + u'}';
}

QString printOperation(const Operation &operation)
{
    QString out;
    // An anonymous query without variables prints as a bare selection set, as the parser's
    // shorthand reads it.
    const bool shorthand = operation.kind == Operation::Kind::Query && operation.name.isEmpty() && operation.variables.empty();
    if (!shorthand) {
        static const char *const keywords[] = {"query", "mutation", "subscription"};
        // The array is indexed by the kind's integer value, so its order must follow
        // Operation::Kind.
        out += QLatin1String(keywords[int(operation.kind)]);
        QString head = operation.name;
        if (!operation.variables.empty()) {
            QStringList definitions;
            for (const VariableDefinition &definition : operation.variables) {
                QString text = u'$' + definition.name + QStringLiteral(": ") + print(definition.type);
                if (definition.defaultValue)
                    text += QStringLiteral(" = ") + print(*definition.defaultValue);
                definitions.append(text);
            }
            head += u'(' + definitions.join(QStringLiteral(", ")) + u')';
        }
        // An anonymous mutation without variables has an empty head and prints as "mutation {"
        // with a single space.
        if (!head.isEmpty())
            out += u' ' + head;
        out += u' ';
    }
    printSelections(operation.selections, 0, out);
    return out;
}

}

QString print(const Document &document)
{
    QStringList operations;
    for (const Operation &operation : document.operations)
        operations.append(printOperation(operation));
    return operations.join(QStringLiteral("\n\n"));
}

QString print(const Value &value)
{
    switch (value.kind) {
    case Value::Kind::Variable:
        return u'$' + value.text;
    case Value::Kind::Int:
    case Value::Kind::Float:
    case Value::Kind::Enum:
        // Numbers and enum values print their lexed text, so "1.50" is not normalised.
        return value.text;
    case Value::Kind::String:
        return quoted(value.text);
    case Value::Kind::Boolean:
        return value.boolean ? QStringLiteral("true") : QStringLiteral("false");
    case Value::Kind::Null:
        return QStringLiteral("null");
    case Value::Kind::List: {
        QStringList items;
        for (const Value &item : value.items)
            items.append(print(item));
        return u'[' + items.join(QStringLiteral(", ")) + u']';
    }
    case Value::Kind::Object: {
        QStringList fields;
        for (const ObjectField &field : value.fields)
            fields.append(field.name + QStringLiteral(": ") + print(field.value));
        return u'{' + fields.join(QStringLiteral(", ")) + u'}';
    }
    }
    return {};
}

QString print(const TypeRef &type)
{
    switch (type.kind) {
    case TypeRef::Kind::Named:
        return type.name;
    case TypeRef::Kind::List:
        // A list or non-null type without an inner type prints as "[]" or "!" rather than failing.
        return u'[' + (type.ofType.empty() ? QString() : print(type.ofType.front())) + u']';
    case TypeRef::Kind::NonNull:
        return (type.ofType.empty() ? QString() : print(type.ofType.front())) + u'!';
    }
    return {};
}

}
