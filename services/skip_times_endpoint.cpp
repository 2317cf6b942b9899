/*
 * Answers skip-time requests for the demo titles. The path gives a MAL id and an episode,
 * answerFor picks a fixed set of intervals from the id's remainder modulo four, and any "types"
 * query items filter that set. Each interval that is kept becomes a result object with its own
 * skip id and the episode length its times were measured on. A malformed path answers 400, while
 * an unknown id or an empty result answers the 404 "found": false body.
 */
#include "skip_times_endpoint.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace {
struct Times {
    const char *type;
    double start;
    double end;
};

QJsonObject result(const Times &times, double length, int malId, int episode)
{
    // Example: MAL id 5, episode 2 and type "op" give the skip id "demo-5-2-op", so every result
    // of one answer has a distinct id.
    return {{QStringLiteral("interval"), QJsonObject{{QStringLiteral("startTime"), times.start}, {QStringLiteral("endTime"), times.end}}},
            {QStringLiteral("skipType"), QLatin1String(times.type)},
            {QStringLiteral("skipId"), QStringLiteral("demo-%1-%2-%3").arg(malId).arg(episode).arg(QLatin1String(times.type))},
            {QStringLiteral("episodeLength"), length}};
}

ServiceResponse nothingFound()
{
    const QJsonObject body{{QStringLiteral("found"), false},
                           {QStringLiteral("results"), QJsonArray()},
                           {QStringLiteral("message"), QStringLiteral("No episode found")},
                           {QStringLiteral("statusCode"), 404}};
    return ServiceResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact), 404);
}

QList<Times> timesOf(DemoSkipTimes::Answer answer)
{
    // Times are in seconds; Unknown yields no intervals, so those titles end in nothingFound.
    switch (answer) {
    case DemoSkipTimes::Answer::Matching:
        return {{"op", 3, 10}, {"ed", 21, 30}};
    case DemoSkipTimes::Answer::MatchingWithRecap:
        return {{"recap", 0, 3}, {"mixed-op", 3, 10}, {"mixed-ed", 21, 30}};
    case DemoSkipTimes::Answer::OtherLength:
        return {{"op", 4, 11}, {"ed", 20, 27}};
    case DemoSkipTimes::Answer::Unknown:
        break;
    }
    return {};
}

bool hasMalId(const DemoCatalogue &catalogue, int malId)
{
    const QList<DemoTitle> &titles = catalogue.titles();
    return std::any_of(titles.begin(), titles.end(), [malId](const DemoTitle &title) { return title.idMal == malId; });
}
}

void registerSkipTimesEndpoint(ServiceHost &host, const DemoCatalogue &catalogue)
{
    // The catalogue is captured by reference and must outlive the host's handlers.
    host.handle(QStringLiteral("/skip-times/"), [&catalogue](const ServiceRequest &request) {
        const QStringList parts = request.path.split(u'/', Qt::SkipEmptyParts);
        bool malOk = false, episodeOk = false;
        // Exactly two segments after "skip-times" are read: "/skip-times/7/1" passes, but
        // "/skip-times/7" or "/skip-times/7/1/x" leave the flags false and get 400, as does an
        // episode below 1.
        const int malId = parts.size() == 3 ? parts.at(1).toInt(&malOk) : 0;
        const int episode = parts.size() == 3 ? parts.at(2).toInt(&episodeOk) : 0;
        if (!malOk || !episodeOk || episode < 1)
            return ServiceResponse::json(R"({"statusCode":400,"message":"Bad request"})", 400);
        if (!hasMalId(catalogue, malId))
            return nothingFound();
        const DemoSkipTimes::Answer answer = DemoSkipTimes::answerFor(malId);
        // Every "types" item counts, so "?types=op&types=ed" asks for both; with no items, all
        // types are returned.
        const QStringList types = QUrlQuery(request.query).allQueryItemValues(QStringLiteral("types"));
        // Example: id 6 gives 6 % 4 = 2, which is OtherLength, so op runs 4 to 11 s and ed 20 to
        // 27 s with a length of 1420; the other answers use 30.
        const double length = answer == DemoSkipTimes::Answer::OtherLength ? 1420.0 : 30.0;
        QJsonArray results;
        for (const Times &times : timesOf(answer)) {
            if (types.isEmpty() || types.contains(QLatin1String(times.type)))
                results.append(result(times, length, malId, episode));
        }
        if (results.isEmpty())
            return nothingFound();
        const QJsonObject body{{QStringLiteral("found"), true},
                               {QStringLiteral("results"), results},
                               {QStringLiteral("message"), QStringLiteral("Successfully found skip times")},
                               {QStringLiteral("statusCode"), 200}};
        return ServiceResponse::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
    });
}
