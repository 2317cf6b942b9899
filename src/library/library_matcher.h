#pragma once
#include "library/library_store.h"
#include "library/title_match.h"

#include <QCoro/QCoroTask>
#include <QList>

class GraphQLClient;

/// Looks series up through the catalogue's search: one lookup a series, up to
/// `kSeriesPerRequest` of them as aliased `Page(search: …)` fields of one document.
namespace LibraryMatcher {
inline constexpr int kSeriesPerRequest = 10;
/// The document that looks up `count` series, bound to the variables "s0", "s1", ….
[[nodiscard]] QString document(int count);
/// The match of each series whose lookup was answered: the best media at or above the
/// threshold, else none ("Unmatched"). Series of a failed request are left out, to be looked
/// up again later.
QCoro::Task<QList<SeriesMatch>> match(GraphQLClient &client, QList<SeriesQuery> series);
}
