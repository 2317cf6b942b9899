#pragma once
// The parser of executable documents.
#include "graphql/document.h"

namespace GraphQL {

/// The result of parsing: the document, or the first fault with its place.
struct ParseResult {
    Document document;
    QString error;
    int line = 0;
    int column = 0;
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

/// Parses an executable document (operations only; fragments and directives are refused).
[[nodiscard]] ParseResult parse(QStringView text);

}
