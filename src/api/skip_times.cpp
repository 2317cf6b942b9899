/*
 * Reads skip-times answers and writes their entries as JSON for the store. fromAnswer maps the
 * status and body to a state. entryOf is used both when reading the service and when reading the
 * store, so stored entries pass the same checks as fresh ones.
 */
#include "api/skip_times.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QStringList kTypes{QStringLiteral("op"), QStringLiteral("ed"), QStringLiteral("mixed-op"), QStringLiteral("mixed-ed"),
                         QStringLiteral("recap")};

std::optional<SkipTimesEntry> entryOf(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const QJsonObject interval = object.value(QStringLiteral("interval")).toObject();
    const QJsonValue start = interval.value(QStringLiteral("startTime"));
    const QJsonValue end = interval.value(QStringLiteral("endTime"));
    const QString type = object.value(QStringLiteral("skipType")).toString();
    // An interval is dropped when either time is not a number, the type is unknown, or the end is
    // not after the start (for example, 90 to 90).
    if (!start.isDouble() || !end.isDouble() || !kTypes.contains(type) || end.toDouble() <= start.toDouble())
        return std::nullopt;
    return SkipTimesEntry{type, start.toDouble(), end.toDouble(), object.value(QStringLiteral("episodeLength")).toDouble(),
                          object.value(QStringLiteral("skipId")).toString()};
}
}

SkipTimes SkipTimes::fromAnswer(int status, const QByteArray &body)
{
    // A 404 means "nothing known" and carries a state; any other non-200 status returns the
    // default, Unavailable.
    if (status == 404)
        return {State::NothingKnown, {}};
    if (status != 200)
        return {};
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    const QJsonValue found = object.value(QStringLiteral("found"));
    const QJsonValue results = object.value(QStringLiteral("results"));
    // "found" must be a boolean, and when it is true the results must be an array; "found" false
    // with no results is accepted.
    if (!found.isBool() || (found.toBool() && !results.isArray()))
        return {};
    // The state starts as NothingKnown and becomes Known only when "found" is true and at least
    // one interval passes entryOf. If every interval is invalid, the state stays NothingKnown.
    SkipTimes times{State::NothingKnown, {}};
    for (const QJsonValue &value : results.toArray()) {
        if (const std::optional<SkipTimesEntry> entry = entryOf(value))
            times.entries.append(*entry);
    }
    if (found.toBool() && !times.entries.isEmpty())
        times.state = State::Known;
    return times;
}

QByteArray SkipTimes::entriesJson() const
{
    QJsonArray array;
    for (const SkipTimesEntry &entry : entries) {
        // The same field names that entryOf reads are written here, so reading this JSON back
        // keeps every entry.
        array.append(QJsonObject{{QStringLiteral("interval"), QJsonObject{{QStringLiteral("startTime"), entry.startTime},
                                                                         {QStringLiteral("endTime"), entry.endTime}}},
                                 {QStringLiteral("skipType"), entry.skipType},
                                 {QStringLiteral("skipId"), entry.skipId},
                                 {QStringLiteral("episodeLength"), entry.episodeLength}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<SkipTimesEntry> SkipTimes::entriesFromJson(const QByteArray &json)
{
    QList<SkipTimesEntry> entries;
    // JSON that is not an array gives an empty list.
    for (const QJsonValue &value : QJsonDocument::fromJson(json).array()) {
        if (const std::optional<SkipTimesEntry> entry = entryOf(value))
            entries.append(*entry);
    }
    return entries;
}
