#pragma once
#include <QJsonObject>
#include <QString>

/// The display title of a record of either shape; "  👾  " when it has none.
[[nodiscard]] QString getEnimeTitle(const QJsonObject &record);
/// The cover address of a record of either shape (the record's own "coverImage" when `cover`);
/// an empty text when it has none.
[[nodiscard]] QString getEnimeImage(const QJsonObject &record, bool cover = false);
