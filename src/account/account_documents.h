#pragma once
#include <QString>

/// The account's GraphQL documents, read from the module's resources.
namespace AccountDocuments {
[[nodiscard]] const QString &viewer();
[[nodiscard]] const QString &mediaListCollection();
[[nodiscard]] const QString &mediaListEntry();
[[nodiscard]] const QString &saveMediaListEntry();
[[nodiscard]] const QString &deleteMediaListEntry();
}
