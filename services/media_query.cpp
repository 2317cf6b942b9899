/*
 * Filters and orders catalogue titles, airing schedule entries and a title's characters the way
 * AniList's GraphQL arguments do. Each select function first validates the arguments against a
 * static spec list. It then keeps an item only if every non-null argument passes. Finally it
 * stable-sorts by the sort enum list, where a _DESC suffix reverses that key. Airings are first
 * narrowed to a time window taken from the arguments, so only that span is enumerated.
 */
#include "media_query.h"
#include "query_arguments.h"

#include <algorithm>
#include <limits>

namespace {
using Kind = ArgSpec::Kind;

QList<ArgSpec> mediaArgSpecs()
{
    // The spec list is built once, on the first call. Each entry gives an argument's kind, whether
    // it is a list, and for enums the allowed values and the enum's type name.
    static const QList<ArgSpec> specs = [] {
        QList<ArgSpec> s;
        s += argSpecs(Kind::Int, false, QString::fromLatin1(
            "id idMal startDate endDate seasonYear episodes duration chapters volumes minimumTagRank licensedById "
            "averageScore popularity id_not idMal_not startDate_greater startDate_lesser endDate_greater endDate_lesser "
            "episodes_greater episodes_lesser duration_greater duration_lesser chapters_greater chapters_lesser "
            "volumes_greater volumes_lesser averageScore_not averageScore_greater averageScore_lesser popularity_not "
            "popularity_greater popularity_lesser").split(QLatin1Char(' ')));
        s += argSpecs(Kind::Int, true, {QStringLiteral("id_in"), QStringLiteral("id_not_in"), QStringLiteral("idMal_in"),
                                        QStringLiteral("idMal_not_in"), QStringLiteral("licensedById_in")});
        s += argSpecs(Kind::Boolean, false, {QStringLiteral("isAdult"), QStringLiteral("onList"), QStringLiteral("isLicensed")});
        s += argSpecs(Kind::String, false, QString::fromLatin1(
            "genre tag tagCategory licensedBy search startDate_like endDate_like countryOfOrigin").split(QLatin1Char(' ')));
        s += argSpecs(Kind::String, true, QString::fromLatin1(
            "genre_in genre_not_in tag_in tag_not_in tagCategory_in tagCategory_not_in licensedBy_in countryOfOrigin_in "
            "countryOfOrigin_not_in").split(QLatin1Char(' ')));
        s += argSpecs(Kind::Enum, false, {QStringLiteral("season")}, AniListEnums::mediaSeason(), QStringLiteral("MediaSeason"));
        s += argSpecs(Kind::Enum, false, {QStringLiteral("type")}, AniListEnums::mediaType(), QStringLiteral("MediaType"));
        s += argSpecs(Kind::Enum, false, {QStringLiteral("format"), QStringLiteral("format_not")}, AniListEnums::mediaFormat(), QStringLiteral("MediaFormat"));
        s += argSpecs(Kind::Enum, true, {QStringLiteral("format_in"), QStringLiteral("format_not_in")}, AniListEnums::mediaFormat(), QStringLiteral("MediaFormat"));
        s += argSpecs(Kind::Enum, false, {QStringLiteral("status"), QStringLiteral("status_not")}, AniListEnums::mediaStatus(), QStringLiteral("MediaStatus"));
        s += argSpecs(Kind::Enum, true, {QStringLiteral("status_in"), QStringLiteral("status_not_in")}, AniListEnums::mediaStatus(), QStringLiteral("MediaStatus"));
        s += argSpecs(Kind::Enum, false, {QStringLiteral("source")}, AniListEnums::mediaSource(), QStringLiteral("MediaSource"));
        s += argSpecs(Kind::Enum, true, {QStringLiteral("source_in")}, AniListEnums::mediaSource(), QStringLiteral("MediaSource"));
        s += argSpecs(Kind::Enum, true, {QStringLiteral("sort")}, AniListEnums::mediaSort(), QStringLiteral("MediaSort"));
        return s;
    }();
    return specs;
}

QJsonValue orNull(const std::optional<int> &value)
{
    // An absent optional becomes JSON null, so filters and sorts see a missing value rather than
    // 0.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

/// The value of a comparable attribute of a title, as the filters and sorts see it.
QJsonValue attribute(const DemoTitle &t, const QString &name)
{
    if (name == QLatin1String("id")) return t.id;
    if (name == QLatin1String("idMal")) return orNull(t.idMal);
    if (name == QLatin1String("startDate")) return t.startDateInt();
    if (name == QLatin1String("endDate")) {
        const auto end = t.endDate();
        // End dates become yyyymmdd integers so that they compare numerically as dates; for
        // example, 9 March 2024 gives 20240309. A title with no end date gives null.
        return end ? QJsonValue(end->year() * 10000 + end->month() * 100 + end->day()) : QJsonValue();
    }
    if (name == QLatin1String("season")) return t.season;
    if (name == QLatin1String("seasonYear")) return t.seasonYear;
    // Every demo title answers ANIME for type.
    if (name == QLatin1String("type")) return QStringLiteral("ANIME");
    if (name == QLatin1String("format")) return t.format;
    if (name == QLatin1String("status")) return t.status;
    if (name == QLatin1String("episodes")) return orNull(t.episodes);
    if (name == QLatin1String("duration")) return t.duration;
    if (name == QLatin1String("isAdult")) return t.isAdult;
    if (name == QLatin1String("averageScore")) return orNull(t.averageScore);
    if (name == QLatin1String("popularity")) return t.popularity;
    if (name == QLatin1String("trending")) return t.trending;
    if (name == QLatin1String("favourites")) return t.favourites;
    if (name == QLatin1String("updatedAt")) return t.updatedAt;
    if (name == QLatin1String("source")) return t.source;
    if (name == QLatin1String("countryOfOrigin")) return t.country;
    // Every title counts as licensed.
    if (name == QLatin1String("isLicensed")) return true;
    if (name == QLatin1String("romaji")) return t.romaji;
    if (name == QLatin1String("english")) return t.english.isEmpty() ? QJsonValue() : QJsonValue(t.english);
    if (name == QLatin1String("native")) return t.native;
    return QJsonValue(QJsonValue::Null);  // chapters, volumes: anime have none
}

bool matchesSearch(const DemoTitle &t, const QString &search)
{
    // A blank or whitespace-only search matches every title. Otherwise the search is a
    // case-insensitive substring match on any of the three titles.
    const QString needle = search.trimmed();
    return needle.isEmpty() || t.romaji.contains(needle, Qt::CaseInsensitive)
        || t.english.contains(needle, Qt::CaseInsensitive) || t.native.contains(needle, Qt::CaseInsensitive);
}

bool anyLinkSite(const DemoTitle &t, const QJsonArray &sites)
{
    return std::any_of(t.links.begin(), t.links.end(), [&](const DemoLink &link) { return sites.contains(link.site); });
}

bool passesArgument(const DemoTitle &t, const QString &name, const QJsonValue &value)
{
    // items is the argument as a list, so genre and genre_in share the same any-of test.
    const QJsonArray items = asList(value);
    const auto hasGenre = [&]() {
        return std::any_of(items.begin(), items.end(), [&](const QJsonValue &g) { return t.genres.contains(g.toString()); });
    };
    if (name == QLatin1String("search")) return matchesSearch(t, value.toString());
    if (name == QLatin1String("genre") || name == QLatin1String("genre_in")) return hasGenre();
    if (name == QLatin1String("genre_not_in")) return !hasGenre();
    // Licensing is judged by the title's link sites: the title passes if any of its link sites is
    // among the given names.
    if (name == QLatin1String("licensedBy") || name == QLatin1String("licensedBy_in")) return anyLinkSite(t, items);
    // The demo titles have no tags: a tag asked for matches nothing, a tag excluded excludes nothing.
    if (name.startsWith(QLatin1String("tag")) || name == QLatin1String("licensedById")
        || name == QLatin1String("licensedById_in"))
        return name.endsWith(QLatin1String("_not_in"));
    // These arguments never exclude a title here. Sorting is applied after filtering, and the
    // others are accepted without filtering.
    if (name == QLatin1String("onList") || name == QLatin1String("minimumTagRank") || name == QLatin1String("sort")
        || name == QLatin1String("page") || name == QLatin1String("perPage"))
        return true;
    // Any other name is split into an attribute and an operator; for example, episodes_greater is
    // split into episodes and its greater-than test.
    const FilterName filter = splitFilterName(name);
    return passesFilter(attribute(t, filter.attribute), filter.op, value);
}

// Maps a MediaSort name, with _DESC already removed, to the title attribute it orders by.
QJsonValue sortValue(const DemoTitle &t, const QString &key, const QString &search)
{
    static const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("ID"), QStringLiteral("id")},           {QStringLiteral("TITLE_ROMAJI"), QStringLiteral("romaji")},
        {QStringLiteral("TITLE_ENGLISH"), QStringLiteral("english")}, {QStringLiteral("TITLE_NATIVE"), QStringLiteral("native")},
        {QStringLiteral("TYPE"), QStringLiteral("type")},       {QStringLiteral("FORMAT"), QStringLiteral("format")},
        {QStringLiteral("START_DATE"), QStringLiteral("startDate")}, {QStringLiteral("END_DATE"), QStringLiteral("endDate")},
        {QStringLiteral("SCORE"), QStringLiteral("averageScore")}, {QStringLiteral("POPULARITY"), QStringLiteral("popularity")},
        {QStringLiteral("TRENDING"), QStringLiteral("trending")}, {QStringLiteral("EPISODES"), QStringLiteral("episodes")},
        {QStringLiteral("DURATION"), QStringLiteral("duration")}, {QStringLiteral("STATUS"), QStringLiteral("status")},
        {QStringLiteral("UPDATED_AT"), QStringLiteral("updatedAt")}, {QStringLiteral("FAVOURITES"), QStringLiteral("favourites")},
    };
    // SEARCH_MATCH orders titles by where the search text first appears in the romaji title. For
    // example, "ledger" in "Hoshikuzu Ledger" gives 10. Titles without a match get null.
    if (key == QLatin1String("SEARCH_MATCH")) {
        const qsizetype at = t.romaji.indexOf(search.trimmed(), 0, Qt::CaseInsensitive);
        return at < 0 ? QJsonValue() : QJsonValue(at);
    }
    for (const auto &[sortName, attributeName] : names) {
        if (sortName == key)
            return attribute(t, attributeName);
    }
    return QJsonValue(QJsonValue::Null);  // CHAPTERS, VOLUMES
}
}

bool selectMedia(const DemoCatalogue &catalogue, const QJsonObject &arguments, QList<const DemoTitle *> &out,
                 QString *error)
{
    // Validation runs before any filtering, so a rejected argument leaves out untouched and fills
    // in error.
    if (!validateArguments(arguments, mediaArgSpecs(), QStringLiteral("media"), QStringLiteral("Page"), error))
        return false;
    for (const DemoTitle &title : catalogue.titles()) {
        bool keep = true;
        for (auto it = arguments.begin(); keep && it != arguments.end(); ++it)
            keep = it->isNull() || passesArgument(title, it.key(), *it);
        if (keep)
            out.append(&title);
    }
    const QJsonArray sort = asList(arguments.value(QStringLiteral("sort")));
    const QString search = arguments.value(QStringLiteral("search")).toString();
    // Sort keys are tried in order until one separates the pair. Ties fall back to ascending id,
    // so the result does not depend on catalogue order.
    std::stable_sort(out.begin(), out.end(), [&](const DemoTitle *a, const DemoTitle *b) {
        for (const QJsonValue &entry : sort) {
            QString key = entry.toString();
            const bool descending = key.endsWith(QLatin1String("_DESC"));
            if (descending)
                key.chop(5);
            const int order = compareForSort(sortValue(*a, key, search), sortValue(*b, key, search), descending);
            if (order != 0)
                return order < 0;
        }
        return a->id < b->id;
    });
    return true;
}

namespace {
QList<ArgSpec> airingArgSpecs()
{
    static const QList<ArgSpec> specs = [] {
        QList<ArgSpec> s;
        s += argSpecs(Kind::Int, false, QString::fromLatin1(
            "id mediaId episode airingAt id_not mediaId_not episode_not episode_greater episode_lesser airingAt_greater "
            "airingAt_lesser").split(QLatin1Char(' ')));
        s += argSpecs(Kind::Int, true, QString::fromLatin1(
            "id_in id_not_in mediaId_in mediaId_not_in episode_in episode_not_in").split(QLatin1Char(' ')));
        s += argSpecs(Kind::Boolean, false, {QStringLiteral("notYetAired")});
        s += argSpecs(Kind::Enum, true, {QStringLiteral("sort")}, AniListEnums::airingSort(), QStringLiteral("AiringSort"));
        return s;
    }();
    return specs;
}

QJsonValue airingAttribute(const AiringEntry &entry, const QString &name)
{
    if (name == QLatin1String("id") || name == QLatin1String("ID")) return entry.id;
    if (name == QLatin1String("mediaId") || name == QLatin1String("MEDIA_ID")) return entry.mediaId;
    if (name == QLatin1String("episode") || name == QLatin1String("EPISODE")) return entry.episode;
    return entry.airingAt;  // airingAt, TIME
}

/// The widest time window the arguments allow, so that only it is enumerated.
std::pair<qint64, qint64> airingWindow(const QJsonObject &arguments, qint64 now)
{
    // The window starts unbounded, and each time argument below narrows it.
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max();
    if (given(arguments, QStringLiteral("airingAt_greater")))
        from = arguments.value(QStringLiteral("airingAt_greater")).toInteger() + 1;
    if (given(arguments, QStringLiteral("airingAt_lesser")))
        to = arguments.value(QStringLiteral("airingAt_lesser")).toInteger() - 1;
    if (given(arguments, QStringLiteral("airingAt")))
        from = to = arguments.value(QStringLiteral("airingAt")).toInteger();
    if (given(arguments, QStringLiteral("notYetAired"))) {
        // notYetAired true keeps times after now, and false keeps now and earlier. For example,
        // with now at 1000 it gives from 1001 or to 1000.
        if (arguments.value(QStringLiteral("notYetAired")).toBool())
            from = qMax(from, now + 1);
        else
            to = qMin(to, now);
    }
    return {from, to};
}
}

bool selectAirings(const DemoCatalogue &catalogue, const QJsonObject &arguments, qint64 now, QList<AiringEntry> &out,
                   QString *error)
{
    if (!validateArguments(arguments, airingArgSpecs(), QStringLiteral("airingSchedules"), QStringLiteral("Page"), error))
        return false;
    const auto [from, to] = airingWindow(arguments, now);
    // An empty window, such as airingAt_greater 200 with airingAt_lesser 150, returns success with
    // nothing added.
    if (from > to)
        return true;
    // Entries inside the window are still tested against every argument; the window only bounds
    // what is enumerated.
    for (const AiringEntry &entry : airingsBetween(catalogue, from, to, now)) {
        bool keep = true;
        for (auto it = arguments.begin(); keep && it != arguments.end(); ++it) {
            // sort only sets the order, and notYetAired was already applied through the window
            // against now.
            if (it->isNull() || it.key() == QLatin1String("sort") || it.key() == QLatin1String("notYetAired"))
                continue;
            const FilterName filter = splitFilterName(it.key());
            keep = passesFilter(airingAttribute(entry, filter.attribute), filter.op, *it);
        }
        if (keep)
            out.append(entry);
    }
    const QJsonArray sort = asList(arguments.value(QStringLiteral("sort")));
    std::stable_sort(out.begin(), out.end(), [&](const AiringEntry &a, const AiringEntry &b) {
        for (const QJsonValue &entry : sort) {
            QString key = entry.toString();
            const bool descending = key.endsWith(QLatin1String("_DESC"));
            if (descending)
                key.chop(5);
            const int order = compareForSort(airingAttribute(a, key), airingAttribute(b, key), descending);
            if (order != 0)
                return order < 0;
        }
        return false;  // keeps time order
    });
    return true;
}

bool selectCharacters(const DemoTitle &title, const QJsonObject &arguments, QList<const DemoCharacter *> &out,
                      QString *error)
{
    // Character queries take page, perPage, sort and role. page and perPage are only validated
    // here; nothing below uses them.
    static const QList<ArgSpec> specs = argSpecs(Kind::Int, false, {QStringLiteral("page"), QStringLiteral("perPage")})
        + argSpecs(Kind::Enum, true, {QStringLiteral("sort")}, AniListEnums::characterSort(), QStringLiteral("CharacterSort"))
        + argSpecs(Kind::Enum, false, {QStringLiteral("role")}, AniListEnums::characterRole(), QStringLiteral("CharacterRole"));
    if (!validateArguments(arguments, specs, QStringLiteral("characters"), QStringLiteral("Media"), error))
        return false;
    const QString role = arguments.value(QStringLiteral("role")).toString();
    for (const DemoCharacter &character : title.characters) {
        // An empty or absent role keeps the whole cast.
        if (role.isEmpty() || character.role == role)
            out.append(&character);
    }
    const auto value = [&](const DemoCharacter *c, const QString &key) -> QJsonValue {
        if (key == QLatin1String("ROLE"))
            return int(AniListEnums::characterRole().indexOf(c->role));
        if (key == QLatin1String("ID"))
            return c->id;
        if (key == QLatin1String("FAVOURITES"))
            return c->favourites;
        // The pointer difference is the character's index in title.characters, which is valid
        // because out points into that array.
        return int(c - title.characters.constData());  // RELEVANCE: the order of the cast list
    };
    const QJsonArray sort = asList(arguments.value(QStringLiteral("sort")));
    std::stable_sort(out.begin(), out.end(), [&](const DemoCharacter *a, const DemoCharacter *b) {
        for (const QJsonValue &entry : sort) {
            QString key = entry.toString();
            const bool descending = key.endsWith(QLatin1String("_DESC"));
            if (descending)
                key.chop(5);
            const int order = compareForSort(value(a, key), value(b, key), descending);
            if (order != 0)
                return order < 0;
        }
        // There is no tiebreak, so stable_sort keeps cast order for equal keys.
        return false;
    });
    return true;
}
