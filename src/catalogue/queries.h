#pragma once
#include <QString>

/// The three documents the application sends, read from the module's resources.
namespace CatalogueQueries {
[[nodiscard]] const QString &mediaPage();
[[nodiscard]] const QString &airingSchedule();
[[nodiscard]] const QString &mediaCharacters();
}
