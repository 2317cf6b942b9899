#include "library/title_match.h"
#include "library/series_key.h"

#include <QJsonArray>
#include <QVarLengthArray>
#include <algorithm>

namespace {
using Pairs = QVarLengthArray<quint32, 64>;

Pairs letterPairs(const QString &folded)
{
    Pairs pairs;
    for (qsizetype i = 0; i + 1 < folded.size(); ++i) {
        if (folded[i] != u' ' && folded[i + 1] != u' ')
            pairs.append(quint32(folded[i].unicode()) << 16 | folded[i + 1].unicode());
    }
    // A one-letter title still compares by its letter.
    if (pairs.isEmpty() && !folded.isEmpty())
        pairs.append(folded[0].unicode());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

QStringList titlesOf(const QJsonObject &media)
{
    QStringList titles;
    const QJsonObject title = media.value(QStringLiteral("title")).toObject();
    for (const char *key : {"romaji", "english", "native", "userPreferred"}) {
        const QString text = title.value(QLatin1String(key)).toString();
        if (!text.isEmpty())
            titles.append(text);
    }
    for (const QJsonValue &synonym : media.value(QStringLiteral("synonyms")).toArray()) {
        if (!synonym.toString().isEmpty())
            titles.append(synonym.toString());
    }
    return titles;
}
}

double titleSimilarity(QStringView a, QStringView b)
{
    const Pairs left = letterPairs(foldedTitle(a));
    const Pairs right = letterPairs(foldedTitle(b));
    if (left.isEmpty() || right.isEmpty())
        return 0;
    qsizetype shared = 0;
    for (qsizetype i = 0, j = 0; i < left.size() && j < right.size();) {
        if (left[i] == right[j]) {
            ++shared;
            ++i;
            ++j;
        } else if (left[i] < right[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return 2.0 * double(shared) / double(left.size() + right.size());
}

double matchScore(const SeriesQuery &series, const QJsonObject &media)
{
    // A later season is its own media, usually titled "Title Season 2" or "Title 2nd Season".
    QStringList wanted{series.title};
    if (series.season > 1) {
        wanted = {series.title + QStringLiteral(" Season %1").arg(series.season),
                  series.title + QStringLiteral(" %1").arg(series.season)};
    }
    double best = 0;
    for (const QString &title : titlesOf(media)) {
        for (const QString &want : std::as_const(wanted))
            best = std::max(best, titleSimilarity(want, title));
    }
    const int year = media.value(QStringLiteral("seasonYear")).toInt();
    if (series.year && year && series.year != year)
        best -= 0.15;
    return std::clamp(best, 0.0, 1.0);
}
