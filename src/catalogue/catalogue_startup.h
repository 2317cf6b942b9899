#pragma once
#include <QString>

/// The catalogue store's file, named after the box "graphqlClientStore", in the data directory.
[[nodiscard]] QString catalogueStorePath();
/// Opens the catalogue store, makes the client and publishes it as GraphQLClient::instance(). A store
/// that cannot be opened is replaced by an empty one, so start-up always goes on.
void openCatalogue();
