/*
 * Serves a MyAnimeList-like OAuth sign-in and v2 API through ServiceHost, all backed by one
 * MalState that the registered lambdas reach through a pointer. The authorize route issues a code
 * bound to the client, the PKCE challenge and the redirect. The token route trades that code, or a
 * refresh token, for a token pair. The v2 routes check the bearer token with MalState::accepts
 * before they read or edit the list. Test routes under /test/mal inject failures, expire or revoke
 * tokens, and refill or dump the list. At registration the list is seeded with twelve mapped
 * entries and two invented ones.
 */
#include "mal_endpoints.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

namespace {
// This is the upper bound for animelist's limit. The limit is also floored at 1, so a missing or
// zero limit gives one item per page.
constexpr int kMaxLimit = 1000;
// Anime ids past this one are not in the catalogue: entries that have no AniList counterpart.
constexpr int kUnmappedBase = 90000;

ServiceResponse error(int status, const QByteArray &code)
{
    // The code text is placed between the quotes as-is. Callers here pass fixed tokens or the
    // fault texts returned by MalState::update.
    return ServiceResponse::json(R"({"error":")" + code + R"("})", status);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QHash<QString, QString> formFields(const QByteArray &body)
{
    QHash<QString, QString> fields;
    QByteArray text = body;
    // Form bodies encode spaces as '+', so each plus becomes a space before QUrlQuery
    // percent-decodes the text. A literal plus arrives as %2B and survives that step.
    text.replace('+', ' ');
    // If a key appears twice in the body, its last value wins, because QHash::insert overwrites.
    for (const auto &[key, value] : QUrlQuery(QString::fromUtf8(text)).queryItems(QUrl::FullyDecoded))
        fields.insert(key, value);
    return fields;
}

QString bearer(const ServiceRequest &request)
{
    const QByteArray value = request.header("Authorization");
    // Only the exact "Bearer " prefix counts. Any other header gives an empty string, which
    // matches no token issued by randomText.
    return value.startsWith("Bearer ") ? QString::fromUtf8(value.mid(7)) : QString();
}

QJsonObject listStatus(const MalEntry &entry)
{
    return {{QStringLiteral("status"), entry.status},
            {QStringLiteral("score"), entry.score},
            {QStringLiteral("num_episodes_watched"), entry.watched},
            {QStringLiteral("is_rewatching"), entry.rewatching},
            {QStringLiteral("updated_at"), QDateTime::fromSecsSinceEpoch(entry.updatedAt, Qt::UTC).toString(Qt::ISODate)}};
}

QJsonObject node(const MalEntry &entry, const QString &base)
{
    // Both picture sizes point at the same URL under this host's base, keyed by the anime id.
    const QString picture = base + QStringLiteral("/mal/pictures/%1.png").arg(entry.animeId);
    return {{QStringLiteral("id"), entry.animeId},
            {QStringLiteral("title"), entry.title},
            {QStringLiteral("num_episodes"), entry.episodes},
            {QStringLiteral("main_picture"), QJsonObject{{QStringLiteral("medium"), picture}, {QStringLiteral("large"), picture}}}};
}

// Holds the title and episode count for an id, taken either from the catalogue or from the
// invented fallback below.
struct Known {
    QString title;
    int episodes = 0;
};

// The catalogue's titles by MyAnimeList id; ids past the catalogue get an invented title.
Known known(const DemoCatalogue &catalogue, int animeId)
{
    for (const DemoTitle &title : catalogue.titles()) {
        if (title.idMal == animeId)
            return {title.romaji, title.episodes.value_or(0)};
    }
    // Ids with no catalogue title get a numbered invented title with 12 episodes; for example, id
    // 90002 becomes "Hoshikuzu Ledger 2".
    return {QStringLiteral("Hoshikuzu Ledger %1").arg(animeId - kUnmappedBase), 12};
}

// Builds count entries from catalogue titles that have a MyAnimeList id, in catalogue order, then
// adds invented ids until count + unmapped entries exist. Fields cycle with the running index
// made: status is made % 5, score is made % 11, and watched is made % (episodes + 1), or made % 13
// when the episode count is unknown. updatedAt is now - made. For example, made 7 with 12 episodes
// gives on_hold, score 7 and 7 watched.
std::map<int, MalEntry> filledList(const DemoCatalogue &catalogue, int count, int unmapped, qint64 now)
{
    static const QStringList statuses{QStringLiteral("watching"), QStringLiteral("completed"), QStringLiteral("on_hold"),
                                      QStringLiteral("dropped"), QStringLiteral("plan_to_watch")};
    std::map<int, MalEntry> entries;
    int made = 0;
    for (const DemoTitle &title : catalogue.titles()) {
        // The loop stops after count mapped titles. If the catalogue has fewer, the shortfall is
        // made up with invented entries in the next loop.
        if (made == count)
            break;
        if (!title.idMal)
            continue;
        const int episodes = title.episodes.value_or(0);
        entries[*title.idMal] = {*title.idMal, title.romaji, episodes, statuses.at(made % 5), made % 11,
                                 episodes ? made % (episodes + 1) : made % 13, false, now - made};
        ++made;
    }
    // Past the catalogue's mapped titles (and for the asked unmapped ones): invented titles.
    for (int i = 0; made < count + unmapped; ++i, ++made) {
        const int id = kUnmappedBase + i + 1;
        entries[id] = {id, known(catalogue, id).title, 12, statuses.at(made % 5), made % 11, made % 13, false, now - made};
    }
    return entries;
}

// Checks the query of an authorization request. A non-POST request gets a one-button consent page.
// A POST gets a fresh code and a 302 redirect to redirect_uri. The form has no action, so the POST
// goes back to the same URL with the same query, which is why every check reads the query and not
// the body.
ServiceResponse authorize(const ServiceRequest &request, MalState &state)
{
    const QString clientId = request.queryValue(QStringLiteral("client_id"));
    const QString challenge = request.queryValue(QStringLiteral("code_challenge"));
    const QString method = request.queryValue(QStringLiteral("code_challenge_method"));
    const QString redirect = request.queryValue(QStringLiteral("redirect_uri"));
    if (clientId.isEmpty() || request.queryValue(QStringLiteral("response_type")) != QLatin1String("code"))
        return ServiceResponse::text("client_id and response_type=code are required", 400);
    // Only the plain PKCE method, or no method named, is accepted. redeemCode later compares the
    // verifier to this challenge verbatim, so the challenge must already have a verifier's length
    // of 43 to 128.
    if (challenge.size() < 43 || challenge.size() > 128 || (!method.isEmpty() && method != QLatin1String("plain")))
        return ServiceResponse::text("a code_challenge of 43 to 128 characters, method plain, is required", 400);
    if (!redirect.startsWith(QLatin1String("http://127.0.0.1:")))
        return ServiceResponse::text("redirect_uri is not the client's", 400);
    if (request.method != "POST")
        return ServiceResponse::text("<!doctype html><html><head><meta charset=\"utf-8\"><title>MyAnimeList</title></head><body>"
                                     "<h1>Ketra wants to use your MyAnimeList account</h1><form method=\"post\">"
                                     "<button id=\"authorize\" type=\"submit\">Allow</button></form></body></html>",
                                     200, "text/html; charset=utf-8");
    QUrl target(redirect);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("code"), state.issueCode(clientId, challenge, redirect));
    const QString sentState = request.queryValue(QStringLiteral("state"));
    // state is echoed back only when the client sent one.
    if (!sentState.isEmpty())
        query.addQueryItem(QStringLiteral("state"), QString::fromUtf8(QUrl::toPercentEncoding(sentState)));
    target.setQuery(query);
    // The 302 has an empty body; only the Location header carries the redirect.
    ServiceResponse response = ServiceResponse::text("", 302);
    response.headers.append({"Location", target.toEncoded()});
    return response;
}

// Takes only POST form bodies. Both grants return the pair built by MalState, or invalid_grant
// when the code or refresh token is unknown, already spent or does not match.
ServiceResponse token(const ServiceRequest &request, MalState &state)
{
    if (request.method != "POST")
        return error(405, "method_not_allowed");
    const QHash<QString, QString> fields = formFields(request.body);
    const QString grant = fields.value(QStringLiteral("grant_type"));
    std::optional<QJsonObject> pair;
    if (grant == QLatin1String("authorization_code"))
        pair = state.redeemCode(fields.value(QStringLiteral("code")), fields.value(QStringLiteral("client_id")),
                                fields.value(QStringLiteral("code_verifier")), fields.value(QStringLiteral("redirect_uri")));
    else if (grant == QLatin1String("refresh_token"))
        pair = state.refresh(fields.value(QStringLiteral("refresh_token")));
    else
        return error(400, "unsupported_grant_type");
    return pair ? ServiceResponse::json(compact(*pair)) : error(400, "invalid_grant");
}

// Pages through the list in ascending anime id order, which is the std::map's order. It skips
// offset entries and then takes up to limit entries.
ServiceResponse animelist(const ServiceRequest &request, const MalState &state, const QString &base)
{
    const int limit = std::clamp(request.queryValue(QStringLiteral("limit")).toInt(), 1, kMaxLimit);
    const int offset = std::max(0, request.queryValue(QStringLiteral("offset")).toInt());
    QJsonArray data;
    int at = 0;
    for (const auto &[id, entry] : state.entries()) {
        if (at++ < offset)
            continue;
        if (data.size() == limit)
            break;
        data.append(QJsonObject{{QStringLiteral("node"), node(entry, base)}, {QStringLiteral("list_status"), listStatus(entry)}});
    }
    QJsonObject paging;
    // A next link appears only while entries remain past this page. For example, with 14 entries
    // and limit 10, offset 0 gets a next link with offset 10, and offset 10 gets none.
    if (offset + limit < int(state.entries().size())) {
        // The other query items, such as limit, are carried into the next link; only offset is
        // replaced.
        QUrlQuery next(request.query);
        next.removeAllQueryItems(QStringLiteral("offset"));
        next.addQueryItem(QStringLiteral("offset"), QString::number(offset + limit));
        paging.insert(QStringLiteral("next"), base + request.encodedPath + QLatin1Char('?') + next.query(QUrl::FullyEncoded));
    }
    return ServiceResponse::json(compact({{QStringLiteral("data"), data}, {QStringLiteral("paging"), paging}}));
}

// Handles reads of /mal/v2/anime/ID and the PATCH and DELETE of /my_list_status. Any other path
// that reaches here gets a 404.
ServiceResponse anime(const ServiceRequest &request, const DemoCatalogue &catalogue, MalState &state, const QString &base,
                      bool signedIn)
{
    static const QRegularExpression path(QStringLiteral("^/mal/v2/anime/(\\d+)(/my_list_status)?$"));
    const QRegularExpressionMatch match = path.match(request.path);
    if (!match.hasMatch())
        return ServiceResponse::notFound();
    const int id = match.captured(1).toInt();
    const Known about = known(catalogue, id);
    if (match.captured(2).isEmpty()) {
        // The public view is built from catalogue or invented data, not from the list entry. List
        // status is added only for a signed-in caller who has that id on the list.
        QJsonObject shown = node({id, about.title, about.episodes, {}, 0, 0, false, 0}, base);
        const auto held = state.entries().find(id);
        if (signedIn && held != state.entries().end())
            shown.insert(QStringLiteral("my_list_status"), listStatus(held->second));
        return ServiceResponse::json(compact(shown));
    }
    if (request.method == "DELETE")
        return state.remove(id) ? ServiceResponse::json("[]") : error(404, "not_found");
    if (request.method != "PATCH")
        return error(405, "method_not_allowed");
    // update checks every given field and writes nothing when one is faulty. After a success the
    // entry exists, so the at() below finds it.
    if (const std::optional<QString> fault = state.update(id, formFields(request.body), about.title, about.episodes))
        return error(400, fault->toUtf8());
    return ServiceResponse::json(compact(listStatus(state.entries().at(id))));
}
}

// The lambdas keep the addresses of state, catalogue and host, so all three must outlive the
// host's handlers.
void registerMalEndpoints(ServiceHost &host, const DemoCatalogue &catalogue, MalState &state)
{
    MalState *self = &state;
    // base is read once here, and every handler reuses this copy.
    const QString base = host.baseUrl();
    self->setEntries(filledList(catalogue, 12, 2, host.now()));
    host.handle(QStringLiteral("/mal/v1/oauth2/authorize"), [self](const ServiceRequest &request) { return authorize(request, *self); });
    host.handle(QStringLiteral("/mal/v1/oauth2/token"), [self](const ServiceRequest &request) { return token(request, *self); });
    host.handle(QStringLiteral("/mal/v2/"), [self, &catalogue, base](const ServiceRequest &request) {
        // Injected failures are checked before the token, so they hit unauthenticated requests
        // too, and each request uses up one of the count.
        if (const std::optional<int> status = self->takeFailure())
            return error(*status, *status == 429 ? "too_many_requests" : "server_error");
        const bool signedIn = self->accepts(bearer(request));
        const bool publicRead = request.method == "GET" && request.path.startsWith(QLatin1String("/mal/v2/anime/"))
                                && !request.path.endsWith(QLatin1String("/my_list_status"));
        // Without a live token, only a GET of an anime's public view passes, and only with a
        // non-empty X-MAL-CLIENT-ID header. my_list_status always needs a token.
        if (!signedIn && !(publicRead && !request.header("X-MAL-CLIENT-ID").isEmpty()))
            return error(401, "invalid_token");
        if (request.path == QLatin1String("/mal/v2/users/@me"))
            return ServiceResponse::json(compact({{QStringLiteral("id"), MalState::kUserId}, {QStringLiteral("name"), QStringLiteral("ketra_mal")},
                                                  {QStringLiteral("picture"), base + QStringLiteral("/mal/pictures/user.png")}}));
        if (request.path == QLatin1String("/mal/v2/users/@me/animelist"))
            return animelist(request, *self, base);
        return anime(request, catalogue, *self, base, signedIn);
    });
    host.handle(QStringLiteral("/test/mal/fail"), [self](const ServiceRequest &request) {
        // A missing count parses as 0, and takeFailure treats a count of 0 or less as no failure,
        // so this turns injection off.
        self->failNext(request.queryValue(QStringLiteral("status")).toInt(), request.queryValue(QStringLiteral("count")).toInt());
        return ServiceResponse::json("{}");
    });
    host.handle(QStringLiteral("/test/mal/expire"), [self](const ServiceRequest &) {
        self->expireAccessTokens();
        return ServiceResponse::json("{}");
    });
    host.handle(QStringLiteral("/test/mal/revoke"), [self](const ServiceRequest &) {
        self->revokeAll();
        return ServiceResponse::json("{}");
    });
    host.handle(QStringLiteral("/test/mal/list"), [self, &catalogue, &host](const ServiceRequest &request) {
        // Missing parameters parse as 0; for example, count=0 with no unmapped empties the list.
        self->setEntries(filledList(catalogue, request.queryValue(QStringLiteral("count")).toInt(),
                                    request.queryValue(QStringLiteral("unmapped")).toInt(), host.now()));
        return ServiceResponse::json("{}");
    });
    host.handle(QStringLiteral("/test/mal/entries"), [self, base](const ServiceRequest &) {
        QJsonArray all;
        for (const auto &[id, entry] : self->entries())
            all.append(QJsonObject{{QStringLiteral("node"), node(entry, base)}, {QStringLiteral("list_status"), listStatus(entry)}});
        return ServiceResponse::json(QJsonDocument(all).toJson(QJsonDocument::Compact));
    });
}
