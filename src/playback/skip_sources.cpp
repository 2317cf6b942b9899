/*
 * Turns a service's entries into intervals, judges whether their times fit the stream, merges them
 * with chapter intervals and user marks, and finds the interval at a position. combine takes its
 * sources in the order of trust, and at searches a list in its stored order.
 */
#include "playback/skip_sources.h"

#include <algorithm>
#include <cmath>

QList<MeasuredInterval> SkipSources::measured(const QList<SkipTimesEntry> &entries)
{
    QList<MeasuredInterval> out;
    for (const SkipTimesEntry &entry : entries) {
        // Matching by suffix makes "op" and "mixed-op" openings and "ed" and "mixed-ed" endings.
        // Any other type becomes a recap.
        const SkipKind kind = entry.skipType.endsWith(QLatin1String("op"))   ? SkipKind::Opening
                              : entry.skipType.endsWith(QLatin1String("ed")) ? SkipKind::Ending
                                                                             : SkipKind::Recap;
        out.append({kind, entry.startTime, entry.endTime, entry.episodeLength});
    }
    return out;
}

QList<SkipInterval> SkipSources::fromService(const QList<MeasuredInterval> &measured, double duration)
{
    QList<SkipInterval> intervals;
    for (const MeasuredInterval &item : measured) {
        if (item.end <= item.start)
            continue;
        // A service measurement of 1420 s against a 1424 s stream differs by 4, so it is trusted.
        // Against 1430 s the difference is 10, so it is not. A length of 0 on either side is never
        // trusted.
        const bool fits = duration > 0 && item.episodeLength > 0 && std::abs(item.episodeLength - duration) <= kLengthTolerance;
        intervals.append({item.kind, SkipOrigin::Service, item.start, item.end, fits});
    }
    return intervals;
}

QList<SkipInterval> SkipSources::combine(const QList<SkipInterval> &chapters, const QList<SkipInterval> &service,
                                         const QList<SkipInterval> &marks)
{
    QList<SkipInterval> kept;
    for (const QList<SkipInterval> *source : {&chapters, &service, &marks}) {
        for (const SkipInterval &interval : *source) {
            // A trusted earlier interval blocks any later one it overlaps, trusted or not.
            const bool blocked = std::any_of(kept.begin(), kept.end(), [&interval](const SkipInterval &earlier) {
                return earlier.trusted && earlier.overlaps(interval);
            });
            if (blocked)
                continue;
            if (interval.trusted)
                kept.removeIf([&interval](const SkipInterval &earlier) { return earlier.overlaps(interval); });
            kept.append(interval);
        }
    }
    // Sorted by start only; overlapping untrusted intervals can remain side by side.
    std::sort(kept.begin(), kept.end(), [](const SkipInterval &a, const SkipInterval &b) { return a.start < b.start; });
    return kept;
}

const SkipInterval *SkipSources::at(const QList<SkipInterval> &intervals, double seconds)
{
    // The first interval holding the position, with start included and end excluded. The pointer
    // points into the given list.
    const auto found = std::find_if(intervals.begin(), intervals.end(), [seconds](const SkipInterval &interval) { return interval.contains(seconds); });
    return found == intervals.end() ? nullptr : &*found;
}
