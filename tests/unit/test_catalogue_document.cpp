/*
 * Tests the GraphQL document module on its own: parse-and-print round trips, the message and
 * position given for refused documents, adding __typename to selection sets, resolving field
 * arguments from variables and defaults, and picking operations by name. Most checks are
 * data-driven: a _data slot lists rows and the matching slot runs parse on each. reprinted turns a
 * parse error into text, so a refused row fails its comparison with the message in view.
 */
#include "graphql/graphql.h"

#include "support/test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace GraphQL;

namespace {
// Parses and prints again; a parse error comes back as "error: " followed by the message.
QString reprinted(const QString &text)
{
    const ParseResult parsed = parse(text);
    if (!parsed.ok())
        return QStringLiteral("error: ") + parsed.error;
    return print(parsed.document);
}

// Every selection set below `selections` (included), with the path that leads to it.
void eachSelectionSet(const std::vector<Field> &selections, const QString &path,
                      const std::function<void(const std::vector<Field> &, const QString &)> &visit)
{
    // Visits in pre-order and builds paths from response keys (the alias if there is one), for
    // example data.Media.characters.
    visit(selections, path);
    for (const Field &field : selections) {
        if (!field.selections.empty())
            eachSelectionSet(field.selections, path + u'.' + field.responseKey(), visit);
    }
}

QJsonObject json(const char *text)
{
    // Text that is not a JSON object gives an empty object.
    return QJsonDocument::fromJson(text).object();
}
}

class TestCatalogueDocument : public QObject
{
    Q_OBJECT

private slots:
    void printsWhatItParsed_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("printed");

        // The printer puts each field on its own line, indented by two spaces.
        QTest::newRow("shorthand query") << "{ a b }" << "{\n  a\n  b\n}";
        QTest::newRow("commas and comments are ignored")
            << "# head\n{ a, b # tail\n , c }" << "{\n  a\n  b\n  c\n}";
        QTest::newRow("anonymous with variables and defaults")
            << "query ($a: Int = 1, $b: [MediaSort!]! = [X, Y]) { f(a: $a, b: $b) }"
            << "query ($a: Int = 1, $b: [MediaSort!]! = [X, Y]) {\n  f(a: $a, b: $b)\n}";
        QTest::newRow("named operation, alias and nested selections")
            << "query media($id: Int) { Media(id: $id) { id genre: genres title { romaji } } }"
            << "query media($id: Int) {\n  Media(id: $id) {\n    id\n    genre: genres\n    title {\n      romaji\n    }\n  }\n}";
        QTest::newRow("literals of every kind")
            << "{ f(i: -12, x: 1.5e3, s: \"a\\\"b\\\\c\\n\\u00e9\", t: true, n: null, e: DESC, l: [], o: {k: [1, {z: false}]}) }"
            << "{\n  f(i: -12, x: 1.5e3, s: \"a\\\"b\\\\c\\né\", t: true, n: null, e: DESC, l: [], o: {k: [1, {z: false}]})\n}";
        // The common indent of four spaces is removed, the two extra spaces stay, and the text
        // prints as an ordinary escaped string.
        QTest::newRow("block string loses its common indent")
            << "{ f(s: \"\"\"\n    one\n      two\n    \"\"\") }" << "{\n  f(s: \"one\\n  two\")\n}";
        // Operations print in order, separated by a blank line.
        QTest::newRow("mutation and subscription keep their keyword")
            << "mutation M { a } subscription S { b }" << "mutation M {\n  a\n}\n\nsubscription S {\n  b\n}";
        QTest::newRow("unicode text stays as it is")
            << QStringLiteral("{ f(s: \"進撃\") }") << QStringLiteral("{\n  f(s: \"進撃\")\n}");
    }

    void printsWhatItParsed()
    {
        QFETCH(QString, input);
        QFETCH(QString, printed);
        QCOMPARE(reprinted(input), printed);
        // The printed form is a fixed point: printing it again gives the same text.
        QCOMPARE(reprinted(printed), printed);
    }

    // Line and column are 1-based positions of the offending token; rows with 0 and 0 are errors
    // reported without a position.
    void refusesFaultyDocumentsWithAClearError_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");

        QTest::newRow("fragment definition") << "fragment F on Media { id }" << "fragments are not supported" << 1 << 1;
        QTest::newRow("fragment spread") << "{ a ...F }" << "fragments are not supported" << 1 << 5;
        QTest::newRow("inline fragment") << "{\n  ... on Media { id } }" << "fragments are not supported" << 2 << 3;
        QTest::newRow("directive") << "{ a @include(if: true) }" << "directives are not supported" << 1 << 5;
        // The input is eleven characters, so the end of input sits at column 12.
        QTest::newRow("empty document") << "  # nothing" << "holds no operation" << 1 << 12;
        QTest::newRow("empty selection set") << "{ }" << "Expected Name, found \"}\"" << 1 << 3;
        // The input is nine characters, so the end of input is reported at column 10.
        QTest::newRow("unclosed selection set") << "{ a { b }" << "Expected Name, found <EOF>" << 1 << 10;
        QTest::newRow("unterminated string") << "{ f(s: \"abc) }" << "Unterminated string" << 1 << 8;
        QTest::newRow("line break in string") << "{ f(s: \"a\nb\") }" << "Unterminated string" << 1 << 8;
        QTest::newRow("bad escape") << "{ f(s: \"\\q\") }" << "Invalid character escape sequence" << 1 << 9;
        QTest::newRow("short unicode escape") << "{ f(s: \"\\u12\") }" << "Invalid Unicode escape sequence" << 1 << 13;
        QTest::newRow("leading zero") << "{ f(i: 01) }" << "unexpected digit after 0" << 1 << 9;
        QTest::newRow("number without fraction digits") << "{ f(i: 1.) }" << "expected digit" << 1 << 10;
        QTest::newRow("number running into a name") << "{ f(i: 1x) }" << "Invalid number" << 1 << 9;
        QTest::newRow("stray character") << "{ a % }" << "Unexpected character \"%\"" << 1 << 5;
        QTest::newRow("variable in a default") << "query ($a: Int = $b) { f }" << "Unexpected variable" << 1 << 18;
        QTest::newRow("undefined variable") << "query ($a: Int) { f(x: [$b]) }" << "Variable \"$b\" is not defined." << 0 << 0;
        QTest::newRow("two anonymous operations") << "{ a } { b }" << "must be the only defined operation" << 0 << 0;
        QTest::newRow("same operation name twice") << "query A { a } query A { b }" << "only one operation named \"A\"" << 0 << 0;
        QTest::newRow("same variable twice") << "query ($a: Int, $a: Int) { f }" << "only one variable named \"$a\"" << 0 << 0;
        QTest::newRow("same argument twice") << "{ f(a: 1, a: 2) }" << "only one argument named \"a\"" << 1 << 11;
        QTest::newRow("type definition") << "type Media { id: Int }" << "Unexpected Name \"type\"" << 1 << 1;
        // Each level takes four characters, so column 257 is the brace that opens the 65th
        // selection set.
        QTest::newRow("nesting beyond the limit")
            << QString(QStringLiteral("{ a ").repeated(100) + QString(100, u'}')) << "nests deeper" << 1 << 257;
        // The prefix is seven characters, so the first [ sits at column 8 and column 71 is the
        // 64th [.
        QTest::newRow("list nesting beyond the limit")
            << QString(QStringLiteral("{ f(a: ") + QString(200, u'[') + QString(200, u']') + QStringLiteral(") }"))
            << "nests deeper" << 1 << 71;
    }

    void refusesFaultyDocumentsWithAClearError()
    {
        QFETCH(QString, input);
        QFETCH(QString, error);
        QFETCH(int, line);
        QFETCH(int, column);
        const ParseResult parsed = parse(input);
        QVERIFY(!parsed.ok());
        QVERIFY2(parsed.error.contains(error), qPrintable(parsed.error));
        QCOMPARE(parsed.line, line);
        QCOMPARE(parsed.column, column);
        // A refused document holds no operations.
        QVERIFY(parsed.document.operations.empty());
    }

    void addsTypenameToEverySelectionSetOnce()
    {
        // Seven selection sets: the root, Media, title, characters, edges, node and name.
        ParseResult parsed = parse(u"query ($id: Int) { Media(id: $id) { id __typename title { romaji } "
                                   u"characters { edges { node { name { full } } } } } }");
        QVERIFY(parsed.ok());
        addTypename(parsed.document);
        int sets = 0;
        eachSelectionSet(parsed.document.operations.front().selections, QStringLiteral("data"),
                         [&](const std::vector<Field> &selections, const QString &path) {
                             ++sets;
                             const auto typenames = std::count_if(selections.begin(), selections.end(), [](const Field &f) {
                                 // Only an unaliased __typename counts; exactly one is expected
                                 // per set.
                                 return f.name == u"__typename" && f.alias.isEmpty();
                             });
                             QVERIFY2(typenames == 1, qPrintable(path));
                         });
        QCOMPARE(sets, 7);
        // Added at the end; one already written stays where it was.
        const Field &media = parsed.document.operations.front().selections.front();
        // The __typename already written stays second, and none is appended after characters,
        // while title's set gets one at its end.
        QCOMPARE(media.selections.at(1).name, QStringLiteral("__typename"));
        QCOMPARE(media.selections.back().name, QStringLiteral("characters"));
        QCOMPARE(media.selections.at(2).selections.back().name, QStringLiteral("__typename"));
    }

    void resolvesArgumentsWithVariablesAndDefaults_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("arguments");

        // $search has no default and is not given, so the search argument is left out, while $id
        // inside the list becomes null.
        QTest::newRow("nothing given: defaults only, unbound arguments left out")
            << "{}" << R"({"page":1,"sort":["ROLE","ID"],"fixed":"X"})";
        QTest::newRow("given values win over defaults")
            << R"({"page":3,"search":"abc","sort":["ID"]})" << R"({"page":3,"search":"abc","sort":["ID"],"fixed":"X"})";
        QTest::newRow("explicit null is kept") << R"({"search":null})" << R"({"page":1,"search":null,"sort":["ROLE","ID"],"fixed":"X"})";
        QTest::newRow("variable inside a list literal")
            << R"({"id":7})" << R"({"page":1,"sort":["ROLE","ID"],"fixed":"X","ids":[7,2]})";
    }

    void resolvesArgumentsWithVariablesAndDefaults()
    {
        QFETCH(QString, given);
        QFETCH(QString, arguments);
        const ParseResult parsed = parse(u"query ($page: Int = 1, $search: String, $sort: [S] = [ROLE, ID], $id: Int) "
                                         u"{ f(page: $page, search: $search, sort: $sort, fixed: X, ids: [$id, 2]) }");
        QVERIFY2(parsed.ok(), qPrintable(parsed.error));
        const Operation &operation = *parsed.document.operation();
        const QJsonObject variables = variablesWithDefaults(operation, json(given.toUtf8().constData()));
        QJsonObject expected = json(arguments.toUtf8().constData());
        // Rows that do not list ids expect [null, 2]: an unbound variable inside a list literal
        // becomes null instead of being dropped.
        if (!expected.contains(QStringLiteral("ids")))
            expected.insert(QStringLiteral("ids"), QJsonArray{QJsonValue::Null, 2});
        // Variables are completed with defaults first, then substituted into the field's
        // arguments.
        QCOMPARE(resolveArguments(operation.selections.front(), variables), expected);
    }

    void integersKeepTheirExactValue()
    {
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly; the second literal
        // exceeds the qint64 range.
        const ParseResult parsed = parse(u"{ f(a: 9007199254740993, b: 99999999999999999999) }");
        QVERIFY(parsed.ok());
        const QJsonObject arguments = resolveArguments(parsed.document.operations.front().selections.front(), {});
        // The first integer comes back exactly as a 64-bit integer, and the second falls back to a
        // double.
        QCOMPARE(arguments.value(QStringLiteral("a")).toInteger(), Q_INT64_C(9007199254740993));
        QVERIFY(arguments.value(QStringLiteral("b")).toDouble() > 9e19);
    }

    void picksOperationsByName()
    {
        const ParseResult parsed = parse(u"query A { a } query B { b }");
        QVERIFY(parsed.ok());
        QCOMPARE(parsed.document.operation(QStringLiteral("B"))->selections.front().name, QStringLiteral("b"));
        // With two named operations, asking with no name gives null, and so does an unknown name.
        QVERIFY(!parsed.document.operation());
        QVERIFY(!parsed.document.operation(QStringLiteral("C")));
        QCOMPARE(rootTypeName(parsed.document.operations.front().kind), QStringLiteral("Query"));
    }
};

KETRA_TEST_MAIN(TestCatalogueDocument, .coreOnly = true)

#include "test_catalogue_document.moc"
