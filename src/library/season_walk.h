#pragma once
#include "library/library_store.h"
#include "library/title_match.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

/// The catalogue media the matcher has seen by id: the search answers' and those it fetched,
/// each with its `relations` (edges of `relationType` and a node with `id`, `format`, `episodes`).
using KnownMedia = QHash<int, QJsonObject>;

/// Where deciding one series has come to: its match, or the id of a media it needs to see first.
struct SeasonStep {
    std::optional<SeriesMatch> match;
    int needs = 0;
};

/// Decides a series' match from the candidates its search found (searched for as `searchedAs`):
/// the best title at or above the threshold; for a season past the first, the entry that many
/// sequels (format TV) after the first season; numbering past an entry's episodes runs on into
/// its sequels. Keeps the best three candidates and says why in the match's reason.
[[nodiscard]] SeasonStep decideSeries(const SeriesQuery &series, const QString &searchedAs, const QJsonArray &candidates,
                                      const KnownMedia &known);

/// The TV entry related to `media` as `relationType` ("SEQUEL", "PREQUEL"); 0 for none.
[[nodiscard]] int relatedTv(const QJsonObject &media, QStringView relationType);
