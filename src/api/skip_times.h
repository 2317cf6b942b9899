#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

/// One interval a skip-times service knows for an episode, as its v2 API says it.
struct SkipTimesEntry {
    /// "op", "ed", "mixed-op", "mixed-ed" or "recap".
    QString skipType;
    double startTime = 0;
    double endTime = 0;
    /// The length of the episode the interval was measured on, in seconds.
    double episodeLength = 0;
    QString skipId;
    bool operator==(const SkipTimesEntry &) const = default;
};

/// What is known of one episode's skip times.
struct SkipTimes {
    enum class State {
        /// The service knows intervals for the episode.
        Known,
        /// The service knows nothing of the episode ("found": false, or 404).
        NothingKnown,
        /// No answer to go by: off, no MAL id, a failure, a stall, a wrong shape. Not kept.
        Unavailable,
    };
    State state = State::Unavailable;
    QList<SkipTimesEntry> entries;
    /// Whether the answer came from the store rather than the service.
    bool cached = false;

    /// Reads an answer of the v2 API; a body of another shape is Unavailable.
    [[nodiscard]] static SkipTimes fromAnswer(int status, const QByteArray &body);
    /// The entries as JSON, the way the store keeps them, and back.
    [[nodiscard]] QByteArray entriesJson() const;
    [[nodiscard]] static QList<SkipTimesEntry> entriesFromJson(const QByteArray &json);
};
