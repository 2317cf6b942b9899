#pragma once
#include "playback/skip_interval.h"

#include <QList>
#include <QString>

/// The openings and endings the user marked, kept per title and episode in the preferences
/// (under "skipMarks"): something the user made, so it lives with their settings, not in a cache.
namespace SkipMarks {
/// The marks of episode `episode` of title `mediaId`.
[[nodiscard]] QList<SkipInterval> of(const QString &mediaId, int episode);
/// Adds a mark; one of the same kind that it overlaps is replaced.
void add(const QString &mediaId, int episode, const SkipInterval &mark);
}
