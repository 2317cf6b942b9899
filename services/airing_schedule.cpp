/*
 * Derives broadcast entries from each title's own schedule, using airingAt for the time of an
 * episode and airedCount for how many have aired by an instant. airingsBetween collects the
 * entries of every broadcast title in a window, capping open-ended titles at four weeks past now,
 * then sorts them. nextAiring picks the episode right after those already aired.
 */
#include "airing_schedule.h"

#include <algorithm>
#include <limits>

namespace {
AiringEntry entryOf(const DemoTitle &title, int episode)
{
    // The id joins title and episode: title 21, episode 3 gives 21003.
    return {title.id * 1000 + episode, title.airingAt(episode), episode, title.id};
}

void appendBroadcasts(const DemoTitle &title, qint64 from, qint64 to, QList<AiringEntry> &out)
{
    // The first episode at or after `from`: one past those aired by the second before it.
    int episode = from == std::numeric_limits<qint64>::min() ? 1 : title.airedCount(from - 1) + 1;
    // A title without lastEpisode stops only once an episode airs after `to`, so callers must pass
    // a finite `to`.
    for (; !title.lastEpisode || episode <= *title.lastEpisode; ++episode) {
        const qint64 at = title.airingAt(episode);
        if (at > to)
            break;
        if (at >= from)
            out.append(entryOf(title, episode));
    }
}
}

bool hasBroadcasts(const DemoTitle &title)
{
    return title.format == QLatin1String("TV") || title.format == QLatin1String("TV_SHORT")
        || title.format == QLatin1String("ONA");
}

QList<AiringEntry> airingsBetween(const DemoCatalogue &catalogue, qint64 from, qint64 to, qint64 now)
{
    constexpr qint64 announced = 28 * 86400;
    QList<AiringEntry> out;
    for (const DemoTitle &title : catalogue.titles()) {
        if (hasBroadcasts(title))
            appendBroadcasts(title, from, title.lastEpisode ? to : qMin(to, now + announced), out);
    }
    std::sort(out.begin(), out.end(), [](const AiringEntry &a, const AiringEntry &b) {
        // Equal times fall back to id, so titles with simultaneous broadcasts always come out in
        // the same order.
        return a.airingAt != b.airingAt ? a.airingAt < b.airingAt : a.id < b.id;
    });
    return out;
}

std::optional<AiringEntry> nextAiring(const DemoTitle &title, qint64 now)
{
    if (!hasBroadcasts(title))
        return std::nullopt;
    const int episode = title.airedCount(now) + 1;
    if (title.lastEpisode && episode > *title.lastEpisode)
        return std::nullopt;
    return entryOf(title, episode);
}
