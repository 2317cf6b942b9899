/*
 * Picks the catalogue media a parsed series matches and writes a readable reason for the choice.
 * decideSeries ranks the searched candidates by matchScore and rejects a best score below
 * kMatchThreshold. For a TV title past its first season, it walks PREQUEL links back to the first
 * season and then SEQUEL links forward. It then follows further sequels while the series' last
 * episode runs past the episodes counted so far. Relations come only from KnownMedia; when a
 * needed media is missing, the call returns no match and that media's id instead.
 */
#include "library/season_walk.h"

#include <algorithm>

namespace {
// How many of the best-ranked candidates are reported in the match, each with its score clamped to
// 0..1.
constexpr int kKeptCandidates = 3;
// Bounds a walk along relations the catalogue could make circular.
constexpr int kLongestWalk = 20;

struct Ranked {
    QJsonObject media;
    double score = 0;
};

int idOf(const QJsonObject &media)
{
    return media.value(QStringLiteral("id")).toInt();
}

int episodesOf(const QJsonObject &media)
{
    return media.value(QStringLiteral("episodes")).toInt();
}

QString romajiOf(const QJsonObject &media)
{
    return media.value(QStringLiteral("title")).toObject().value(QStringLiteral("romaji")).toString();
}

QList<Ranked> ranked(const SeriesQuery &series, const QJsonArray &candidates)
{
    QList<Ranked> out;
    for (const QJsonValue &candidate : candidates)
        out.append({candidate.toObject(), matchScore(series, candidate.toObject())});
    // The stable sort keeps the catalogue's order among equal scores, so the first result wins a
    // tie.
    std::stable_sort(out.begin(), out.end(), [](const Ranked &a, const Ranked &b) { return a.score > b.score; });
    return out;
}

QString number(double value)
{
    // Two decimals, so a score of 0.4 reads "0.40" in a reason.
    return QString::number(value, 'f', 2);
}

// The entry of `season` counted from the first season of `entry`'s chain; none (with `needs`
// set when a media must be fetched first) when the chain is shorter.
std::optional<QJsonObject> seasonEntry(const QJsonObject &entry, int season, const KnownMedia &known, int &needs, int &sequelOf)
{
    QJsonObject at = entry;
    // Goes back to the first season first, so that `season` counts from the chain's start rather
    // than from whichever season the search found.
    for (int step = 0; step < kLongestWalk; ++step) {
        const int prequel = relatedTv(at, u"PREQUEL");
        if (!prequel)
            break;
        if (!known.contains(prequel)) {
            needs = prequel;
            return std::nullopt;
        }
        at = known.value(prequel);
    }
    for (int reached = 1; reached < season; ++reached) {
        const int sequel = relatedTv(at, u"SEQUEL");
        if (!sequel)
            return std::nullopt;
        if (!known.contains(sequel)) {
            needs = sequel;
            return std::nullopt;
        }
        // Holds the id of the entry whose sequel is taken, so after a season-3 walk it names
        // season 2; it stays 0 when no step is made.
        sequelOf = idOf(at);
        at = known.value(sequel);
    }
    return at;
}
}

int relatedTv(const QJsonObject &media, QStringView relationType)
{
    const QJsonArray edges = media.value(QStringLiteral("relations")).toObject().value(QStringLiteral("edges")).toArray();
    for (const QJsonValue &edge : edges) {
        const QJsonObject node = edge[QStringLiteral("node")].toObject();
        // Only TV relations count, and the first matching edge wins; 0 means there is none.
        if (edge[QStringLiteral("relationType")].toString() == relationType && node.value(QStringLiteral("format")).toString() == QLatin1String("TV"))
            return idOf(node);
    }
    return 0;
}

SeasonStep decideSeries(const SeriesQuery &series, const QString &searchedAs, const QJsonArray &candidates, const KnownMedia &known)
{
    SeriesQuery scored = series;
    // Scores against the text actually searched, which may be a shortened title, while the reason
    // still quotes the full title.
    scored.title = searchedAs;
    const QList<Ranked> order = ranked(scored, candidates);
    SeriesMatch out{series.key, std::nullopt, 0, false, {}, {}, {}};
    for (const Ranked &candidate : order.mid(0, kKeptCandidates))
        out.candidates.append({idOf(candidate.media), std::clamp(candidate.score, 0.0, 1.0)});
    // With no candidate, or a best score under the threshold, the match carries candidates and a
    // reason but no mediaId.
    if (order.isEmpty() || order.first().score < kMatchThreshold) {
        out.reason = order.isEmpty() ? QStringLiteral("no catalogue title found for '%1'").arg(searchedAs)
                                     : QStringLiteral("best title '%1' scored %2, below %3")
                                           .arg(romajiOf(order.first().media), number(order.first().score), number(kMatchThreshold));
        return {out, 0};
    }
    QJsonObject entry = order.first().media;
    out.score = std::clamp(order.first().score, 0.0, 1.0);
    out.reason = QStringLiteral("title '%1'").arg(series.title);
    if (searchedAs != series.title)
        out.reason += QStringLiteral(" (shortened to '%1')").arg(searchedAs);
    const QString format = entry.value(QStringLiteral("format")).toString();
    if (series.season > 1 && format == QLatin1String("TV")) {
        int needs = 0;
        int sequelOf = 0;
        const std::optional<QJsonObject> season = seasonEntry(entry, series.season, known, needs, sequelOf);
        // A missing prequel or sequel stops the decision; the returned id is the media whose
        // relations are needed.
        if (needs)
            return {std::nullopt, needs};
        // Replaces the entry only when at least one sequel step was made; a shorter chain keeps
        // the searched entry.
        if (season && sequelOf) {
            entry = *season;
            out.reason += QStringLiteral(" + season %1 \u2192 sequel of %2").arg(series.season).arg(sequelOf);
        } else {
            out.reason += QStringLiteral(" + season %1, which the catalogue does not list: kept '%2'")
                              .arg(series.season)
                              .arg(romajiOf(entry));
        }
    } else if (format != QLatin1String("TV") && !format.isEmpty()) {
        const int year = entry.value(QStringLiteral("seasonYear")).toInt();
        out.reason += QStringLiteral(" \u2192 %1%2").arg(format, year ? QStringLiteral(" of %1").arg(year) : QString());
    } else {
        out.reason += QStringLiteral(" \u2192 '%1'").arg(romajiOf(entry));
    }
    out.chain.append({idOf(entry), episodesOf(entry)});
    double total = episodesOf(entry);
    QStringList runsOn;
    // Example: entry with 12 episodes and last episode 15, so 15 > 12; a sequel with 12 episodes
    // is added from episode 13, the total becomes 24 and the walk stops. A link with 0 episodes
    // ends the walk, since its count cannot bound the numbering.
    while (series.lastEpisode > total && out.chain.last().episodes > 0 && out.chain.size() < kLongestWalk) {
        // The first chain link may be absent from known, so the entry itself supplies its
        // relations.
        const int sequel = relatedTv(known.value(out.chain.last().mediaId, entry), u"SEQUEL");
        if (!sequel)
            break;
        if (!known.contains(sequel))
            return {std::nullopt, sequel};
        out.chain.append({sequel, episodesOf(known.value(sequel))});
        runsOn.append(QStringLiteral("%1 from episode %2").arg(sequel).arg(total + 1));
        total += out.chain.last().episodes;
    }
    if (!runsOn.isEmpty())
        out.reason += QStringLiteral(" + numbering past %1 \u2192 sequel %2").arg(episodesOf(entry)).arg(runsOn.join(QStringLiteral(", ")));
    out.mediaId = idOf(entry);
    return {out, 0};
}
