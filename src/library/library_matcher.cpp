/*
 * Matches scanned series to catalogue media through batched GraphQL queries. match first runs
 * searchRounds, which searches each series by its first title form and then by its later forms
 * until a candidate reaches kMatchThreshold or no form is left; every media seen goes into one
 * KnownMedia table. It then asks decideSeries about each series again and again. A series that
 * needs one more media id waits while all such ids are fetched in one batch, for up to kWalkRounds
 * fetches. Series whose search failed, or whose needed media never arrived, are left out of the
 * answer.
 */
#include "library/library_matcher.h"
#include "catalogue/graphql_client.h"
#include "core/log.h"
#include "library/season_walk.h"

#include <QJsonArray>
#include <QSet>

namespace {
// The perPage of each search, so each series gets at most this many candidates.
constexpr int kCandidates = 8;
// Seasons and sequels a series may need fetched one after the other.
constexpr int kWalkRounds = 8;

// Every search and fetch asks for these fields; the relation edges carry each related node's id,
// format and episodes for decideSeries.
const QString &mediaFields()
{
    static const QString fields = QStringLiteral(
        "id title { romaji english native userPreferred } synonyms format episodes seasonYear isAdult siteUrl "
        "coverImage { extraLarge large medium color } bannerImage relations { edges { relationType node { id format episodes } } }");
    return fields;
}

// One series on its way: the title forms left to search and the best answer so far.
struct Pending {
    SeriesQuery query;
    QStringList forms;
    // Index into forms of the form that the current round searches.
    int form = 0;
    // The form whose answers gave best; candidates holds those answers, and decideSeries later
    // judges them against this form.
    QString searchedAs;
    QJsonArray candidates;
    // With no candidates bestScore is -1, which is not above -1, so an empty answer leaves
    // searchedAs and candidates as they started.
    double best = -1;
    // Set when a request for this series got no answer; match then leaves the series out.
    bool failed = false;
};

// Answers each text's candidates in order, none for a text whose request failed.
QCoro::Task<QList<std::optional<QJsonArray>>> searchAll(GraphQLClient &client, QStringList texts)
{
    QList<std::optional<QJsonArray>> out;
    // Texts are sent in batches of kSeriesPerRequest: 23 texts make requests of 10, 10 and 3, and
    // out keeps one entry per text in the same order.
    for (qsizetype first = 0; first < texts.size(); first += LibraryMatcher::kSeriesPerRequest) {
        const QStringList batch = texts.mid(first, LibraryMatcher::kSeriesPerRequest);
        QJsonObject variables;
        for (qsizetype i = 0; i < batch.size(); ++i)
            variables.insert(QStringLiteral("s%1").arg(i), batch.at(i));
        const std::optional<QJsonObject> data = co_await client.query(LibraryMatcher::document(int(batch.size())), variables);
        if (!data)
            qCWarning(lcLibrary) << "library lookup of" << batch.size() << "series got no answer";
        for (qsizetype i = 0; i < batch.size(); ++i) {
            // Alias sN holds the Nth text's Page; a missing alias gives an empty array, which
            // counts as an answer and not as a failure.
            if (data)
                out.append(data->value(QStringLiteral("s%1").arg(i)).toObject().value(QStringLiteral("media")).toArray());
            else
                out.append(std::nullopt);
        }
    }
    co_return out;
}

// Fetches media by id into `known`; those of a failed request stay unknown.
QCoro::Task<> fetchMedia(GraphQLClient &client, QList<int> ids, KnownMedia &known)
{
    for (qsizetype first = 0; first < ids.size(); first += LibraryMatcher::kSeriesPerRequest) {
        const QList<int> batch = ids.mid(first, LibraryMatcher::kSeriesPerRequest);
        QJsonObject variables;
        for (qsizetype i = 0; i < batch.size(); ++i)
            variables.insert(QStringLiteral("m%1").arg(i), batch.at(i));
        const std::optional<QJsonObject> data = co_await client.query(LibraryMatcher::mediaDocument(int(batch.size())), variables);
        if (!data) {
            qCWarning(lcLibrary) << "library lookup of" << batch.size() << "related media got no answer";
            // A failed batch is not retried; its ids simply stay out of known.
            continue;
        }
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QJsonObject media = data->value(QStringLiteral("m%1").arg(i)).toObject();
            // An empty object, such as a null Media, is not kept.
            if (!media.isEmpty())
                known.insert(batch.at(i), media);
        }
    }
}

double bestScore(const SeriesQuery &series, const QString &searchedAs, const QJsonArray &candidates)
{
    // Scores the candidates as if the series' title were the searched form, so each form is judged
    // by what it actually searched.
    SeriesQuery scored = series;
    scored.title = searchedAs;
    double best = -1;
    for (const QJsonValue &candidate : candidates)
        best = std::max(best, matchScore(scored, candidate.toObject()));
    return best;
}

// Searches every series, then the ones that found nothing good enough by their next shorter
// form, until each has a match or no form is left.
QCoro::Task<> searchRounds(GraphQLClient &client, QList<Pending> &all, KnownMedia &known)
{
    // Indices into all of the series still searching; each round sends one text per index.
    QList<qsizetype> searching;
    for (qsizetype i = 0; i < all.size(); ++i)
        searching.append(i);
    while (!searching.isEmpty()) {
        QStringList texts;
        for (qsizetype i : std::as_const(searching))
            texts.append(all.at(i).forms.at(all.at(i).form));
        const QList<std::optional<QJsonArray>> answers = co_await searchAll(client, texts);
        QList<qsizetype> again;
        for (qsizetype n = 0; n < searching.size(); ++n) {
            Pending &series = all[searching.at(n)];
            if (!answers.at(n)) {
                // A failed series leaves the rounds for good; match ignores any best it kept from
                // earlier rounds.
                series.failed = true;
                continue;
            }
            for (const QJsonValue &media : *answers.at(n))
                known.insert(media[QStringLiteral("id")].toInt(), media.toObject());
            const QString form = series.forms.at(series.form);
            const double best = bestScore(series.query, form, *answers.at(n));
            // Only a strictly better score replaces the kept answer, so a later form that merely
            // ties keeps the earlier form's candidates.
            if (best > series.best) {
                series.best = best;
                series.searchedAs = form;
                series.candidates = *answers.at(n);
            }
            // With three forms all scoring below the threshold, form goes 0, 1, 2 and then 3,
            // which ends the series after three searches.
            if (series.best < kMatchThreshold && ++series.form < series.forms.size())
                again.append(searching.at(n));
        }
        searching = again;
    }
}
}

QString LibraryMatcher::document(int count)
{
    QStringList variables;
    QString fields;
    for (int i = 0; i < count; ++i) {
        variables.append(QStringLiteral("$s%1: String").arg(i));
        // For count 2 the query declares $s0 and $s1 and has aliases s0 and s1, each an anime
        // search of up to kCandidates results.
        fields += QStringLiteral("  s%1: Page(perPage: %2) { media(search: $s%1, type: ANIME) { %3 } }\n")
                      .arg(i)
                      .arg(kCandidates)
                      .arg(mediaFields());
    }
    return QStringLiteral("query LibraryMatch(%1) {\n%2}\n").arg(variables.join(QStringLiteral(", ")), fields);
}

QString LibraryMatcher::mediaDocument(int count)
{
    QStringList variables;
    QString fields;
    for (int i = 0; i < count; ++i) {
        variables.append(QStringLiteral("$m%1: Int").arg(i));
        fields += QStringLiteral("  m%1: Media(id: $m%1, type: ANIME) { %2 }\n").arg(i).arg(mediaFields());
    }
    return QStringLiteral("query LibraryMedia(%1) {\n%2}\n").arg(variables.join(QStringLiteral(", ")), fields);
}

QCoro::Task<LibraryMatcher::Answer> LibraryMatcher::match(GraphQLClient &client, QList<SeriesQuery> series)
{
    QList<Pending> all;
    for (const SeriesQuery &query : std::as_const(series))
        all.append({query, shorterTitles(query.title), 0, query.title, {}, -1, false});
    KnownMedia known;
    co_await searchRounds(client, all, known);

    QList<SeriesMatch> out;
    QList<qsizetype> open;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (!all.at(i).failed)
            open.append(i);
    }
    // Each round fetches, in one batch, the next media every open series needs. A series whose
    // media did not come is left out, to be looked up again later.
    QSet<int> asked;
    // round runs up to kWalkRounds inclusive; the last pass only collects decided matches and
    // fetches no more media.
    for (int round = 0; round <= kWalkRounds && !open.isEmpty(); ++round) {
        QList<qsizetype> waiting;
        QSet<int> needed;
        for (qsizetype i : std::as_const(open)) {
            const Pending &pending = all.at(i);
            const SeasonStep step = decideSeries(pending.query, pending.searchedAs, pending.candidates, known);
            if (step.match) {
                out.append(*step.match);
            } else if (round < kWalkRounds && !asked.contains(step.needs)) {
                needed.insert(step.needs);
                waiting.append(i);
            }
        }
        QList<int> ids(needed.begin(), needed.end());
        // Sorting gives the fetch a fixed order instead of QSet's iteration order.
        std::sort(ids.begin(), ids.end());
        asked.unite(needed);
        if (!ids.isEmpty())
            co_await fetchMedia(client, ids, known);
        open = waiting;
    }
    Answer answer{out, {}};
    // known.value gives an empty object for an id that was never fetched, and an id shared by
    // several matches is appended once for each.
    for (const SeriesMatch &match : std::as_const(out)) {
        for (const ChainLink &link : match.chain)
            answer.media.append(known.value(link.mediaId));
        for (const MatchCandidate &candidate : match.candidates)
            answer.media.append(known.value(candidate.mediaId));
    }
    co_return answer;
}
