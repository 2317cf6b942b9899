/*
 * Serves a PostgREST-style source table and a stream server from the catalogue, both refusing
 * requests that lack the apikey or accept-profile header. animeSources answers "mediaId=eq.N" with
 * the source rows rowsOf() derives for that title, adding their episodes, and each episode's
 * parent row, when "select" names those embeddings. streams finds an episode by the provider,
 * media id and episode id those rows hand out and answers its stream and subtitle files. Rows, ids
 * and counts are recomputed from the title's id, slug and the clock on each call, so nothing is
 * stored between requests.
 */
#include "kaguya_endpoint.h"
#include "demo_episodes.h"
#include "demo_random.h"
#include "demo_urls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace {
// Arrays are sent as array documents; any other value goes through toObject().
ServiceResponse jsonAnswer(const QJsonValue &value, int status = 200)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return ServiceResponse::json(document.toJson(QJsonDocument::Compact), status);
}

// details is always null and an empty hint becomes null.
ServiceResponse postgrestError(int status, const QString &code, const QString &message, const QString &hint = {})
{
    return jsonAnswer(QJsonObject{{QStringLiteral("code"), code},
                                  {QStringLiteral("message"), message},
                                  {QStringLiteral("details"), QJsonValue::Null},
                                  {QStringLiteral("hint"), hint.isEmpty() ? QJsonValue() : QJsonValue(hint)}},
                      status);
}

/// Refuses a request without the key and the schema header, as the real gateway does.
std::optional<ServiceResponse> refuseWithoutHeaders(const ServiceRequest &request)
{
    // The key is checked before the schema header, so a request missing both is told only about
    // the key.
    if (request.header("apikey").isEmpty())
        return postgrestError(401, QStringLiteral("PGRST301"), QStringLiteral("No API key found in request"),
                              QStringLiteral("No `apikey` request header or url param was found."));
    if (request.header("accept-profile").isEmpty())
        return postgrestError(401, QStringLiteral("PGRST106"), QStringLiteral("The schema must be named in accept-profile"),
                              QStringLiteral("Send the header accept-profile: public"));
    return std::nullopt;
}

/// One source row of a title: which provider, under which id, and how many episodes.
struct SourceRow {
    // id is the row's own id, sourceId the provider and sourceMediaId the title's id at that
    // provider; episodeCount bounds which episode numbers exist.
    QString id;
    QString sourceId;
    QString sourceMediaId;
    int episodeCount = 0;  // -1: the row's episodes are null
};

class Kaguya
{
public:
    Kaguya(const DemoCatalogue &catalogue, QString base, std::function<qint64()> now)
        : m_catalogue(catalogue), m_base(std::move(base)), m_now(std::move(now))
    {
    }

    // Only "mediaId=eq.{n}" is read: a missing filter, another operator such as "gt.5", or a
    // non-integer such as "eq.x" each get their own 400. An unknown or unsourced title yields an
    // empty array, not an error.
    ServiceResponse animeSources(const ServiceRequest &request) const
    {
        if (const auto refused = refuseWithoutHeaders(request))
            return *refused;
        const QString filter = request.queryValue(QStringLiteral("mediaId"));
        if (filter.isEmpty())
            return postgrestError(400, QStringLiteral("PGRST100"), QStringLiteral("this table is read by mediaId only"));
        if (!filter.startsWith(QLatin1String("eq.")))
            return postgrestError(400, QStringLiteral("PGRST100"),
                                  QStringLiteral("\"failed to parse filter (%1)\" (line 1, column 1)").arg(filter));
        bool numeric = false;
        // "eq.42" leaves "42" after the three-character operator is dropped.
        const int mediaId = filter.mid(3).toInt(&numeric);
        if (!numeric)
            return postgrestError(400, QStringLiteral("22P02"),
                                  QStringLiteral("invalid input syntax for type integer: \"%1\"").arg(filter.mid(3)));
        const QString select = request.queryValue(QStringLiteral("select"));
        // The select text is only searched for these two embeddings; other columns it names do not
        // change the fields returned.
        const bool withEpisodes = select.contains(QLatin1String("episodes:kaguya_episodes("));
        const bool withSource = select.contains(QLatin1String("source:kaguya_sources("));
        QJsonArray out;
        const DemoTitle *title = m_catalogue.title(mediaId);
        for (const SourceRow &row : title ? rowsOf(*title) : QList<SourceRow>()) {
            QJsonObject object = rowObject(*title, row);
            if (withEpisodes)
                object.insert(QStringLiteral("episodes"), episodesOf(*title, row, withSource));
            out.append(object);
        }
        return jsonAnswer(out);
    }

    // Scans every row of every title for one whose provider and media id equal the query and whose
    // episode ids include episode_id, answering the 404 body when none does.
    ServiceResponse streams(const ServiceRequest &request) const
    {
        if (const auto refused = refuseWithoutHeaders(request))
            return *refused;
        const QString episodeId = request.queryValue(QStringLiteral("episode_id"));
        const QString mediaId = request.queryValue(QStringLiteral("source_media_id"));
        const QString sourceId = request.queryValue(QStringLiteral("source_id"));
        for (const DemoTitle &title : m_catalogue.titles()) {
            for (const SourceRow &row : rowsOf(title)) {
                if (row.sourceId != sourceId || row.sourceMediaId != mediaId)
                    continue;
                // A row with a count of -1 runs no iterations, so its episodes are never found
                // here.
                for (int n = 1; n <= row.episodeCount; ++n) {
                    if (sourceEpisodeId(title, row, n) == episodeId)
                        return jsonAnswer(streamAnswer(DemoEpisodes::isBrokenEpisode(m_catalogue, title, n, m_now()), n));
                }
            }
        }
        return jsonAnswer(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("error"), QStringLiteral("Episode not found")}}, 404);
    }

private:
    [[nodiscard]] QList<SourceRow> rowsOf(const DemoTitle &title) const
    {
        const int aired = title.airedCount(m_now());
        // Nothing aired, or the MUSIC format, means no rows at all.
        if (aired == 0 || title.format == QLatin1String("MUSIC"))
            return {};
        // For id 5 and slug "x", zoroMedia is "x-35", giving rows "zoro-x-35", "gogo-x" and
        // "gogo-x-dub" (two episodes fewer, floored at 0), no extra row since 5 mod 3 is 2, and
        // "9anime-5" with media id "15" and null episodes.
        const QString zoroMedia = QStringLiteral("%1-%2").arg(title.slug).arg(title.id * 7 % 10000);
        // Not in provider order: the client must find its default ("gogo") itself.
        QList<SourceRow> rows = {
            {QStringLiteral("zoro-") + zoroMedia, QStringLiteral("zoro"), zoroMedia, aired},
            {QStringLiteral("gogo-") + title.slug, QStringLiteral("gogo"), title.slug, aired},
            {QStringLiteral("gogo-%1-dub").arg(title.slug), QStringLiteral("gogo"), title.slug + QStringLiteral("-dub"), qMax(0, aired - 2)},
        };
        // Ids divisible by three add a haho row of at most six episodes and ids with remainder one
        // a bestdubbedanime row of at most four, so no title gets both.
        if (title.id % 3 == 0)
            rows.append({QStringLiteral("haho-%1").arg(title.id), QStringLiteral("haho"), QString::number(title.id), qMin(aired, 6)});
        if (title.id % 3 == 1)
            rows.append({QStringLiteral("bestdubbedanime-%1-dub").arg(title.slug), QStringLiteral("bestdubbedanime"),
                         title.slug, qMin(aired, 4)});
        // This row is added for every sourced title and reports null episodes whatever has aired.
        rows.append({QStringLiteral("9anime-%1").arg(title.id), QStringLiteral("9anime"), QString::number(title.id * 3), -1});
        return rows;
    }

    // With id 5 and slug "x", episode 3 is "x-35?ep=53" on zoro, "5/3" on haho and
    // "x-dub-episode-3" on the dubbed gogo row; streams() compares against exactly these strings.
    [[nodiscard]] static QString sourceEpisodeId(const DemoTitle &title, const SourceRow &row, int number)
    {
        // The zoro ids carry a query of their own, as that provider's ids do.
        if (row.sourceId == QLatin1String("zoro"))
            return QStringLiteral("%1?ep=%2").arg(row.sourceMediaId).arg(title.id * 10 + number);
        if (row.sourceId == QLatin1String("haho"))
            return QStringLiteral("%1/%2").arg(row.sourceMediaId).arg(number);
        return QStringLiteral("%1-episode-%2").arg(row.sourceMediaId).arg(number);
    }

    [[nodiscard]] QJsonObject rowObject(const DemoTitle &title, const SourceRow &row) const
    {
        // Both timestamps lie one hour after the first episode aired, alike for every row of the
        // title.
        const QString created = DemoEpisodes::isoUtc(title.airingAt(1) + 3600);
        return {{QStringLiteral("id"), row.id},
                {QStringLiteral("mediaId"), title.id},
                {QStringLiteral("sourceId"), row.sourceId},
                {QStringLiteral("sourceMediaId"), row.sourceMediaId},
                {QStringLiteral("created_at"), created},
                {QStringLiteral("updated_at"), created}};
    }

    [[nodiscard]] QJsonValue episodesOf(const DemoTitle &title, const SourceRow &row, bool withSource) const
    {
        // The -1 count becomes JSON null rather than an empty array.
        if (row.episodeCount < 0)
            return QJsonValue::Null;
        QJsonArray episodes;
        // Episodes come in an order shuffled by the row id's hash, so two rows of one title list
        // them differently; each gets the id "{row id}-{n}".
        for (int n : DemoEpisodes::shuffled(row.episodeCount, demoHash(row.id))) {
            QJsonObject episode{{QStringLiteral("id"), QStringLiteral("%1-%2").arg(row.id).arg(n)},
                                {QStringLiteral("episodeNumber"), n},
                                {QStringLiteral("name"), DemoEpisodes::name(title, n)},
                                {QStringLiteral("title"), QJsonValue::Null},
                                {QStringLiteral("thumbnailImage"), DemoUrls::episode(m_base, title.slug, n)},
                                {QStringLiteral("sourceEpisodeId"), sourceEpisodeId(title, row, n)},
                                {QStringLiteral("sourceMediaId"), row.sourceMediaId},
                                {QStringLiteral("sourceId"), row.sourceId},
                                {QStringLiteral("created_at"), DemoEpisodes::isoUtc(title.airingAt(n) + 3600)}};
            // The parent row is embedded only when the select asked for source:kaguya_sources(.
            if (withSource)
                episode.insert(QStringLiteral("source"), rowObject(title, row));
            episodes.append(episode);
        }
        return episodes;
    }

    [[nodiscard]] QJsonObject streamAnswer(bool broken, int number) const
    {
        const bool tracks = DemoEpisodes::isTracksEpisode(number);
        // A broken episode replaces only the HLS file; the DASH and MP4 entries stay, and the MKV
        // entry is still added for tracks episodes.
        const QString hls = broken ? DemoUrls::brokenStream(m_base) : tracks ? DemoUrls::dualAudioStream(m_base) : DemoUrls::hlsStream(m_base);
        QJsonArray sources{
            QJsonObject{{QStringLiteral("file"), hls},
                        {QStringLiteral("type"), QStringLiteral("hls")},
                        {QStringLiteral("label"), QStringLiteral("1080p")}},
            QJsonObject{{QStringLiteral("file"), DemoUrls::dashStream(m_base)},
                        {QStringLiteral("type"), QStringLiteral("dash")},
                        {QStringLiteral("label"), QStringLiteral("720p")}},
            QJsonObject{{QStringLiteral("file"), DemoUrls::mp4Stream(m_base)}, {QStringLiteral("type"), QStringLiteral("mp4")}},
        };
        if (tracks)
            sources.append(QJsonObject{{QStringLiteral("file"), DemoUrls::tracksFile(m_base)},
                                       {QStringLiteral("type"), QStringLiteral("mkv")},
                                       {QStringLiteral("label"), QStringLiteral("MKV")}});
        // The same English and Spanish subtitle tracks accompany every stream answer.
        const QJsonArray subtitles{
            QJsonObject{{QStringLiteral("file"), DemoUrls::subtitle(m_base, QStringLiteral("en"))},
                        {QStringLiteral("lang"), QStringLiteral("en")},
                        {QStringLiteral("language"), QStringLiteral("English")}},
            QJsonObject{{QStringLiteral("file"), DemoUrls::subtitle(m_base, QStringLiteral("es"))},
                        {QStringLiteral("lang"), QStringLiteral("es")},
                        {QStringLiteral("language"), QStringLiteral("Spanish")}},
        };
        return {{QStringLiteral("sources"), sources}, {QStringLiteral("subtitles"), subtitles}};
    }

    const DemoCatalogue &m_catalogue;
    QString m_base;
    std::function<qint64()> m_now;
};
}

void registerKaguyaEndpoints(ServiceHost &host, const DemoCatalogue &catalogue, std::function<qint64()> now)
{
    // Each handler holds the shared pointer, so the Kaguya lives as long as any registered
    // handler; the catalogue is held by reference and must outlive them.
    const auto kaguya = std::make_shared<const Kaguya>(catalogue, host.baseUrl(), std::move(now));
    host.handle(QStringLiteral("/kaguya/rest/v1/kaguya_anime_source"),
                [kaguya](const ServiceRequest &r) { return kaguya->animeSources(r); });
    host.handle(QStringLiteral("/kaguya-server/server/source"), [kaguya](const ServiceRequest &r) { return kaguya->streams(r); });
}
