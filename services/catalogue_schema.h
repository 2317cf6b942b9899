#pragma once
#include "catalogue_objects.h"
#include "graphql_executor.h"

#include <functional>

/// Registers the resolvers of the demo catalogue: the root fields `Page` and `Media`, the
/// page lists with their filters and page information, and the fields that take arguments or
/// depend on the clock. `now` answers the current Unix time.
void registerCatalogueSchema(GqlExecutor &executor, const CatalogueObjects &objects, std::function<qint64()> now);
