#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>

/// A series as the matcher looks it up: parsed title, season and year.
struct SeriesQuery {
    QString key;
    QString title;
    int season = 0;
    int year = 0;
};

/// How alike two titles are, 0..1: the Dice coefficient of their folded letter pairs.
[[nodiscard]] double titleSimilarity(QStringView a, QStringView b);

/// How well a catalogue media (with `title` {romaji english native}, `synonyms`, `seasonYear`)
/// fits a series: the best similarity over its titles and synonyms, with the season number
/// part of the title when the series has one, less when the year differs.
[[nodiscard]] double matchScore(const SeriesQuery &series, const QJsonObject &media);

/// The least score that counts as a match.
inline constexpr double kMatchThreshold = 0.72;
