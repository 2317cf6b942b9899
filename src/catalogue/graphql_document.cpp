/*
 * Parses GraphQL text into the Document tree, validates it, prints it back, and turns argument
 * values into JSON. A Lexer hands tokens on demand to a recursive-descent Parser that holds one
 * token of lookahead. Both report problems by throwing Fault with a source offset, which parse()
 * catches and turns into a line and column. Directives, fragments and nesting beyond kMaxDepth are
 * refused while parsing, and validate() then checks operation names and variable use. The printer,
 * addTypename and the JSON helpers work only on a Document that has already been parsed.
 */
#include "graphql_document.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace GraphQL {

namespace {

// Deeper nesting is refused, so that a hostile document cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Thrown by both lexer and parser. offset is an index into the source in UTF-16 code units, which
// placeOf converts to a line and column.
struct Fault {
    QString message;
    qsizetype offset = 0;
};

// For String tokens, text holds the decoded value rather than the source spelling; for the other
// kinds it is the source text. An End token carries the offset where input ran out.
struct Token {
    enum class Kind { End, Punctuator, Name, Int, Float, String };
    Kind kind = Kind::End;
    QString text;
    qsizetype offset = 0;
};

// ASCII only, so any non-ASCII letter is rejected by next() as an unexpected character.
bool isNameStart(QChar c)
{
    return c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isNameContinue(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Returns -1 for anything that is not a hex digit; readEscape turns that into a fault.
int hexDigit(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Used only to build error messages. A string token is named by kind alone, without its contents.
QString describe(const Token &token)
{
    switch (token.kind) {
    case Token::Kind::End:
        return QStringLiteral("<EOF>");
    case Token::Kind::Punctuator:
        return u'"' + token.text + u'"';
    case Token::Kind::Name:
        return QStringLiteral("Name \"%1\"").arg(token.text);
    case Token::Kind::Int:
    case Token::Kind::Float:
        return QStringLiteral("number %1").arg(token.text);
    case Token::Kind::String:
        return QStringLiteral("string");
    }
    return {};
}

// The value of a block string: common indentation and blank first and last lines removed.
QString blockStringValue(const QString &raw)
{
    QStringList lines = raw.split(QRegularExpression(QStringLiteral("\r\n|[\n\r]")));
    // The common indent is taken from every line except the first, and lines made only of spaces
    // and tabs are ignored. Example: raw "\n    a\n      b\n" gives lines "", "    a", "      b",
    // ""; common becomes 4 and the result is "a\n  b".
    qsizetype common = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        qsizetype indent = 0;
        while (indent < line.size() && (line.at(indent) == u' ' || line.at(indent) == u'\t'))
            ++indent;
        if (indent < line.size() && (common < 0 || indent < common))
            common = indent;
    }
    if (common > 0) {
        for (qsizetype i = 1; i < lines.size(); ++i)
            lines[i] = lines.at(i).mid(common);
    }
    auto blank = [](const QString &line) { return line.trimmed().isEmpty(); };
    // Blank lines are stripped from both ends only after de-indenting, so leading whitespace-only
    // lines still lose their indent first.
    while (!lines.isEmpty() && blank(lines.first()))
        lines.removeFirst();
    while (!lines.isEmpty() && blank(lines.last()))
        lines.removeLast();
    return lines.join(u'\n');
}

class Lexer
{
public:
    explicit Lexer(QStringView source)
        : m_src(source)
    {
    }

    // Returns one token per call, always skipping whitespace, commas and comments first. At end of
    // input it returns an End token, and it may be called again there. Any character that starts
    // no token throws.
    Token next()
    {
        skipIgnored();
        Token token;
        token.offset = m_pos;
        if (m_pos >= m_src.size())
            return token;
        const QChar c = m_src.at(m_pos);
        if (isNameStart(c))
            return readName();
        if (c == u'-' || isDigit(c))
            return readNumber();
        // The triple quote must be tested before the single one; otherwise a block string would
        // lex as an empty string followed by another string.
        if (c == u'"')
            return startsWith(u"\"\"\"") ? readBlockString() : readString();
        // A lone "." is not in the punctuator set below, so only the full spread "..." is
        // accepted.
        if (startsWith(u"...")) {
            m_pos += 3;
            return {Token::Kind::Punctuator, QStringLiteral("..."), token.offset};
        }
        if (QStringView(u"!$&():=@[]{}|").contains(c)) {
            ++m_pos;
            return {Token::Kind::Punctuator, QString(c), token.offset};
        }
        throw Fault{QStringLiteral("Unexpected character \"%1\"").arg(c), m_pos};
    }

private:
    [[nodiscard]] bool startsWith(QStringView text) const { return m_src.mid(m_pos).startsWith(text); }
    // Returns a null QChar past the end. No digit, name or escape test matches it, so the loops
    // that use peek stop there.
    [[nodiscard]] QChar peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_src.size() ? m_src.at(m_pos + ahead) : QChar();
    }

    // Commas and a byte-order mark are insignificant like whitespace. A comment runs up to, but
    // not including, the next CR or LF, which the following pass then skips.
    void skipIgnored()
    {
        while (m_pos < m_src.size()) {
            const QChar c = m_src.at(m_pos);
            if (c == u'#') {
                while (m_pos < m_src.size() && m_src.at(m_pos) != u'\n' && m_src.at(m_pos) != u'\r')
                    ++m_pos;
            } else if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u',' || c == QChar(0xFEFF)) {
                ++m_pos;
            } else {
                return;
            }
        }
    }

    Token readName()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_src.size() && isNameContinue(m_src.at(m_pos)))
            ++m_pos;
        return {Token::Kind::Name, m_src.mid(start, m_pos - start).toString(), start};
    }

    void readDigits()
    {
        if (!isDigit(peek()))
            throw Fault{QStringLiteral("Invalid number, expected digit"), m_pos};
        while (isDigit(peek()))
            ++m_pos;
    }

    // Accepts an optional minus, then either a single 0 or digits, then an optional fraction and
    // an optional exponent. Example: "-0.5e+3" is a Float. "012" throws at the "1", "-x" throws
    // because a digit is expected, and "1." throws because the fraction needs a digit.
    Token readNumber()
    {
        const qsizetype start = m_pos;
        bool isFloat = false;
        if (peek() == u'-')
            ++m_pos;
        if (peek() == u'0') {
            ++m_pos;
            if (isDigit(peek()))
                throw Fault{QStringLiteral("Invalid number, unexpected digit after 0"), m_pos};
        } else {
            readDigits();
        }
        if (peek() == u'.') {
            isFloat = true;
            ++m_pos;
            readDigits();
        }
        if (peek() == u'e' || peek() == u'E') {
            isFloat = true;
            ++m_pos;
            if (peek() == u'+' || peek() == u'-')
                ++m_pos;
            readDigits();
        }
        // A number directly followed by a dot or a name character is refused, so "12ab" is an
        // error rather than the two tokens 12 and ab.
        if (peek() == u'.' || isNameStart(peek()))
            throw Fault{QStringLiteral("Invalid number, unexpected \"%1\"").arg(peek()), m_pos};
        return {isFloat ? Token::Kind::Float : Token::Kind::Int, m_src.mid(start, m_pos - start).toString(), start};
    }

    QChar readEscape()
    {
        const QChar c = peek();
        ++m_pos;
        switch (c.unicode()) {
        case u'"': return u'"';
        case u'\\': return u'\\';
        case u'/': return u'/';
        case u'b': return u'\b';
        case u'f': return u'\f';
        case u'n': return u'\n';
        case u'r': return u'\r';
        case u't': return u'\t';
        case u'u': {
            ushort code = 0;
            for (int i = 0; i < 4; ++i) {
                const int digit = hexDigit(peek());
                if (digit < 0)
                    throw Fault{QStringLiteral("Invalid Unicode escape sequence"), m_pos};
                code = ushort(code * 16 + digit);
                ++m_pos;
            }
            return QChar(code);
        }
        default:
            throw Fault{QStringLiteral("Invalid character escape sequence"), m_pos - 2};
        }
    }

    // A single-quoted string may not span lines. A CR or LF, or running out of input, ends the
    // loop and throws "Unterminated string" at the opening quote. Control characters other than
    // tab throw at their own position.
    Token readString()
    {
        const qsizetype start = m_pos++;
        QString value;
        while (m_pos < m_src.size()) {
            const QChar c = m_src.at(m_pos);
            if (c == u'"') {
                ++m_pos;
                return {Token::Kind::String, value, start};
            }
            if (c == u'\n' || c == u'\r')
                break;
            if (c.unicode() < 0x20 && c != u'\t')
                throw Fault{QStringLiteral("Invalid character within String"), m_pos};
            ++m_pos;
            value += c == u'\\' ? readEscape() : c;
        }
        throw Fault{QStringLiteral("Unterminated string"), start};
    }

    // Raw text is collected verbatim; the only escape recognised is a backslash before three
    // quotes, which adds three literal quotes. Line breaks and tabs are allowed, other control
    // characters throw. The closing triple quote hands raw to blockStringValue.
    Token readBlockString()
    {
        const qsizetype start = m_pos;
        m_pos += 3;
        QString raw;
        while (m_pos < m_src.size()) {
            if (startsWith(u"\"\"\"")) {
                m_pos += 3;
                return {Token::Kind::String, blockStringValue(raw), start};
            }
            if (startsWith(u"\\\"\"\"")) {
                raw += QStringLiteral("\"\"\"");
                m_pos += 4;
                continue;
            }
            const QChar c = m_src.at(m_pos);
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                throw Fault{QStringLiteral("Invalid character within String"), m_pos};
            raw += c;
            ++m_pos;
        }
        throw Fault{QStringLiteral("Unterminated string"), start};
    }

    QStringView m_src;
    qsizetype m_pos = 0;
};

// Reads the first token in the constructor, so m_tok always holds the current, not yet consumed
// token.
class Parser
{
public:
    explicit Parser(QStringView source)
        : m_lexer(source)
    {
        advance();
    }

    // Input holding only whitespace or comments is refused. Otherwise operations are read until
    // End, so at least one is returned.
    Document parseDocument()
    {
        Document document;
        if (m_tok.kind == Token::Kind::End)
            throw Fault{QStringLiteral("Syntax Error: the document holds no operation"), m_tok.offset};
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

    // Consumes the current token only when it is that punctuator; expect builds on this and throws
    // on a mismatch.
    bool skip(QStringView punctuator)
    {
        if (!peek(punctuator))
            return false;
        advance();
        return true;
    }

    void expect(QStringView punctuator)
    {
        if (!skip(punctuator))
            throw Fault{QStringLiteral("Syntax Error: Expected \"%1\", found %2").arg(punctuator, describe(m_tok)),
                        m_tok.offset};
    }

    QString expectName()
    {
        if (m_tok.kind != Token::Kind::Name)
            throw Fault{QStringLiteral("Syntax Error: Expected Name, found %1").arg(describe(m_tok)), m_tok.offset};
        QString name = m_tok.text;
        advance();
        return name;
    }

    // Called at each place where a directive or a fragment spread could begin, so these constructs
    // fail with a clear message instead of a generic syntax error.
    void refuseUnsupported() const
    {
        if (peek(u"@"))
            throw Fault{QStringLiteral("directives are not supported"), m_tok.offset};
        if (peek(u"..."))
            throw Fault{QStringLiteral("fragments are not supported"), m_tok.offset};
    }

    // depth grows with each selection set, type wrapper and nested value. An operation's top
    // selection set starts at 1, so level 65 is the first one refused.
    static void checkDepth(int depth, qsizetype offset)
    {
        if (depth > kMaxDepth)
            throw Fault{QStringLiteral("the document nests deeper than %1 levels").arg(kMaxDepth), offset};
    }

    Operation parseOperation()
    {
        Operation operation;
        // A leading "{" is the anonymous shorthand, which takes no name and no variables.
        if (peek(u"{")) {
            operation.selections = parseSelectionSet(1);
            return operation;
        }
        if (m_tok.kind != Token::Kind::Name)
            unexpected();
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
        // The operation name is optional, so "query { a }" and "query Q { a }" both parse.
        if (m_tok.kind == Token::Kind::Name)
            operation.name = expectName();
        if (peek(u"("))
            operation.variables = parseVariableDefinitions();
        refuseUnsupported();
        operation.selections = parseSelectionSet(1);
        return operation;
    }

    std::vector<VariableDefinition> parseVariableDefinitions()
    {
        std::vector<VariableDefinition> definitions;
        expect(u"(");
        // The do-while requires at least one definition, so "()" fails at expect("$").
        do {
            VariableDefinition definition;
            expect(u"$");
            definition.name = expectName();
            expect(u":");
            definition.type = parseType(1);
            if (skip(u"="))
                definition.defaultValue = parseValue(true, 1);
            refuseUnsupported();
            definitions.push_back(std::move(definition));
        } while (!skip(u")"));
        return definitions;
    }

    // Wrappers nest from the outside in. Example: "[Int!]!" gives NonNull(List(NonNull(Named
    // Int))), with the inner "!" applied at depth 2 before "]" is expected and the outer "!" after
    // it.
    TypeRef parseType(int depth)
    {
        checkDepth(depth, m_tok.offset);
        TypeRef type;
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
        expect(u"{");
        // The do-while demands at least one field, so an empty "{}" throws when expectName meets
        // "}".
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
        // In "alias: name" the first name read is the alias, so it is moved to alias and the real
        // field name is read after the colon.
        if (skip(u":")) {
            field.alias = field.name;
            field.name = expectName();
        }
        if (peek(u"("))
            field.arguments = parseArguments(depth);
        refuseUnsupported();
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
            const qsizetype offset = m_tok.offset;
            Argument argument;
            argument.name = expectName();
            // A repeated argument name throws with the offset of the second occurrence.
            if (seen.contains(argument.name))
                throw Fault{QStringLiteral("There can be only one argument named \"%1\"").arg(argument.name), offset};
            seen.insert(argument.name);
            expect(u":");
            // Argument values start one level deeper than their field, so values inside them count
            // toward kMaxDepth.
            argument.value = parseValue(false, depth + 1);
            arguments.push_back(std::move(argument));
        } while (!skip(u")"));
        return arguments;
    }

    // The names true, false and null become Boolean and Null; any other name is an Enum. Int and
    // Float keep their source text for toJson to convert later, and String text is already decoded
    // by the lexer.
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
            return parseCompositeValue(isConst, depth);
        case Token::Kind::End:
            unexpected();
        }
        // Boolean and Null carry their meaning in kind and boolean, so text stays empty for them.
        if (value.kind != Value::Kind::Boolean && value.kind != Value::Kind::Null)
            value.text = m_tok.text;
        advance();
        return value;
    }

    // Handles variables, lists and objects. Unlike selection sets, lists and objects may be empty,
    // and any other punctuator is unexpected. The "$" check comes first so that isConst can refuse
    // a variable before anything is consumed.
    Value parseCompositeValue(bool isConst, int depth)
    {
        Value value;
        if (peek(u"$")) {
            if (isConst)
                throw Fault{QStringLiteral("Syntax Error: Unexpected variable in a constant value"), m_tok.offset};
            advance();
            value.kind = Value::Kind::Variable;
            value.text = expectName();
        } else if (skip(u"[")) {
            value.kind = Value::Kind::List;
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

// Walks argument values at every nesting depth. The same variable can be appended several times,
// which validate tolerates.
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
    // The checks run in order and the first failure is returned. Variables that are defined but
    // never used are not reported.
    QSet<QString> operationNames;
    for (const Operation &operation : document.operations) {
        // Two anonymous operations are caught here, before the duplicate-name check could see two
        // empty names.
        if (operation.name.isEmpty() && document.operations.size() > 1)
            return QStringLiteral("This anonymous operation must be the only defined operation.");
        if (operationNames.contains(operation.name))
            return QStringLiteral("There can be only one operation named \"%1\".").arg(operation.name);
        operationNames.insert(operation.name);
        QSet<QString> defined;
        for (const VariableDefinition &definition : operation.variables) {
            if (defined.contains(definition.name))
                return QStringLiteral("There can be only one variable named \"$%1\".").arg(definition.name);
            defined.insert(definition.name);
        }
        QStringList used;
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

void printSelections(const std::vector<Field> &selections, int indent, QString &out);

// indent counts levels of two spaces. A nested selection set opens on the field's line, and its
// closing brace returns to the field's indent: a field at level 1 prints "  name {", its children
// at four spaces, then "  }".
void printField(const Field &field, int indent, QString &out)
{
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
        printSelections(field.selections, indent, out);
    }
}

void printSelections(const std::vector<Field> &selections, int indent, QString &out)
{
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
    // The short form is only possible for an anonymous query with no variables; every other
    // operation needs its keyword.
    const bool shorthand = operation.kind == Operation::Kind::Query && operation.name.isEmpty() && operation.variables.empty();
    if (!shorthand) {
        static const char *const keywords[] = {"query", "mutation", "subscription"};
        // The array is indexed by int(operation.kind), so its order must follow the declaration
        // order of Operation::Kind.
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
        if (!head.isEmpty())
            out += u' ' + head;
        out += u' ';
    }
    printSelections(operation.selections, 0, out);
    return out;
}

// Recurses first, then appends __typename at the end of this level unless some field's
// responseKey() already equals it. The check therefore applies to every selection set, however
// deep.
void addTypenameTo(std::vector<Field> &selections)
{
    bool present = false;
    for (Field &field : selections) {
        if (!field.selections.empty())
            addTypenameTo(field.selections);
        present = present || field.responseKey() == u"__typename";
    }
    if (!present) {
        Field typename_;
        typename_.name = QStringLiteral("__typename");
        selections.push_back(std::move(typename_));
    }
}

}

const Operation *Document::operation(const QString &name) const
{
    // With an empty name, the operation is chosen only when it is the sole one; otherwise the
    // result is nullptr, and it is also nullptr when no name matches.
    if (name.isEmpty())
        return operations.size() == 1 ? &operations.front() : nullptr;
    for (const Operation &candidate : operations) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

ParseResult parse(QStringView text)
{
    ParseResult result;
    try {
        Parser parser(text);
        result.document = parser.parseDocument();
        // A validation failure clears the document but sets no line or column, since placeOf runs
        // only for thrown faults.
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

QString print(const Document &document)
{
    QStringList operations;
    // Operations are printed in document order and separated by one blank line.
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
        // An empty ofType prints as bare brackets, or as "!" alone in the NonNull case.
        return u'[' + (type.ofType.empty() ? QString() : print(type.ofType.front())) + u']';
    case TypeRef::Kind::NonNull:
        return (type.ofType.empty() ? QString() : print(type.ofType.front())) + u'!';
    }
    return {};
}

void addTypename(Document &document)
{
    for (Operation &operation : document.operations)
        addTypenameTo(operation.selections);
}

QJsonValue toJson(const Value &value, const QJsonObject &variables)
{
    switch (value.kind) {
    case Value::Kind::Variable:
        // A variable absent from the object becomes JSON null.
        return variables.value(value.text).isUndefined() ? QJsonValue(QJsonValue::Null) : variables.value(value.text);
    case Value::Kind::Int: {
        bool ok = false;
        // An Int that does not fit in qint64 falls back to double. For example,
        // "99999999999999999999" fails toLongLong and yields the double 1e20.
        const qint64 number = value.text.toLongLong(&ok);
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
    // Values given by the caller always win, including an explicit null. Defaults are converted
    // with an empty variables object, which suffices because they were parsed as constants.
    QJsonObject variables = given;
    for (const VariableDefinition &definition : operation.variables) {
        if (definition.defaultValue && !given.contains(definition.name))
            variables.insert(definition.name, toJson(*definition.defaultValue, {}));
    }
    return variables;
}

QJsonObject resolveArguments(const Field &field, const QJsonObject &variables)
{
    QJsonObject arguments;
    for (const Argument &argument : field.arguments) {
        // An argument bound directly to an absent variable is left out rather than sent as null. A
        // variable nested inside a list or object still resolves to null through toJson.
        if (argument.value.kind == Value::Kind::Variable && !variables.contains(argument.value.text))
            continue;
        arguments.insert(argument.name, toJson(argument.value, variables));
    }
    return arguments;
}

void collectVariables(const Value &value, QStringList &names)
{
    // Recurses through list items and object fields, so variables at any depth are found.
    if (value.kind == Value::Kind::Variable)
        names.append(value.text);
    for (const Value &item : value.items)
        collectVariables(item, names);
    for (const ObjectField &field : value.fields)
        collectVariables(field.value, names);
}

QString rootTypeName(Operation::Kind kind)
{
    switch (kind) {
    case Operation::Kind::Query:
        return QStringLiteral("Query");
    case Operation::Kind::Mutation:
        return QStringLiteral("Mutation");
    case Operation::Kind::Subscription:
        return QStringLiteral("Subscription");
    }
    return {};
}

}
