/*
 * Helpers on the parsed document tree: picking an operation, adding __typename to selection sets,
 * and naming an operation kind's root type.
 */
#include "graphql/document.h"

namespace GraphQL {

namespace {

void addTypenameTo(std::vector<Field> &selections)
{
    bool present = false;
    for (Field &field : selections) {
        if (!field.selections.empty())
            addTypenameTo(field.selections);
        // Nested sets are handled first; an alias named __typename also counts as present, and a
        // missing one is appended last. Leaf fields get none.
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
    if (name.isEmpty())
        return operations.size() == 1 ? &operations.front() : nullptr;
    for (const Operation &candidate : operations) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

void addTypename(Document &document)
{
    for (Operation &operation : document.operations)
        addTypenameTo(operation.selections);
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
    // Reached only for a value outside the enum.
    return {};
}

}
