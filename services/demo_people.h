#pragma once
#include "demo_catalogue.h"
#include "demo_random.h"

/// The voice actors of the demo catalogue: Japanese ones first, then dub actors.
[[nodiscard]] QList<DemoStaff> makeDemoStaff();

/// Counters that keep character and edge ids unique across the catalogue.
struct DemoPeopleIds {
    int nextCharacter = 50001;
    int nextEdge = 90001;
};

/// `count` characters in relevance order (main roles first); some have no voice at all,
/// some a Japanese and an English voice.
[[nodiscard]] QList<DemoCharacter> makeDemoCharacters(DemoRandom &rng, int count, const QList<DemoStaff> &staff,
                                                      DemoPeopleIds &ids);
