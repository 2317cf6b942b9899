/*
 * Checks each setting listed in kExpected against its kind and removes those that do not fit,
 * answering their names in table order. Keys not in the table are never looked at, and a missing
 * or null value passes. The kinds are plain JSON type tests, except that Port also needs a whole
 * number in range and TextList needs an array whose items are all strings.
 */
#include "core/settings_types.h"

#include <QJsonArray>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace {
// TextOrNumber admits either a string or a JSON number; Port is a number with extra range checks.
enum class Kind { Text, TextOrNumber, Number, Port, Flag, TextList, Object };

struct Expected {
    const char *key;
    Kind kind;
};

// The order here is the order of the names that dropWrongTypes answers.
const Expected kExpected[] = {
    {"anilistGraphqlUrl", Kind::Text},   {"anilistSiteUrl", Kind::Text},       {"anilistAuthorizeUrl", Kind::Text},
    {"anilistClientId", Kind::TextOrNumber}, {"anilistRedirectPort", Kind::Port}, {"anilistTrackThreshold", Kind::Number},
    {"anilistAutoAdd", Kind::Flag},      {"malClientId", Kind::TextOrNumber},  {"malAuthorizeUrl", Kind::Text},
    {"malTokenUrl", Kind::Text},         {"malApiUrl", Kind::Text},      {"enimeBaseUrl", Kind::Text},         {"kaguyaDatabaseUrl", Kind::Text},
    {"kaguyaServerUrl", Kind::Text},     {"kaguyaAnonKey", Kind::Text},        {"streamLinkBaseUrl", Kind::Text},
    {"webPlayerUrl", Kind::Text},        {"updateMetadataUrl", Kind::Text},    {"releasePageUrl", Kind::Text},
    {"updatePackageUrl", Kind::Text},    {"githubUrl", Kind::Text},            {"discordUrl", Kind::Text},
    {"qqGroupNumber", Kind::TextOrNumber}, {"qqJoinPageUrl", Kind::Text},      {"qqJoinKey", Kind::Text},
    {"catalogueCacheMaxAgeHours", Kind::Number}, {"libraryFolders", Kind::TextList}, {"firebase", Kind::Object},
    {"dlnaSearchTargets", Kind::TextList}, {"dlnaMulticast", Kind::Flag},      {"hardwareDecoding", Kind::Flag},
    {"skipTimesUrl", Kind::Text},        {"skipChapterWords", Kind::Object},
    {"castRelayPort", Kind::Number},
};

bool isTextList(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray items = value.toArray();
    // An empty array counts as a text list, because all_of is true when there are no items.
    return std::all_of(items.begin(), items.end(), [](const QJsonValue &item) { return item.isString(); });
}

bool isPort(const QJsonValue &value)
{
    // A value that is not a number reads as -1 here and also fails isDouble. For example 8080
    // passes, 8080.5 fails the floor test, and 0 and 70000 fail the range.
    const double number = value.toDouble(-1);
    return value.isDouble() && std::floor(number) == number && number >= 1 && number <= 65535;
}

bool fits(const QJsonValue &value, Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return value.isString();
    case Kind::TextOrNumber:
        return value.isString() || value.isDouble();
    case Kind::Number:
        return value.isDouble();
    case Kind::Port:
        return isPort(value);
    case Kind::Flag:
        return value.isBool();
    case Kind::TextList:
        return isTextList(value);
    case Kind::Object:
        return value.isObject();
    }
    // Reached only for a Kind outside the enum, which counts as not fitting.
    return false;
}
}

QStringList SettingsTypes::dropWrongTypes(QJsonObject &settings)
{
    QStringList wrong;
    for (const Expected &expected : kExpected) {
        const QString key = QLatin1String(expected.key);
        const auto at = settings.constFind(key);
        // null counts as unset: it is how a settings file blanks a value out.
        if (at == settings.constEnd() || at->isNull() || fits(*at, expected.kind))
            continue;
        wrong.append(key);
        // The loop walks kExpected, not settings, so removing keys from settings does not upset
        // it.
        settings.remove(key);
    }
    return wrong;
}
