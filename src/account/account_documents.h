#pragma once
#include <QString>

/// The account's GraphQL documents, read from the module's resources.
namespace AccountDocuments {
[[nodiscard]] const QString &viewer();
[[nodiscard]] const QString &mediaListCollection();
[[nodiscard]] const QString &mediaListEntry();
[[nodiscard]] const QString &saveMediaListEntry();
[[nodiscard]] const QString &deleteMediaListEntry();
/// Catalogue media by MyAnimeList ids (`ids`, at most 50 a page).
[[nodiscard]] const QString &mediaByMalIds();
/// The MyAnimeList id of one catalogue title.
[[nodiscard]] const QString &mediaMalId();
}
