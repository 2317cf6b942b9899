#include "library/library_matcher.h"
#include "catalogue/graphql_client.h"
#include "core/log.h"

#include <QJsonArray>

namespace {
constexpr int kCandidates = 8;

SeriesMatch best(const SeriesQuery &series, const QJsonArray &candidates)
{
    SeriesMatch out{series.key, std::nullopt, 0, false};
    for (const QJsonValue &candidate : candidates) {
        const QJsonObject media = candidate.toObject();
        const double score = matchScore(series, media);
        if (score > out.score) {
            out.score = score;
            out.mediaId = media.value(QStringLiteral("id")).toInt();
        }
    }
    if (out.score < kMatchThreshold)
        out.mediaId.reset();
    return out;
}
}

QString LibraryMatcher::document(int count)
{
    QStringList variables;
    QString fields;
    for (int i = 0; i < count; ++i) {
        variables.append(QStringLiteral("$s%1: String").arg(i));
        fields += QStringLiteral("  s%1: Page(perPage: %2) { media(search: $s%1, type: ANIME) "
                                 "{ id title { romaji english native userPreferred } synonyms seasonYear } }\n")
                      .arg(i)
                      .arg(kCandidates);
    }
    return QStringLiteral("query LibraryMatch(%1) {\n%2}\n").arg(variables.join(QStringLiteral(", ")), fields);
}

QCoro::Task<QList<SeriesMatch>> LibraryMatcher::match(GraphQLClient &client, QList<SeriesQuery> series)
{
    QList<SeriesMatch> out;
    for (qsizetype first = 0; first < series.size(); first += kSeriesPerRequest) {
        const QList<SeriesQuery> batch = series.mid(first, kSeriesPerRequest);
        QJsonObject variables;
        for (qsizetype i = 0; i < batch.size(); ++i)
            variables.insert(QStringLiteral("s%1").arg(i), batch.at(i).title);
        const std::optional<QJsonObject> data = co_await client.query(document(int(batch.size())), variables);
        if (!data) {
            qCWarning(lcLibrary) << "library lookup of" << batch.size() << "series got no answer";
            continue;
        }
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QJsonObject page = data->value(QStringLiteral("s%1").arg(i)).toObject();
            out.append(best(batch.at(i), page.value(QStringLiteral("media")).toArray()));
        }
    }
    co_return out;
}
