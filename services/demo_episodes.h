#pragma once
#include "demo_catalogue.h"

#include <QList>
#include <QString>

/// What the episode services share about episodes of the demo titles.
namespace DemoEpisodes {
/// The invented name of episode `number`.
[[nodiscard]] QString name(const DemoTitle &title, int number);
/// 1..count in an order shuffled by `seed` (the services do not promise any order).
[[nodiscard]] QList<int> shuffled(int count, std::uint64_t seed);
/// An instant as ISO 8601 in UTC with a "Z", as the episode services write dates.
[[nodiscard]] QString isoUtc(qint64 seconds);
/// The title and episode whose stream is the broken demo stream in every episode service:
/// episode 2 of the first title with twelve episodes out (one that both services carry).
[[nodiscard]] bool isBrokenEpisode(const DemoCatalogue &catalogue, const DemoTitle &title, int number, qint64 now);
/// Episode 3 of every title carries several tracks: its HLS stream has two audio renditions,
/// and the Kaguya service also offers it as an MKV with embedded subtitle tracks.
[[nodiscard]] constexpr bool isTracksEpisode(int number) { return number == 3; }
}
