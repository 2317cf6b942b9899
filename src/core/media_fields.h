#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

/// The display title of a record of either shape; "  👾  " when it has none.
[[nodiscard]] QString getEnimeTitle(const QJsonObject &record);
/// The cover address of a record of either shape (the record's own "coverImage" when `cover`);
/// an empty text when it has none.
[[nodiscard]] QString getEnimeImage(const QJsonObject &record, bool cover = false);
/// A description's HTML without its pictures: every `<img>` tag is taken out, so that showing the
/// text never fetches an image.
[[nodiscard]] QString withoutImages(const QString &html);
/// A description's HTML as it is shown: without its pictures, and without `<style>` and `<script>`
/// elements, whose contents would otherwise show as text.
[[nodiscard]] QString shownDescription(const QString &html);
/// A JSON value as text interpolation writes it ("3", "null", "2.5", "true").
[[nodiscard]] QString interpolated(const QJsonValue &value);
/// A score out of 100 as a mark out of ten, written as a real number ("8.5" for 85, "8.0" for 80);
/// nothing when the score is missing, null or no number.
[[nodiscard]] std::optional<QString> scoreText(const QJsonValue &averageScore);
