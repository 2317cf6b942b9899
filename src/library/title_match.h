#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>

/// A series as the matcher looks it up: parsed title, season and year, and what its files tell
/// of its format and numbering.
struct SeriesQuery {
    QString key;
    QString title;
    int season = 0;
    int year = 0;
    /// The highest episode number among its files; 0 when none has one.
    double lastEpisode = 0;
    /// The catalogue format its names point to ("MOVIE", "OVA"); empty when they say nothing.
    QString format;
};

/// How alike two titles are, 0..1: the Dice coefficient of their folded letter pairs.
[[nodiscard]] double titleSimilarity(QStringView a, QStringView b);

/// How well a catalogue media (with `title` {romaji english native}, `synonyms`, `seasonYear`,
/// `format`) fits a series: the best similarity over its titles and synonyms, with the season
/// number part of the title when the series has one; less when the year or the format differs,
/// a little more when they agree. Not clamped, so that agreeing facts break ties.
[[nodiscard]] double matchScore(const SeriesQuery &series, const QJsonObject &media);

/// The title and its shorter forms, longest first: without what follows " - ", ":" or an opening
/// bracket, and without a trailing "Movie", "Film" or "OVA". No form is empty or repeated.
[[nodiscard]] QStringList shorterTitles(const QString &title);

/// The catalogue format a title's words point to: "MOVIE" for "Movie", "Film", "Gekijouban",
/// "劇場版"; "OVA" for "OVA", "OAD"; empty otherwise. `extra` is the release's extra kind.
[[nodiscard]] QString formatHint(const QString &title, const QString &extra = {});

/// The least score that counts as a match.
inline constexpr double kMatchThreshold = 0.72;
