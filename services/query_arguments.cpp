/*
 * Checks and evaluates GraphQL-style field arguments held as JSON. argSpecs builds the accepted
 * argument list, and validateArguments checks an argument object against it, writing an error
 * message naming the first bad argument. splitFilterName breaks a filter argument name into its
 * base and an operator suffix. passesFilter then applies that operator to one attribute value, and
 * compareForSort gives a three-way order with missing values last. AniListEnums supplies the
 * accepted enum values, each list built once on first use.
 */
#include "query_arguments.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

// Produces one spec per name, all sharing the same kind, list flag, enum values and enum name.
QList<ArgSpec> argSpecs(ArgSpec::Kind kind, bool list, const QStringList &names, const QStringList &enumValues,
                        const QString &enumName)
{
    QList<ArgSpec> specs;
    for (const QString &name : names)
        specs.append({name, kind, list, enumValues, enumName});
    return specs;
}

namespace {
QString kindName(const ArgSpec &spec)
{
    switch (spec.kind) {
    case ArgSpec::Kind::Int: return QStringLiteral("Int");
    case ArgSpec::Kind::Boolean: return QStringLiteral("Boolean");
    case ArgSpec::Kind::String: return QStringLiteral("String");
    case ArgSpec::Kind::Enum: return spec.enumName;
    }
    return {};
}

// Null fits every kind. An Int must be a whole number of magnitude at most 2147483647: 3.0 fits,
// 3.5 and 3e10 do not. An Enum must be one of the spec's listed strings.
bool fitsKind(const QJsonValue &value, const ArgSpec &spec)
{
    if (value.isNull())
        return true;
    switch (spec.kind) {
    case ArgSpec::Kind::Int:
        return value.isDouble() && std::trunc(value.toDouble()) == value.toDouble()
            && std::abs(value.toDouble()) <= 2147483647.0;
    case ArgSpec::Kind::Boolean: return value.isBool();
    case ArgSpec::Kind::String: return value.isString();
    case ArgSpec::Kind::Enum: return value.isString() && spec.enumValues.contains(value.toString());
    }
    return false;
}

// QJsonDocument cannot hold a bare scalar. The value is wrapped in a one-element array and the
// brackets stripped, so the string abc shows as "abc" with quotes and 5 shows as 5.
QString shown(const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}
}

// The first problem found stops the check. For a list spec each element is checked, but the
// message shows the argument's whole value. A non-list value is wrapped so it gets a single check.
bool validateArguments(const QJsonObject &arguments, const QList<ArgSpec> &specs, const QString &field,
                       const QString &type, QString *error)
{
    for (auto it = arguments.begin(); it != arguments.end(); ++it) {
        const auto spec = std::find_if(specs.begin(), specs.end(), [&](const ArgSpec &s) { return s.name == it.key(); });
        if (spec == specs.end()) {
            *error = QStringLiteral("Unknown argument \"%1\" on field \"%2\" of type \"%3\".").arg(it.key(), field, type);
            return false;
        }
        // asList lets a list argument be given as a single scalar, and turns null into an empty
        // list.
        const QJsonArray items = spec->list ? asList(*it) : QJsonArray{*it};
        for (const QJsonValue &item : items) {
            if (!fitsKind(item, *spec)) {
                *error = QStringLiteral("Argument \"%1\" has invalid value %2: expected %3%4.")
                             .arg(it.key(), shown(*it), spec->list ? QStringLiteral("a list of ") : QString(), kindName(*spec));
                return false;
            }
        }
    }
    return true;
}

// An explicit null counts as not given.
bool given(const QJsonObject &arguments, const QString &name)
{
    return arguments.contains(name) && !arguments.value(name).isNull();
}

QJsonArray asList(const QJsonValue &value)
{
    if (value.isArray())
        return value.toArray();
    return value.isNull() || value.isUndefined() ? QJsonArray() : QJsonArray{value};
}

FilterName splitFilterName(const QString &name)
{
    // Order matters because "status_not_in" also ends with "_in". It must split as {"status",
    // "_not_in"}. A name with no listed ending gets an empty operator, meaning equality.
    static const QStringList endings = {QStringLiteral("_not_in"), QStringLiteral("_in"), QStringLiteral("_not"),
                                        QStringLiteral("_greater"), QStringLiteral("_lesser"), QStringLiteral("_like")};
    for (const QString &ending : endings) {
        if (name.endsWith(ending))
            return {name.chopped(ending.size()), ending};
    }
    return {name, QString()};
}

// SQL LIKE style: % matches any run, _ matches one character, and everything else is escaped to
// match literally. The match is anchored and case-sensitive, so "Sh%" matches "Shiro" but not
// "shiro".
bool likeMatches(const QString &text, const QString &pattern)
{
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('%'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('_'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression)).match(text).hasMatch();
}

namespace {
// Integers and reals of equal value are the same (JSON does not tell them apart).
bool sameValue(const QJsonValue &a, const QJsonValue &b)
{
    return a.isDouble() && b.isDouble() ? a.toDouble() == b.toDouble() : a == b;
}
}

bool passesFilter(const QJsonValue &attribute, const QString &op, const QJsonValue &argument)
{
    const auto in = [&]() {
        const QJsonArray items = asList(argument);
        return std::any_of(items.begin(), items.end(), [&](const QJsonValue &item) { return sameValue(item, attribute); });
    };
    // The negations run before the null check, so a missing attribute passes _not against a
    // non-null argument, and passes _not_in unless the list holds null.
    if (op == QLatin1String("_not"))
        return !sameValue(attribute, argument);
    if (op == QLatin1String("_not_in"))
        return !in();
    // Every other operator rejects a null or missing attribute.
    if (attribute.isNull() || attribute.isUndefined())
        return false;
    if (op.isEmpty())
        return sameValue(attribute, argument);
    if (op == QLatin1String("_in"))
        return in();
    if (op == QLatin1String("_greater"))
        return attribute.toDouble() > argument.toDouble();
    if (op == QLatin1String("_lesser"))
        return attribute.toDouble() < argument.toDouble();
    if (op == QLatin1String("_like")) {
        // Non-string attributes are compared as integer text, so an attribute of 12 matches the
        // pattern "1%".
        const QString text = attribute.isString() ? attribute.toString() : QString::number(attribute.toInteger());
        return likeMatches(text, argument.toString());
    }
    // An unrecognised operator suffix matches nothing.
    return false;
}

// Nulls sort after all values in both directions, because that branch returns before the
// descending flag flips the result. The comparison type follows a: strings compare
// case-insensitively, booleans put false first, and anything else compares as a number.
int compareForSort(const QJsonValue &a, const QJsonValue &b, bool descending)
{
    const bool aNull = a.isNull() || a.isUndefined();
    const bool bNull = b.isNull() || b.isUndefined();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? 1 : -1);
    int order = 0;
    if (a.isString())
        order = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    else if (a.isBool())
        order = int(a.toBool()) - int(b.toBool());
    else
        order = a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    return descending ? -order : order;
}

namespace {
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
}

// Each list is split from a space-separated literal once, on first call, and kept in a
// function-local static.
const QStringList &AniListEnums::mediaSort()
{
    static const QStringList list = words(
        "ID ID_DESC TITLE_ROMAJI TITLE_ROMAJI_DESC TITLE_ENGLISH TITLE_ENGLISH_DESC TITLE_NATIVE TITLE_NATIVE_DESC "
        "TYPE TYPE_DESC FORMAT FORMAT_DESC START_DATE START_DATE_DESC END_DATE END_DATE_DESC SCORE SCORE_DESC "
        "POPULARITY POPULARITY_DESC TRENDING TRENDING_DESC EPISODES EPISODES_DESC DURATION DURATION_DESC STATUS "
        "STATUS_DESC CHAPTERS CHAPTERS_DESC VOLUMES VOLUMES_DESC UPDATED_AT UPDATED_AT_DESC SEARCH_MATCH FAVOURITES "
        "FAVOURITES_DESC");
    return list;
}
const QStringList &AniListEnums::mediaFormat()
{
    static const QStringList list = words("TV TV_SHORT MOVIE SPECIAL OVA ONA MUSIC MANGA NOVEL ONE_SHOT");
    return list;
}
const QStringList &AniListEnums::mediaStatus()
{
    static const QStringList list = words("FINISHED RELEASING NOT_YET_RELEASED CANCELLED HIATUS");
    return list;
}
const QStringList &AniListEnums::mediaSeason()
{
    static const QStringList list = words("WINTER SPRING SUMMER FALL");
    return list;
}
const QStringList &AniListEnums::mediaType()
{
    static const QStringList list = words("ANIME MANGA");
    return list;
}
const QStringList &AniListEnums::mediaSource()
{
    static const QStringList list = words(
        "ORIGINAL MANGA LIGHT_NOVEL VISUAL_NOVEL VIDEO_GAME OTHER NOVEL DOUJINSHI ANIME WEB_NOVEL LIVE_ACTION GAME "
        "COMIC MULTIMEDIA_PROJECT PICTURE_BOOK");
    return list;
}
const QStringList &AniListEnums::airingSort()
{
    static const QStringList list = words("ID ID_DESC MEDIA_ID MEDIA_ID_DESC TIME TIME_DESC EPISODE EPISODE_DESC");
    return list;
}
const QStringList &AniListEnums::characterSort()
{
    static const QStringList list = words("ID ID_DESC ROLE ROLE_DESC SEARCH_MATCH FAVOURITES FAVOURITES_DESC RELEVANCE");
    return list;
}
const QStringList &AniListEnums::characterRole()
{
    static const QStringList list = words("MAIN SUPPORTING BACKGROUND");
    return list;
}
const QStringList &AniListEnums::staffSort()
{
    static const QStringList list = words(
        "ID ID_DESC ROLE ROLE_DESC LANGUAGE LANGUAGE_DESC SEARCH_MATCH FAVOURITES FAVOURITES_DESC RELEVANCE");
    return list;
}
const QStringList &AniListEnums::staffLanguage()
{
    static const QStringList list = words(
        "JAPANESE ENGLISH KOREAN ITALIAN SPANISH PORTUGUESE FRENCH GERMAN HEBREW HUNGARIAN");
    return list;
}
