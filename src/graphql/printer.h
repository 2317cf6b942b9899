#pragma once
// Documents printed back in the usual layout.
#include "graphql/document.h"

namespace GraphQL {

/// Prints a document in the usual layout: two-space indents, one selection a line.
[[nodiscard]] QString print(const Document &document);
[[nodiscard]] QString print(const Value &value);
[[nodiscard]] QString print(const TypeRef &type);

}
