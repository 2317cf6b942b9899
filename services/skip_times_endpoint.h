#pragma once
#include "demo_catalogue.h"
#include "service_host.h"

/// "/skip-times/{malId}/{episode}", as a skip-times service of AniSkip's v2 API answers it, for
/// the demo titles by their MAL id: of every four ids, two get times measured on an episode as
/// long as the demo stream (30 s; one of them with a recap as well), one times measured on a
/// 1420 s episode, and one nothing ("found": false, 404). Ids of no demo title get 404 too.
void registerSkipTimesEndpoint(ServiceHost &host, const DemoCatalogue &catalogue);

namespace DemoSkipTimes {
/// How the demo service answers for a title with MAL id `malId`.
enum class Answer { Matching, MatchingWithRecap, OtherLength, Unknown };
[[nodiscard]] constexpr Answer answerFor(int malId) { return Answer(malId % 4); }
}
