/*
 * Answers the Enime-shaped "/enime" routes and the "/streamlink/generate" lookup from the
 * catalogue, recomputing every answer from the title and the clock on each request. recent lists
 * the newest releases, view returns one episode with its two sources and its show, and source
 * resolves an id that sources() built into an embed address. generate accepts only addresses
 * shaped as embedUrl() writes them and turns them into a stream URL. carried() is the single gate:
 * a title with fewer than twelve aired episodes is treated as absent by every route.
 */
#include "enime_endpoint.h"
#include "demo_episodes.h"
#include "demo_random.h"
#include "demo_urls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

namespace {
// Cap on the releases "/recent" counts, applied after sorting so the newest survive.
constexpr int recentCount = 70;
// A title is listed or found only once this many episodes have aired; see carried() and recent().
constexpr int fewestEpisodes = 12;
// Provider names as they appear in source ids and embed paths; compared exactly.
const QString zoro = QStringLiteral("zoro");
const QString gogo = QStringLiteral("gogo");

// Arrays are sent as array documents; any other value goes through toObject(), so a scalar would
// be sent as an empty object.
ServiceResponse jsonAnswer(const QJsonValue &value, int status = 200)
{
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return ServiceResponse::json(document.toJson(QJsonDocument::Compact), status);
}

// The 404 body shape used by view() and source(); generate() answers its failures in plain text
// instead.
ServiceResponse notFound()
{
    return jsonAnswer(QJsonObject{{QStringLiteral("statusCode"), 404}, {QStringLiteral("message"), QStringLiteral("Not Found")}}, 404);
}

/// An id in the style of the service's own (a letter and base-36 digits).
QString serviceId(const QString &seed)
{
    // Keeps the low 48 bits of the seed's hash and writes them in base 36 after "c", so the same
    // seed always yields the same id; episode() seeds with slug plus number, anime() with the slug
    // alone.
    return QStringLiteral("c") + QString::number(demoHash(seed) & 0xFFFFFFFFFFFFull, 36);
}

QJsonValue orNull(const QString &text)
{
    // Empty text becomes JSON null, so blank english names and descriptions read as missing rather
    // than "".
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

/// A source of one episode, as "/source/{id}" names it.
struct SourceKey {
    // slug is the title's slug without any "-dub"; dub marks a "-dub" id; number is the episode;
    // provider is "zoro" or "gogo".
    QString slug;
    bool dub = false;
    int number = 0;
    QString provider;
};

std::optional<SourceKey> parseSourceId(const QString &id)
{
    // The lazy first group leaves "-dub" to the optional group: "x-dub-ep3-gogo" gives slug "x",
    // dub true, number 3, provider "gogo", while "x-ep3-zoro" gives slug "x" with dub false.
    static const QRegularExpression pattern(QStringLiteral("^(.+?)(-dub)?-ep(\\d+)-(zoro|gogo)$"));
    const auto match = pattern.match(id);
    if (!match.hasMatch())
        return std::nullopt;
    return SourceKey{match.captured(1), !match.captured(2).isEmpty(), match.captured(3).toInt(), match.captured(4)};
}

class Enime
{
public:
    Enime(const DemoCatalogue &catalogue, QString base, std::function<qint64()> now)
        : m_catalogue(catalogue), m_base(std::move(base)), m_now(std::move(now))
    {
    }

    // Gathers up to ten newest aired episodes of each title with at least twelve aired, sorts them
    // newest first, keeps the first 70, then slices the requested page. A missing page or perPage
    // parses as 0 and is raised to 1, and perPage is capped at 100. With 70 releases and perPage
    // 20, lastPage is (70+19)/20 = 4; page 4 holds ten, and a page beyond lastPage returns an
    // empty data array with the same meta.
    ServiceResponse recent(const ServiceRequest &request) const
    {
        const int page = qMax(1, request.queryValue(QStringLiteral("page")).toInt());
        const int perPage = qBound(1, request.queryValue(QStringLiteral("perPage")).toInt(), 100);
        const qint64 now = m_now();
        QList<std::pair<const DemoTitle *, int>> releases;
        for (const DemoTitle &title : m_catalogue.titles()) {
            const int aired = title.airedCount(now);
            // The loop condition also tests aired, so a title under twelve aired episodes adds
            // nothing; for aired 15 it adds episodes 15 down to 6.
            for (int n = aired; aired >= fewestEpisodes && n > aired - 10; --n)
                releases.append({&title, n});
        }
        // Ties on airing time fall back to title id, which makes the order total and repeatable
        // between requests so pages neither overlap nor skip.
        std::sort(releases.begin(), releases.end(), [](const auto &a, const auto &b) {
            const qint64 at = a.first->airingAt(a.second), bt = b.first->airingAt(b.second);
            return at != bt ? at > bt : a.first->id < b.first->id;
        });
        // Truncation precedes paging, so total and lastPage describe at most 70 releases.
        releases = releases.mid(0, recentCount);
        QJsonArray data;
        for (const auto &[title, number] : releases.mid(qint64(page - 1) * perPage, perPage))
            data.append(record(*title, number));
        // Ceiling division; with no releases lastPage is 0 and both prev and next are null on page
        // 1.
        const int lastPage = int((releases.size() + perPage - 1) / perPage);
        const QJsonObject meta{{QStringLiteral("total"), int(releases.size())}, {QStringLiteral("lastPage"), lastPage},
                               {QStringLiteral("currentPage"), page}, {QStringLiteral("perPage"), perPage},
                               {QStringLiteral("prev"), page > 1 ? QJsonValue(page - 1) : QJsonValue()},
                               {QStringLiteral("next"), page < lastPage ? QJsonValue(page + 1) : QJsonValue()}};
        return jsonAnswer(QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("meta"), meta}});
    }

    ServiceResponse view(const ServiceRequest &request) const
    {
        // The path after "/enime/view/" must be exactly "{slug}/{n}": "x/3" passes, while
        // "x/3/extra", "x" or "x/0" answer 404, as does any n beyond the aired count or a slug
        // carried() rejects.
        const QStringList parts = request.path.mid(QStringLiteral("/enime/view/").size()).split(QLatin1Char('/'));
        bool numeric = false;
        const int number = parts.value(1).toInt(&numeric);
        const DemoTitle *title = parts.size() == 2 ? carried(parts.first()) : nullptr;
        if (!title || !numeric || number < 1 || number > title->airedCount(m_now()))
            return notFound();
        // The answer nests the episode, its sources and the show, whose "episodes" holds every
        // aired episode in an order shuffled by the slug's hash rather than by number.
        QJsonObject answer = episode(*title, number);
        answer.insert(QStringLiteral("sources"), sources(*title, number));
        QJsonObject show = anime(*title);
        QJsonArray episodes;
        for (int n : DemoEpisodes::shuffled(title->airedCount(m_now()), demoHash(title->slug)))
            episodes.append(episode(*title, n));
        show.insert(QStringLiteral("episodes"), episodes);
        answer.insert(QStringLiteral("anime"), show);
        return jsonAnswer(answer);
    }

    ServiceResponse source(const ServiceRequest &request) const
    {
        // The id must parse, name a carried title, and carry "-dub" exactly when it is a gogo id
        // of a dubbed title: for a title with id 8 and slug "x", "x-dub-ep3-gogo" is found but
        // "x-ep3-gogo" and "x-dub-ep3-zoro" answer 404.
        const QString id = request.path.mid(QStringLiteral("/enime/source/").size());
        const auto key = parseSourceId(id);
        const DemoTitle *title = key ? carried(key->slug) : nullptr;
        // key is tested before any member is read, so an id that does not parse reaches the 404
        // without a dereference.
        const bool dubAsListed = key && key->dub == (key->provider == gogo && title && isDubbed(*title));
        if (!title || !dubAsListed || key->number < 1 || key->number > title->airedCount(m_now()))
            return notFound();
        // The url field is the address generate() expects: it round-trips through parseEmbedUrl().
        QJsonObject answer{{QStringLiteral("id"), id},
                           {QStringLiteral("url"), embedUrl(*key)},
                           {QStringLiteral("referer"), m_base},
                           {QStringLiteral("priority"), key->provider == zoro ? 1 : 2},
                           {QStringLiteral("browser"), true},
                           {QStringLiteral("website"), key->provider == zoro ? QStringLiteral("zoro") : QStringLiteral("gogoanime")}};
        if (key->provider == zoro)  // the other provider burns its subtitles in
            answer.insert(QStringLiteral("subtitle"), DemoUrls::subtitle(m_base, QStringLiteral("en")));
        return jsonAnswer(answer);
    }

    ServiceResponse generate(const ServiceRequest &request) const
    {
        // Answers the stream URL as plain text: 400 without a url, 404 when the address is not
        // shaped as embedUrl() writes it, names a title carried() rejects, or an episode beyond
        // the aired count.
        const QString url = request.queryValue(QStringLiteral("url"));
        if (url.isEmpty())
            return ServiceResponse::text("missing url", 400);
        const auto key = parseEmbedUrl(url);
        const DemoTitle *title = key ? carried(key->slug) : nullptr;
        // parseEmbedUrl() already refuses ep below 1, so only the upper bound is checked here.
        if (!title || key->number > title->airedCount(m_now()))
            return ServiceResponse::text("unknown source address", 404);
        const bool broken = DemoEpisodes::isBrokenEpisode(m_catalogue, *title, key->number, m_now());
        // A broken episode takes precedence over a dual-audio one; every other episode gets the
        // plain HLS stream.
        const QString stream = broken                                          ? DemoUrls::brokenStream(m_base)
                               : DemoEpisodes::isTracksEpisode(key->number) ? DemoUrls::dualAudioStream(m_base)
                                                                            : DemoUrls::hlsStream(m_base);
        return ServiceResponse::text(stream.toUtf8());
    }

private:
    [[nodiscard]] const DemoTitle *carried(const QString &slug) const
    {
        // An unknown slug and a title with fewer than twelve aired episodes both yield null, so
        // callers answer not-found for either.
        const DemoTitle *title = m_catalogue.titleBySlug(slug);
        return title && title->airedCount(m_now()) >= fewestEpisodes ? title : nullptr;
    }

    // One title in four has a dubbed gogo source; sources() and source() both use this rule, so
    // listed ids are accepted back.
    static bool isDubbed(const DemoTitle &title) { return title.id % 4 == 0; }

    [[nodiscard]] QString embedUrl(const SourceKey &key) const
    {
        // The multi-argument arg() fills %1 to %3, then arg(number) fills both %4 places: base B,
        // provider "zoro", slug "x", episode 3, not dubbed gives "B/embed/zoro/x-3?ep=3&lang=ja".
        return QStringLiteral("%1/embed/%2/%3-%4?ep=%4&lang=%5")
            .arg(m_base, key.provider, key.slug)
            .arg(key.number)
            .arg(key.dub ? QStringLiteral("en") : QStringLiteral("ja"));
    }

    /// The source behind an address of embedUrl(); every part must be there.
    [[nodiscard]] std::optional<SourceKey> parseEmbedUrl(const QString &text) const
    {
        const QUrl url(text);
        const QUrlQuery query(url);
        const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The address must start with the base and "/embed/", its path must split into exactly
        // "embed", a provider and "{slug}-{ep}", and "lang" must be present though its value is
        // not read.
        if (!text.startsWith(m_base + QStringLiteral("/embed/")) || parts.size() != 3
            || (parts.at(1) != zoro && parts.at(1) != gogo) || !query.hasQueryItem(QStringLiteral("lang")))
            return std::nullopt;
        const QString ep = query.queryItemValue(QStringLiteral("ep"));
        // ep is matched against the path's tail, so "x-3?ep=3" passes but "x-3?ep=4" does not;
        // chopping "-" and ep then leaves the slug "x". The returned key always has dub false.
        if (ep.toInt() < 1 || !parts.at(2).endsWith(QLatin1Char('-') + ep))
            return std::nullopt;
        return SourceKey{parts.at(2).chopped(ep.size() + 1), false, ep.toInt(), parts.at(1)};
    }

    [[nodiscard]] QJsonArray sources(const DemoTitle &title, int number) const
    {
        const bool dub = isDubbed(title);
        // The gogo id gains "-dub" for dubbed titles, matching what source() demands of it.
        const QString gogoId = QStringLiteral("%1%2-ep%3-gogo").arg(title.slug, dub ? QStringLiteral("-dub") : QString()).arg(number);
        const QJsonObject first{{QStringLiteral("id"), QStringLiteral("%1-ep%2-zoro").arg(title.slug).arg(number)},
                                {QStringLiteral("url"), QStringLiteral("%1/zoro/watch/%2?ep=%3").arg(m_base, title.slug).arg(number)},
                                {QStringLiteral("priority"), 1}};
        const QJsonObject second{{QStringLiteral("id"), gogoId},
                                 {QStringLiteral("url"), QStringLiteral("%1/gogoanime/%2%3-episode-%4")
                                                             .arg(m_base, title.slug, dub ? QStringLiteral("-dub") : QString())
                                                             .arg(number)},
                                 {QStringLiteral("priority"), 2}};
        // The service does not sort its sources; some answers list the second provider first.
        return title.id % 3 == 1 ? QJsonArray{second, first} : QJsonArray{first, second};
    }

    [[nodiscard]] QJsonObject episode(const DemoTitle &title, int number) const
    {
        // The description is always null; every other field derives from the title, the number and
        // the base URL.
        return {{QStringLiteral("id"), serviceId(title.slug + QString::number(number))},
                {QStringLiteral("number"), number},
                {QStringLiteral("title"), DemoEpisodes::name(title, number)},
                {QStringLiteral("image"), DemoUrls::episode(m_base, title.slug, number)},
                {QStringLiteral("airedAt"), DemoEpisodes::isoUtc(title.airingAt(number))},
                {QStringLiteral("description"), QJsonValue::Null}};
    }

    [[nodiscard]] QJsonObject anime(const DemoTitle &title) const
    {
        // Titles whose id is divisible by three give "title" as a bare romaji string; the rest
        // give an object whose english is null when the title has none.
        const QJsonValue name = title.id % 3 == 0
            ? QJsonValue(title.romaji)
            : QJsonValue(QJsonObject{{QStringLiteral("romaji"), title.romaji}, {QStringLiteral("english"), orNull(title.english)},
                                     {QStringLiteral("native"), title.native}, {QStringLiteral("userPreferred"), title.romaji}});
        // Optional catalogue values (malId, banner, score, colour) become JSON null when absent;
        // currentEpisode is read from the clock at answer time.
        return {{QStringLiteral("id"), serviceId(title.slug)},
                {QStringLiteral("anilistId"), title.id},
                {QStringLiteral("malId"), title.idMal ? QJsonValue(*title.idMal) : QJsonValue()},
                {QStringLiteral("slug"), title.slug},
                {QStringLiteral("title"), name},
                {QStringLiteral("coverImage"), DemoUrls::cover(m_base, title.id, QStringLiteral("l"))},
                {QStringLiteral("bannerImage"), title.hasBanner ? QJsonValue(DemoUrls::banner(m_base, title.id)) : QJsonValue()},
                {QStringLiteral("status"), title.status},
                {QStringLiteral("season"), title.season},
                {QStringLiteral("year"), title.seasonYear},
                {QStringLiteral("duration"), title.duration},
                {QStringLiteral("currentEpisode"), title.airedCount(m_now())},
                {QStringLiteral("countryOfOrigin"), title.country},
                {QStringLiteral("genre"), QJsonArray::fromStringList(title.genres)},
                {QStringLiteral("description"), orNull(title.description)},
                {QStringLiteral("averageScore"), title.averageScore ? QJsonValue(*title.averageScore) : QJsonValue()},
                {QStringLiteral("popularity"), title.popularity},
                {QStringLiteral("isAdult"), title.isAdult},
                {QStringLiteral("color"), title.hasColor ? QJsonValue(title.paint.name()) : QJsonValue()},
                {QStringLiteral("synonyms"), QJsonArray()}};
    }

    /// A release as "/recent" lists it; the title and picture take every shape the client meets.
    [[nodiscard]] QJsonObject record(const DemoTitle &title, int number) const
    {
        QJsonObject out = episode(title, number);
        const QString name = DemoEpisodes::name(title, number);
        // For id mod 7 equal to 3 the title becomes an object repeating the episode name; for 5 it
        // is removed; otherwise it stays the string episode() set. Id 5 therefore has neither
        // title nor image (5 mod 4 is 1), while id 3 has an object title and keeps its image.
        if (title.id % 7 == 3)
            out.insert(QStringLiteral("title"), QJsonObject{{QStringLiteral("english"), name}, {QStringLiteral("romaji"), name}});
        else if (title.id % 7 == 5)
            out.remove(QStringLiteral("title"));
        if (title.id % 4 == 1)
            out.remove(QStringLiteral("image"));
        out.insert(QStringLiteral("animeId"), serviceId(title.slug));
        // createdAt lies half an hour after the episode's airing time.
        out.insert(QStringLiteral("createdAt"), DemoEpisodes::isoUtc(title.airingAt(number) + 1800));
        out.insert(QStringLiteral("anime"), anime(title));
        return out;
    }

    const DemoCatalogue &m_catalogue;
    QString m_base;
    std::function<qint64()> m_now;
};
}

void registerEnimeEndpoints(ServiceHost &host, const DemoCatalogue &catalogue, std::function<qint64()> now)
{
    // Each handler holds the shared pointer, so the Enime lives as long as any registered handler;
    // the catalogue is held by reference and must outlive them.
    const auto enime = std::make_shared<const Enime>(catalogue, host.baseUrl(), std::move(now));
    host.handle(QStringLiteral("/enime/recent"), [enime](const ServiceRequest &r) { return enime->recent(r); });
    host.handle(QStringLiteral("/enime/view/"), [enime](const ServiceRequest &r) { return enime->view(r); });
    host.handle(QStringLiteral("/enime/source/"), [enime](const ServiceRequest &r) { return enime->source(r); });
    host.handle(QStringLiteral("/streamlink/generate"), [enime](const ServiceRequest &r) { return enime->generate(r); });
}
