/*
 * Keeps one process-wide client pointer in a function-local static, reached only through
 * instance() and setInstance().
 */
#include "catalogue/graphql_client.h"

namespace {
GraphQLClient *&current()
{
    static GraphQLClient *client = nullptr;
    return client;
}
}

GraphQLClient *GraphQLClient::instance()
{
    return current();
}

void GraphQLClient::setInstance(GraphQLClient *client)
{
    current() = client;
}
