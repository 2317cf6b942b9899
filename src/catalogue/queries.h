#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

/// The three documents the application sends, read from the module's resources.
namespace CatalogueQueries {
[[nodiscard]] const QString &mediaPage();
[[nodiscard]] const QString &airingSchedule();
[[nodiscard]] const QString &mediaCharacters();
/// The list `key` under "Page" of an answer's data: empty without data or for a null list;
/// throws KetraError when "Page" is missing or `key` is not a list.
[[nodiscard]] QJsonArray pageList(const std::optional<QJsonObject> &data, const QString &key);
}
