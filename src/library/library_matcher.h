#pragma once
#include "library/library_store.h"
#include "library/title_match.h"

#include <QCoro/QCoroTask>
#include <QList>

class GraphQLClient;

/// Looks series up through the catalogue's search: one lookup a series, up to
/// `kSeriesPerRequest` of them as aliased `Page(search: …)` fields of one document. Series that
/// find nothing good enough are searched again by their shorter titles, and the media a season
/// or a continued numbering leads to are fetched by id, each round batched the same way.
namespace LibraryMatcher {
inline constexpr int kSeriesPerRequest = 10;
/// The document that looks up `count` series, bound to the variables "s0", "s1", ….
[[nodiscard]] QString document(int count);
/// The document that fetches `count` media by id, bound to the variables "m0", "m1", ….
[[nodiscard]] QString mediaDocument(int count);
/// The match of each series whose lookups were answered: the best media at or above the
/// threshold (moved along its seasons as the names ask), else none ("Unmatched"), each with its
/// reason and candidates. Series of a failed request are left out, to be looked up again later.
/// The media matched or offered as candidates come along, so that their facts can be kept.
struct Answer {
    QList<SeriesMatch> matches;
    QList<QJsonObject> media;
};
QCoro::Task<Answer> match(GraphQLClient &client, QList<SeriesQuery> series);
}
