// The document parser and printer: no input crashes them, and what they accept prints to a
// text that parses to the same print.
// fuzz-sources: src/graphql/document.cpp src/graphql/lexer.cpp src/graphql/parser.cpp src/graphql/printer.cpp src/graphql/values.cpp
// fuzz-seeds: src/catalogue/queries
// fuzz-dict: fuzz/graphql.dict
#include "graphql/graphql.h"

#include <cstdint>
#include <cstdlib>

namespace {
void resolveAll(const std::vector<GraphQL::Field> &selections, const QJsonObject &variables)
{
    for (const GraphQL::Field &field : selections) {
        (void)GraphQL::resolveArguments(field, variables);
        resolveAll(field.selections, variables);
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    GraphQL::ParseResult parsed = GraphQL::parse(text);
    if (!parsed.ok())
        return 0;
    for (const GraphQL::Operation &operation : parsed.document.operations)
        resolveAll(operation.selections, GraphQL::variablesWithDefaults(operation, {}));
    GraphQL::addTypename(parsed.document);
    const QString printed = GraphQL::print(parsed.document);
    const GraphQL::ParseResult again = GraphQL::parse(printed);
    if (!again.ok() || GraphQL::print(again.document) != printed)
        std::abort();
    return 0;
}
