/*
 * Scores catalogue media against a parsed series, and derives shorter search forms and a format
 * hint from release titles. Titles are folded, turned into sorted adjacent-character pairs and
 * compared in one merge pass that gives a Dice coefficient. matchScore keeps the best such
 * similarity over every title and synonym against the series title and its season forms, then
 * shifts it by year and format.
 */
#include "library/title_match.h"
#include "library/series_key.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>

namespace {
using Pairs = QVarLengthArray<quint32, 64>;

// Each pair packs its first character in the high 16 bits and the second in the low 16, and pairs
// that span a space are skipped. A lone letter has a zero high half, so it only equals another
// lone letter.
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
    // Sorted so that shared pairs can be counted in one merge.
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
    // A repeated pair matches as often as the side with fewer copies holds it. Example: "night"
    // and "nacht" share only "ht" out of 4 + 4 pairs, giving 2 × 1 / 8 = 0.25.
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
    if (series.season > 1)
        wanted += {series.title + QStringLiteral(" Season %1").arg(series.season), series.title + QStringLiteral(" %1").arg(series.season)};
    double best = 0;
    for (const QString &title : titlesOf(media)) {
        for (const QString &want : std::as_const(wanted))
            best = std::max(best, titleSimilarity(want, title));
    }
    const int year = media.value(QStringLiteral("seasonYear")).toInt();
    // Counted only when both years are known. A similarity of 0.70 becomes 0.75 with agreeing
    // years, which reaches kMatchThreshold, and drops to 0.55 with differing ones.
    if (series.year && year)
        best += series.year == year ? 0.05 : -0.15;
    const QString format = media.value(QStringLiteral("format")).toString();
    const bool film = format == QLatin1String("MOVIE");
    const bool extra = format == QLatin1String("OVA") || format == QLatin1String("SPECIAL") || format == QLatin1String("ONA");
    if (series.format == QLatin1String("MOVIE"))
        best += film ? 0.1 : -0.1;
    else if (series.format == QLatin1String("OVA"))
        best += extra ? 0.1 : -0.1;
    else if (series.lastEpisode > 1 && film)
        best -= 0.25;  // numbered episodes are not a film, whatever the year says
    else if (series.lastEpisode == 0 && !format.isEmpty() && !film && !series.year)
        best -= 0.01;  // a file without a number leans to a film of the same name
    return best;
}

QStringList shorterTitles(const QString &title)
{
    QStringList out{title.trimmed()};
    const auto add = [&out](QString form) {
        form = form.trimmed();
        while (form.endsWith(u'-') || form.endsWith(u':'))
            form = form.chopped(1).trimmed();
        if (!form.isEmpty() && !out.contains(form))
            out.append(form);
    };
    static const QRegularExpression format(QStringLiteral("\\s+(movie|film|gekijouban|ova|oad)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Forms added here are cut again in later passes. No new pass starts once six forms exist,
    // though one pass may add several.
    for (qsizetype i = 0; i < out.size() && out.size() < 6; ++i) {
        const QString form = out.at(i);
        for (const QString &cut : {QStringLiteral(" - "), QStringLiteral(":"), QStringLiteral("("), QStringLiteral("["),
                                   QStringLiteral("\u300C"), QStringLiteral("\uFF08")}) {
            const qsizetype at = form.indexOf(cut);
            // Only the first occurrence of each separator is cut, and a separator at position 0 is
            // skipped.
            if (at > 0)
                add(form.left(at));
        }
        // "Glass Garden Movie" gains "Glass Garden"; without a trailing format word the form is
        // unchanged and is not added again.
        add(QString(form).remove(format));
    }
    return out;
}

QString formatHint(const QString &title, const QString &extra)
{
    static const QRegularExpression film(QStringLiteral("\\b(movie|film|gekijouban)\\b|\u5287\u5834\u7248"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression video(QStringLiteral("\\b(ova|oad)\\b"), QRegularExpression::CaseInsensitiveOption);
    // Film words are tested first, so a title naming both a film and an OVA counts as "MOVIE".
    // `extra` must equal a kind as a whole, in any case.
    if (film.match(title).hasMatch() || extra.compare(QLatin1String("Movie"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("MOVIE");
    if (video.match(title).hasMatch() || extra.compare(QLatin1String("OVA"), Qt::CaseInsensitive) == 0
        || extra.compare(QLatin1String("OAD"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("OVA");
    return {};
}
