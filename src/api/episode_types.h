#pragma once
#include <QList>
#include <QString>
#include <optional>

/// One episode as a source offers it.
struct Episode {
    /// The episode number: sort key, history value and what a change of provider looks for.
    int number = 0;
    /// The name shown.
    QString name;
    /// The provider that serves the stream; some open without a format hint.
    QString provider;
    /// The source's own handles of the episode and of its anime (opaque to everyone else).
    QString episodeKey;
    QString mediaKey;

    bool operator==(const Episode &) const = default;
};

/// One provider of an anime with its episodes.
struct Provider {
    /// The name shown in the provider list.
    QString name;
    /// The source's id of the provider's row; one containing "-dub" is dubbed.
    QString id;
    /// Rank counting from 1 where the source ranks its providers (0: none).
    int rank = 0;
    QList<Episode> episodes;

    [[nodiscard]] bool dubbed() const { return id.contains(QLatin1String("-dub")); }
    bool operator==(const Provider &) const = default;
};

/// One playable stream of an episode.
struct Stream {
    /// The address to play.
    QString file;
    /// "hls", "dash" or another type.
    QString type;
    /// Quality label; may be empty.
    QString label;

    /// The label, or the type when there is none.
    [[nodiscard]] QString shownLabel() const { return label.isEmpty() ? type : label; }
    bool operator==(const Stream &) const = default;
};

/// One subtitle track of an episode (WebVTT).
struct Subtitle {
    QString language;
    QString file;
    QString lang;

    bool operator==(const Subtitle &) const = default;
};

/// The streams and subtitles of one episode; a list the answer did not have is none.
struct EpisodeStreams {
    std::optional<QList<Stream>> streams;
    std::optional<QList<Subtitle>> subtitles;
};
