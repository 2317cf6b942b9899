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
/// The media of the ids "ids" (at most "size" of them), with the fields of the media page.
[[nodiscard]] const QString &libraryMedia();
/// What a screen says when the catalogue gave no data.
inline const QString kCannotReach = QStringLiteral("Cannot reach AniList");
/// The list `key` under "Page" of an answer's data: empty for a null list; throws KetraError
/// ("Cannot reach AniList") without data, and when "Page" is missing or `key` is not a list.
[[nodiscard]] QJsonArray pageList(const std::optional<QJsonObject> &data, const QString &key);
}
