/*
 * Turns GraphQL executable text into a Document, checks it, and reports the first fault with a
 * line and column. parse builds a Parser, whose constructor reads the first token, so m_tok is
 * always the next unconsumed token. The recursive-descent methods consume tokens through advance,
 * skip and expect, and throw Fault carrying the offending token's offset. validate then checks
 * operation names and variable use on the finished tree, returning a message instead of throwing.
 * A caught Fault or a failed check leaves result.document empty, and only a caught Fault gets a
 * line and column, through placeOf.
 */
#include "graphql/parser.h"

#include "graphql/lexer.h"
#include "graphql/values.h"

#include <QSet>
#include <QStringList>

namespace GraphQL {

namespace {

using namespace detail;

// Holds the lexer and the single token of lookahead that every parse method reads; parse builds a
// fresh one for each call.
class Parser
{
public:
    explicit Parser(QStringView source)
        : m_lexer(source)
    {
        // Loads the first token so every method can inspect m_tok without first checking whether
        // reading has started.
        advance();
    }

    Document parseDocument()
    {
        Document document;
        // Text that yields End as its first token is refused here, so a returned Document always
        // holds at least one operation.
        if (m_tok.kind == Token::Kind::End)
            throw Fault{QStringLiteral("Syntax Error: the document holds no operation"), m_tok.offset};
        // Each pass consumes at least one token or throws, because parseOperation either reads a
        // selection set, advances past a keyword or calls unexpected, so the loop reaches End.
        while (m_tok.kind != Token::Kind::End)
            document.operations.push_back(parseOperation());
        return document;
    }

private:
    void advance() { m_tok = m_lexer.next(); }

    [[noreturn]] void unexpected() const
    {
        throw Fault{QStringLiteral("Syntax Error: Unexpected %1").arg(describe(m_tok)), m_tok.offset};
    }

    [[nodiscard]] bool peek(QStringView punctuator) const
    {
        return m_tok.kind == Token::Kind::Punctuator && m_tok.text == punctuator;
    }

    // Consumes the punctuator only when it matches and reports whether it did, letting callers try
    // alternatives in order.
    bool skip(QStringView punctuator)
    {
        if (!peek(punctuator))
            return false;
        advance();
        return true;
    }

    // Turns a miss into a Fault that names both the expected punctuator and the token found.
    void expect(QStringView punctuator)
    {
        if (!skip(punctuator))
            throw Fault{QStringLiteral("Syntax Error: Expected \"%1\", found %2").arg(punctuator, describe(m_tok)),
                        m_tok.offset};
    }

    // Returns the name and moves past it; any other token kind is a Fault at that token's offset.
    QString expectName()
    {
        if (m_tok.kind != Token::Kind::Name)
            throw Fault{QStringLiteral("Syntax Error: Expected Name, found %1").arg(describe(m_tok)), m_tok.offset};
        QString name = m_tok.text;
        advance();
        return name;
    }

    // Called wherever the grammar would allow a directive or a fragment spread, so these get a
    // specific message instead of a generic syntax error.
    void refuseUnsupported() const
    {
        if (peek(u"@"))
            throw Fault{QStringLiteral("directives are not supported"), m_tok.offset};
        if (peek(u"..."))
            throw Fault{QStringLiteral("fragments are not supported"), m_tok.offset};
    }

    // depth starts at 1 and grows by one for each nested selection set, list type or argument
    // value; exceeding kMaxDepth throws before the next recursion, which bounds the call stack.
    static void checkDepth(int depth, qsizetype offset)
    {
        if (depth > kMaxDepth)
            throw Fault{QStringLiteral("the document nests deeper than %1 levels").arg(kMaxDepth), offset};
    }

    Operation parseOperation()
    {
        Operation operation;
        // A bare selection set is the shorthand query: no keyword, name or variables are read.
        if (peek(u"{")) {
            operation.selections = parseSelectionSet(1);
            return operation;
        }
        if (m_tok.kind != Token::Kind::Name)
            unexpected();
        // The keyword picks the kind; "fragment" gets its own message, and any other name is a
        // syntax error at that name.
        if (m_tok.text == u"query")
            operation.kind = Operation::Kind::Query;
        else if (m_tok.text == u"mutation")
            operation.kind = Operation::Kind::Mutation;
        else if (m_tok.text == u"subscription")
            operation.kind = Operation::Kind::Subscription;
        else if (m_tok.text == u"fragment")
            throw Fault{QStringLiteral("fragments are not supported"), m_tok.offset};
        else
            unexpected();
        advance();
        // The name is optional, so "query {" goes straight on to the selection set.
        if (m_tok.kind == Token::Kind::Name)
            operation.name = expectName();
        if (peek(u"("))
            operation.variables = parseVariableDefinitions();
        // Directives on an operation would sit here, between the variables and the selection set.
        refuseUnsupported();
        operation.selections = parseSelectionSet(1);
        return operation;
    }

    std::vector<VariableDefinition> parseVariableDefinitions()
    {
        std::vector<VariableDefinition> definitions;
        expect(u"(");
        // The do-while needs at least one definition, so "()" fails at expect("$").
        do {
            VariableDefinition definition;
            expect(u"$");
            definition.name = expectName();
            expect(u":");
            // Type nesting is counted from 1 again, separately from selection nesting.
            definition.type = parseType(1);
            if (skip(u"="))
                definition.defaultValue = parseValue(true, 1);
            refuseUnsupported();
            definitions.push_back(std::move(definition));
        } while (!skip(u")"));
        return definitions;
    }

    TypeRef parseType(int depth)
    {
        checkDepth(depth, m_tok.offset);
        TypeRef type;
        // "[[Int!]]!" becomes NonNull(List(List(NonNull(Int)))): each "[" recurses one level
        // deeper and each "!" wraps only the type just read, so a second "!" is left unconsumed
        // for the caller's next expect to fail on.
        if (skip(u"[")) {
            type.kind = TypeRef::Kind::List;
            type.ofType.push_back(parseType(depth + 1));
            expect(u"]");
        } else {
            type.name = expectName();
        }
        if (skip(u"!")) {
            TypeRef nonNull;
            nonNull.kind = TypeRef::Kind::NonNull;
            nonNull.ofType.push_back(std::move(type));
            return nonNull;
        }
        return type;
    }

    std::vector<Field> parseSelectionSet(int depth)
    {
        checkDepth(depth, m_tok.offset);
        std::vector<Field> selections;
        // At least one field is required; "{}" fails in expectName.
        expect(u"{");
        do {
            refuseUnsupported();
            selections.push_back(parseField(depth));
        } while (!skip(u"}"));
        return selections;
    }

    Field parseField(int depth)
    {
        Field field;
        field.name = expectName();
        // In "short: name" the first name read is the alias, so it moves to alias and the second
        // name becomes the field name.
        if (skip(u":")) {
            field.alias = field.name;
            field.name = expectName();
        }
        if (peek(u"("))
            field.arguments = parseArguments(depth);
        refuseUnsupported();
        // A field without braces is a leaf; selection depth grows only when braces follow.
        if (peek(u"{"))
            field.selections = parseSelectionSet(depth + 1);
        return field;
    }

    std::vector<Argument> parseArguments(int depth)
    {
        std::vector<Argument> arguments;
        QSet<QString> seen;
        expect(u"(");
        do {
            // The offset is taken before the name is consumed, so a duplicate is reported at its
            // own name and not at the colon after it.
            const qsizetype offset = m_tok.offset;
            Argument argument;
            argument.name = expectName();
            // Names must be unique within one field's arguments: "f(a: 1, a: 2)" fails at the
            // second a.
            if (seen.contains(argument.name))
                throw Fault{QStringLiteral("There can be only one argument named \"%1\"").arg(argument.name), offset};
            seen.insert(argument.name);
            expect(u":");
            // Argument values may refer to variables, and they count one level below their field.
            argument.value = parseValue(false, depth + 1);
            arguments.push_back(std::move(argument));
        } while (!skip(u")"));
        return arguments;
    }

    Value parseValue(bool isConst, int depth)
    {
        checkDepth(depth, m_tok.offset);
        Value value;
        switch (m_tok.kind) {
        case Token::Kind::Int:
            value.kind = Value::Kind::Int;
            break;
        case Token::Kind::Float:
            value.kind = Value::Kind::Float;
            break;
        case Token::Kind::String:
            value.kind = Value::Kind::String;
            break;
        // Only the exact names true, false and null are keywords here; any other name, such as
        // RED, becomes an enum value that keeps its text.
        case Token::Kind::Name:
            if (m_tok.text == u"true" || m_tok.text == u"false") {
                value.kind = Value::Kind::Boolean;
                value.boolean = m_tok.text == u"true";
            } else if (m_tok.text == u"null") {
                value.kind = Value::Kind::Null;
            } else {
                value.kind = Value::Kind::Enum;
            }
            break;
        case Token::Kind::Punctuator:
            // Variables, lists and objects consume their own tokens, so this returns before the
            // shared advance below.
            return parseCompositeValue(isConst, depth);
        case Token::Kind::End:
            unexpected();
        }
        // Boolean and null carry no text; the other scalars keep the lexed text unconverted, so
        // "1.50" stays "1.50" until toJson converts it.
        if (value.kind != Value::Kind::Boolean && value.kind != Value::Kind::Null)
            value.text = m_tok.text;
        advance();
        return value;
    }

    Value parseCompositeValue(bool isConst, int depth)
    {
        Value value;
        // "$name" is accepted only where isConst is false; in a default value it is refused at the
        // "$".
        if (peek(u"$")) {
            if (isConst)
                throw Fault{QStringLiteral("Syntax Error: Unexpected variable in a constant value"), m_tok.offset};
            advance();
            value.kind = Value::Kind::Variable;
            value.text = expectName();
        } else if (skip(u"[")) {
            value.kind = Value::Kind::List;
            // Lists and objects may be empty, because "[]" and "{}" end at the first skip; an
            // unclosed list or object reaches End and fails in parseValue.
            while (!skip(u"]"))
                value.items.push_back(parseValue(isConst, depth + 1));
        } else if (skip(u"{")) {
            value.kind = Value::Kind::Object;
            while (!skip(u"}")) {
                ObjectField field;
                field.name = expectName();
                expect(u":");
                field.value = parseValue(isConst, depth + 1);
                value.fields.push_back(std::move(field));
            }
        } else {
            unexpected();
        }
        return value;
    }

    Lexer m_lexer;
    Token m_tok;
};

// Walks fields depth-first, taking variable names from each field's arguments and then from its
// sub-selections; a name used twice is listed twice.
void collectFromSelections(const std::vector<Field> &selections, QStringList &names)
{
    for (const Field &field : selections) {
        for (const Argument &argument : field.arguments)
            collectVariables(argument.value, names);
        collectFromSelections(field.selections, names);
    }
}

// The rules that make the operations of a document usable by name and by variable.
std::optional<QString> validate(const Document &document)
{
    // An anonymous operation inserts an empty name, which can only collide when there are several
    // operations, and that case is already refused above.
    QSet<QString> operationNames;
    for (const Operation &operation : document.operations) {
        // A lone anonymous operation is allowed; with two or more operations, any unnamed one is
        // an error.
        if (operation.name.isEmpty() && document.operations.size() > 1)
            return QStringLiteral("This anonymous operation must be the only defined operation.");
        if (operationNames.contains(operation.name))
            return QStringLiteral("There can be only one operation named \"%1\".").arg(operation.name);
        operationNames.insert(operation.name);
        // Variable names are scoped to their operation, so two operations may each define $id.
        QSet<QString> defined;
        for (const VariableDefinition &definition : operation.variables) {
            if (defined.contains(definition.name))
                return QStringLiteral("There can be only one variable named \"$%1\".").arg(definition.name);
            defined.insert(definition.name);
        }
        QStringList used;
        // Only argument values are searched, because default values cannot contain variables after
        // parsing.
        collectFromSelections(operation.selections, used);
        for (const QString &name : std::as_const(used)) {
            if (!defined.contains(name))
                return QStringLiteral("Variable \"$%1\" is not defined.").arg(name);
        }
    }
    return std::nullopt;
}

void placeOf(QStringView text, qsizetype offset, ParseResult &result)
{
    result.line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset && i < text.size(); ++i) {
        if (text.at(i) == u'\n') {
            ++result.line;
            lineStart = i + 1;
        }
    }
    result.column = int(offset - lineStart) + 1;
}

}

ParseResult parse(QStringView text)
{
    ParseResult result;
    try {
        Parser parser(text);
        result.document = parser.parseDocument();
        // A validation message carries no place, so line and column stay 0 for it.
        if (auto fault = validate(result.document)) {
            result.error = *fault;
            result.document = {};
        }
    } catch (const Fault &fault) {
        result.document = {};
        result.error = fault.message;
        placeOf(text, fault.offset, result);
    }
    return result;
}

}
