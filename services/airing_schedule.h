#pragma once
#include "demo_catalogue.h"

#include <QList>
#include <optional>

/// One broadcast of one episode.
struct AiringEntry {
    int id = 0;
    qint64 airingAt = 0;
    int episode = 0;
    int mediaId = 0;
};

/// Whether a title is broadcast episode by episode (series, not films or clips).
[[nodiscard]] bool hasBroadcasts(const DemoTitle &title);
/// Every broadcast with `from` <= airingAt <= `to`, in time order (then id). Titles that go on
/// without a planned end are announced four weeks past `now`.
[[nodiscard]] QList<AiringEntry> airingsBetween(const DemoCatalogue &catalogue, qint64 from, qint64 to, qint64 now);
/// The first broadcast of a title after `now`, if any.
[[nodiscard]] std::optional<AiringEntry> nextAiring(const DemoTitle &title, qint64 now);
