#pragma once
#include <QString>
#include <QStringView>
#include <optional>

/// What a release's file name tells: "[Group] Title S2 - 05v2 (1080p) [ABCD1234].mkv".
/// Absent parts are empty texts, zero numbers or no episode.
struct ReleaseName {
    QString group;
    QString title;
    std::optional<double> episode;      // 5, or 2.5 for a recap between episodes
    std::optional<double> lastEpisode;  // the end of a range "01-02"
    int version = 0;                    // 2 for "05v2"
    int season = 0;
    int year = 0;
    QString resolution;  // "1080p"
    QString checksum;    // eight hexadecimal digits, upper case
    QString extension;   // lower case, without the dot
    QString extra;       // an extra's kind ("OP", "ED", "NCOP", "PV", ...); empty for an episode

    bool operator==(const ReleaseName &) const = default;
};

/// Parses one file name (no folders).
[[nodiscard]] ReleaseName parseReleaseName(QStringView fileName);

/// Parses a file's path relative to its library folder ("Show Title (2021)/Season 2/01.mkv"):
/// when the file name holds no title, the nearest folder names give title, season and year.
[[nodiscard]] ReleaseName parseReleasePath(QStringView relativePath);
