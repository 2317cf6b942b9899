#pragma once
#include <QList>
#include <QString>

/// What an interval holds that a viewer may want to pass over.
enum class SkipKind { Opening, Ending, Recap, Preview };

/// Where an interval was learnt, in the order they are trusted.
enum class SkipOrigin { Chapters, Service, UserMark };

/// One stretch of an episode to skip, in seconds of the stream playing.
struct SkipInterval {
    SkipKind kind = SkipKind::Opening;
    SkipOrigin origin = SkipOrigin::Chapters;
    double start = 0;
    double end = 0;
    /// Measured on this very stream: it may be skipped without asking. A service's interval
    /// measured on an episode of another length is shown but only skipped when asked.
    bool trusted = true;

    [[nodiscard]] bool contains(double seconds) const { return seconds >= start && seconds < end; }
    [[nodiscard]] bool overlaps(const SkipInterval &other) const { return start < other.end && other.start < end; }
    /// The button's words: "Skip opening", with " (may be off)" when not trusted.
    [[nodiscard]] QString label() const;
    bool operator==(const SkipInterval &) const = default;
};

/// The word a kind is named by in the button ("opening", "ending", "recap", "preview").
[[nodiscard]] QString skipKindName(SkipKind kind);
