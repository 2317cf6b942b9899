#pragma once
#include "catalogue_objects.h"
#include "demo_lists.h"
#include "graphql_executor.h"
#include "service_host.h"

/// Answers one GraphQL request body: {"query", "variables", "operationName"}. Documents with
/// syntax faults, fields the demo catalogue does not have or wrong argument values get
/// {"errors": [...], "data": null} with status 400, as AniList does.
[[nodiscard]] ServiceResponse answerGraphQL(const GqlExecutor &executor, const ServiceRequest &request);

/// "/graphql": the AniList endpoint over the demo catalogue and accounts (POST only). A request
/// with a token that was not handed out is answered 400 "Invalid token", as AniList does.
void registerCatalogueEndpoint(ServiceHost &host, const CatalogueObjects &objects, DemoAccounts &accounts);
