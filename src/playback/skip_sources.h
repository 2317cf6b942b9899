#pragma once
#include "api/skip_times.h"
#include "playback/skip_interval.h"

#include <QList>

/// An interval a skip-times service knows, with the length of the episode it was measured on.
struct MeasuredInterval {
    SkipKind kind = SkipKind::Opening;
    double start = 0;
    double end = 0;
    /// The length of the episode the interval was measured on, in seconds; 0 when not said.
    double episodeLength = 0;
    bool operator==(const MeasuredInterval &) const = default;
};

namespace SkipSources {
/// How far a service's episode length may be from the stream's for its times to hold.
inline constexpr double kLengthTolerance = 5.0;

/// The service's entries with their kinds ("op" and "mixed-op" are openings, and so on).
[[nodiscard]] QList<MeasuredInterval> measured(const QList<SkipTimesEntry> &entries);

/// The service's intervals for a stream of `duration` seconds: trusted only when measured on an
/// episode within 5 s of that length (never while the duration is unknown).
[[nodiscard]] QList<SkipInterval> fromService(const QList<MeasuredInterval> &measured, double duration);

/// The intervals of the three sources in their order: the file's chapters, then the service,
/// then the user's marks. An interval is left out where it overlaps a trusted one of an earlier
/// source; an untrusted one gives way to a later trusted one it overlaps. Sorted by start.
[[nodiscard]] QList<SkipInterval> combine(const QList<SkipInterval> &chapters, const QList<SkipInterval> &service,
                                          const QList<SkipInterval> &marks);

/// The interval the position `seconds` lies in, if any.
[[nodiscard]] const SkipInterval *at(const QList<SkipInterval> &intervals, double seconds);
}
