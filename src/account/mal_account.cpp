/*
 * Manages the MyAnimeList account: OAuth sign-in through the loopback listener, tokens kept in the
 * keyring, authorized API requests and sign-out. signIn opens the browser with a PKCE verifier and
 * waits for a code. afterCode exchanges it through tokenRequest, and adoptTokens confirms the
 * tokens with users/@me, stores them and marks the account signed in. request adds the bearer
 * token, refreshing it before it ends or once after a 401, and concurrent refreshes share one run
 * through refreshDone. forget clears the queued changes, tokens, stored user id and keyring entry.
 */
#include "account/mal_account.h"
#include "account/list_change_queue.h"
#include "account/loopback_redirect.h"
#include "account/token_keyring.h"
#include "account/tracker_sync.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/setting_check.h"
#include "core/toast.h"
#include "net/bounded_request.h"
#include "net/http_answer.h"
#include "net/launchers.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {
// Its presence tells restore that a sign-in existed, and tells refreshTokens whether a refused
// refresh should sign out.
const QString kUserKey = QStringLiteral("malUserId");
const QString kKeyringKey = QStringLiteral("mal-tokens");
// A token this close to its end is refreshed before use.
constexpr qint64 kRefreshMarginSecs = 24 * 3600;

// Values are percent-encoded first so characters such as '+' and '&' in a code or token reach the
// form body encoded.
QByteArray form(std::initializer_list<std::pair<QString, QString>> fields)
{
    QUrlQuery query;
    for (const auto &[key, value] : fields)
        query.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    return query.query(QUrl::FullyEncoded).toUtf8();
}

QString clientId()
{
    return AppConfig::text(QStringLiteral("malClientId"));
}
}

MalAccount *MalAccount::instance()
{
    // A QPointer, so a deleted instance is made anew on the next call rather than returned
    // dangling.
    static QPointer<MalAccount> account;
    if (!account)
        account = new MalAccount(QCoreApplication::instance());
    return account;
}

MalAccount *MalAccount::create(QQmlEngine *, QJSEngine *)
{
    MalAccount *account = instance();
    // CppOwnership keeps the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(account, QJSEngine::CppOwnership);
    return account;
}

MalAccount::MalAccount(QObject *parent)
    : QObject(parent)
    , m_openBrowser([](const QUrl &url) { return Launchers::instance()->openChromeSafariBrowser(url.toString()); })
{
    m_flushTimer.setSingleShot(true);
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { spawn(flush()); });
}

MalAccount::~MalAccount() = default;

QString MalAccount::makeVerifier()
{
    // sizeof minus one leaves out the closing null, so bounded picks among the 66 listed
    // characters only.
    static const char kUnreserved[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QString verifier;
    for (int i = 0; i < 128; ++i)
        verifier.append(QLatin1Char(kUnreserved[QRandomGenerator::system()->bounded(int(sizeof kUnreserved) - 1)]));
    return verifier;
}

QUrl MalAccount::authorizeUrl(const QString &verifier, const QString &state, const QUrl &redirect)
{
    QUrl url(AppConfig::text(QStringLiteral("malAuthorizeUrl")));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("client_id"), clientId());
    query.addQueryItem(QStringLiteral("code_challenge"), verifier);
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("plain"));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("redirect_uri"), QString::fromUtf8(QUrl::toPercentEncoding(redirect.toString())));
    url.setQuery(query);
    return url;
}

void MalAccount::signIn()
{
    if (!requireSetting(QStringLiteral("malClientId"), QStringLiteral("MyAnimeList sign-in")))
        return;
    setSignInError({});
    // Replacing m_redirect drops the listener of any earlier attempt together with its
    // connections.
    m_redirect = std::make_unique<LoopbackRedirect>();
    m_redirect->setServiceName(QStringLiteral("MyAnimeList"));
    // The same port as AniList's: the one registered with the services.
    const auto port = quint16(AppConfig::number(QStringLiteral("anilistRedirectPort"), 0));
    // With no port setting the value is 0 and the system chooses one; only a failed listen stops
    // here.
    if (!m_redirect->listen(port)) {
        m_redirect.reset();
        showPrimaryToast(QStringLiteral("MyAnimeList sign-in: port %1 is taken").arg(port));
        return;
    }
    const QString verifier = makeVerifier();
    const QUrl redirect(QStringLiteral("http://127.0.0.1:%1/callback").arg(m_redirect->port()));
    connect(m_redirect.get(), &LoopbackRedirect::codeReceived, this,
            [this, verifier, redirect](const QString &code) { spawn(afterCode(code, verifier, redirect)); });
    connect(m_redirect.get(), &LoopbackRedirect::failed, this, [this](const QString &reason) {
        setSigningIn(false);
        setSignInError(reason);
        showPrimaryToast(reason);
    });
    setSigningIn(true);
    // If no browser opens, the listener still waits until its timeout fires and reports the
    // failure.
    if (!m_openBrowser(authorizeUrl(verifier, m_redirect->state(), redirect)))
        setSigningIn(false);
}

QCoro::Task<> MalAccount::afterCode(QString code, QString verifier, QUrl redirect)
{
    // reached is not read afterwards: a refused and an unreachable exchange end in the same
    // sign-in error.
    bool reached = false;
    const QByteArray grant = form({{QStringLiteral("client_id"), clientId()}, {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                   {QStringLiteral("code"), code}, {QStringLiteral("code_verifier"), verifier},
                                   {QStringLiteral("redirect_uri"), redirect.toString()}});
    const std::optional<Tokens> tokens = co_await tokenRequest(grant, &reached);
    // adoptTokens runs only when the exchange gave tokens.
    if (!tokens || !(co_await adoptTokens(*tokens))) {
        setSigningIn(false);
        const QString reason = QStringLiteral("MyAnimeList sign-in failed");
        setSignInError(reason);
        showPrimaryToast(reason);
    }
}

QCoro::Task<std::optional<MalAccount::Tokens>> MalAccount::tokenRequest(QByteArray body, bool *reached)
{
    QNetworkRequest request{QUrl(AppConfig::text(QStringLiteral("malTokenUrl")))};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // reached counts only a real answer that is neither 429 nor a server error; refreshTokens
    // signs out only on such an answer.
    const HttpAnswer answer = co_await BoundedRequest::send(m_network, request, "POST", body, m_gate);
    *reached = answer.answered() && answer.status != 429 && answer.status < 500;
    const QJsonObject json = QJsonDocument::fromJson(answer.body).object();
    const QString access = json.value(QStringLiteral("access_token")).toString();
    if (answer.status != 200 || access.isEmpty())
        co_return std::nullopt;
    // expires_in is relative; adding the current time stores an absolute expiry, so 3600 received
    // at time t is kept as t + 3600.
    co_return Tokens{access, json.value(QStringLiteral("refresh_token")).toString(),
                     QDateTime::currentSecsSinceEpoch() + json.value(QStringLiteral("expires_in")).toInteger()};
}

QCoro::Task<bool> MalAccount::adoptTokens(Tokens tokens)
{
    // signingIn stays true during the users/@me check, restore at start-up included.
    setSigningIn(true);
    m_tokens = std::move(tokens);
    const QUrl meUrl(AppConfig::baseUrl(QStringLiteral("malApiUrl")) + QStringLiteral("/users/@me"));
    // request reads m_tokens, so they are set before this call; it may refresh them if they are
    // close to ending.
    const Answer me = co_await request("GET", meUrl);
    setSigningIn(false);
    const QJsonObject user = QJsonDocument::fromJson(me.body).object();
    const int id = user.value(QStringLiteral("id")).toInt();
    if (me.status != 200 || id == 0) {
        // Tokens that name no user are dropped, so request refuses to send with them.
        m_tokens = {};
        co_return false;
    }
    // The id of the last sign-in, read before the new one replaces it.
    const int previous = Instances::sp()->value(kUserKey).toInt();
    if (previous != 0 && previous != id)
        queue().clear(previous);  // another account's changes never go to this one
    // Kept before the account shows as signed in: whoever sees it signed in finds the pair stored.
    co_await storeTokens();
    m_userId = id;
    m_name = user.value(QStringLiteral("name")).toString();
    m_avatar = user.value(QStringLiteral("picture")).toString();
    Instances::sp()->setValue(kUserKey, m_userId);
    emit changed();
    emit pendingChangesChanged();
    emit signedInChanged();
    spawn(flush());
    co_return true;
}

QCoro::Task<> MalAccount::storeTokens()
{
    const QJsonObject stored{{QStringLiteral("access"), m_tokens.access},
                             {QStringLiteral("refresh"), m_tokens.refresh},
                             {QStringLiteral("expiresAt"), m_tokens.expiresAt}};
    const QString text = QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    // When the keyring write fails, the tokens live in memory only, which sessionOnly shows.
    m_sessionOnly = !(co_await TokenKeyring::write(text, kKeyringKey));
}

QCoro::Task<> MalAccount::restore()
{
    // No stored user id means no earlier sign-in, so the keyring is not read.
    if (!Instances::sp()->contains(kUserKey))
        co_return;
    const TokenKeyring::Read stored = co_await TokenKeyring::read(kKeyringKey);
    if (!stored.token) {
        // Only a reachable keyring with no entry forgets the user; an unreachable keyring keeps
        // the id for a later start.
        if (stored.reachable)
            Instances::sp()->remove(kUserKey);
        co_return;
    }
    const QJsonObject json = QJsonDocument::fromJson(stored.token->toUtf8()).object();
    const Tokens tokens{json.value(QStringLiteral("access")).toString(), json.value(QStringLiteral("refresh")).toString(),
                        json.value(QStringLiteral("expiresAt")).toInteger()};
    co_await adoptTokens(tokens);
}

void MalAccount::episodeWatched(int mediaId, int episode, int episodes, double fraction)
{
    // An episode count of zero or less is passed as unknown.
    spawn(TrackerSync::trackOnMal(mediaId, episode, episodes > 0 ? std::optional<int>(episodes) : std::nullopt, fraction));
}

void MalAccount::signOut()
{
    spawn(forget());
}

QCoro::Task<> MalAccount::forget()
{
    // The queue is cleared while m_userId still holds the id it needs.
    if (m_userId)
        queue().clear(m_userId);
    m_flushTimer.stop();
    m_retryDelayMs = 0;
    m_tokens = {};
    m_userId = 0;
    m_name.clear();
    m_avatar.clear();
    m_sessionOnly = false;
    Instances::sp()->remove(kUserKey);
    emit changed();
    emit pendingChangesChanged();
    emit signedOut();
    // The keyring entry is removed last, after the state and the signals already show the user
    // signed out.
    co_await TokenKeyring::forget(kKeyringKey);
}

QCoro::Task<bool> MalAccount::refreshTokens()
{
    // A refresh already running is awaited instead of started, and the waiter reports success when
    // an access token is still held afterwards.
    if (m_refreshBusy) {
        co_await qCoro(this, &MalAccount::refreshDone);
        co_return !m_tokens.access.isEmpty();
    }
    m_refreshBusy = true;
    bool reached = false;
    const QByteArray grant = form({{QStringLiteral("client_id"), clientId()}, {QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                                   {QStringLiteral("refresh_token"), m_tokens.refresh}});
    const std::optional<Tokens> tokens = co_await tokenRequest(grant, &reached);
    m_refreshBusy = false;
    // New tokens are stored; a refusal signs out when an account is known, or else drops the
    // tokens; when MyAnimeList could not be reached, the old pair stays.
    if (tokens) {
        m_tokens = *tokens;
        co_await storeTokens();
    } else if (reached && (signedIn() || Instances::sp()->contains(kUserKey))) {
        qCInfo(lcAccount) << "MyAnimeList refused the refresh; signed out";
        showPrimaryToast(QStringLiteral("MyAnimeList signed you out: your sign-in expired"));
        co_await forget();
    } else if (reached) {
        m_tokens = {};
    }
    // Emitted on every path, so callers waiting in the busy branch go on.
    emit refreshDone(tokens.has_value());
    co_return tokens.has_value();
}

QCoro::Task<MalAccount::Answer> MalAccount::sendRaw(QByteArray verb, QUrl url, QByteArray body, QByteArray authorization)
{
    QNetworkRequest request(url);
    // The content type is set only when there is a form body to send.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Without a token the request names the client by its id header instead.
    if (authorization.isEmpty())
        request.setRawHeader("X-MAL-CLIENT-ID", clientId().toUtf8());
    else
        request.setRawHeader("Authorization", "Bearer " + authorization);
    const HttpAnswer answer = co_await BoundedRequest::send(m_network, request, verb, body, m_gate);
    co_return Answer{answer.status, answer.body};
}

QCoro::Task<MalAccount::Answer> MalAccount::request(QByteArray verb, QUrl url, QByteArray body)
{
    // The token goes only to the API of the settings.
    const QString api = AppConfig::baseUrl(QStringLiteral("malApiUrl"));
    // The url must start with the API base plus '/', so the token never goes to a host whose name
    // merely begins with the same text.
    if (m_tokens.access.isEmpty() || api.isEmpty() || !url.toString().startsWith(api + QLatin1Char('/')))
        co_return Answer{};
    // A token that ends within a day is refreshed before sending; a failed refresh returns status
    // 0.
    if (m_tokens.expiresAt - QDateTime::currentSecsSinceEpoch() < kRefreshMarginSecs && !(co_await refreshTokens()))
        co_return Answer{};
    // The token sent is kept to tell, after a 401, whether another request has already replaced
    // it.
    const QString used = m_tokens.access;
    Answer answer = co_await sendRaw(verb, url, body, used.toUtf8());
    if (answer.status != 401)
        co_return answer;
    // Refreshed once, unless another request refreshed meanwhile.
    if (m_tokens.access == used && !(co_await refreshTokens()))
        co_return answer;
    // A refresh that dropped the tokens leaves nothing to retry with.
    if (m_tokens.access.isEmpty())
        co_return answer;
    // The retry's answer is returned as it is, even a second 401.
    co_return co_await sendRaw(verb, url, body, m_tokens.access.toUtf8());
}

QCoro::Task<MalAccount::Answer> MalAccount::publicRead(QString path)
{
    const QString api = AppConfig::baseUrl(QStringLiteral("malApiUrl"));
    // Needs no sign-in, only the API base and the client id.
    if (api.isEmpty() || !requireSetting(QStringLiteral("malClientId"), QStringLiteral("MyAnimeList")))
        co_return Answer{};
    const QUrl url(api + path);
    co_return co_await sendRaw("GET", url, {}, {});
}

void MalAccount::setSigningIn(bool value)
{
    // An unchanged value emits nothing, so QML gets no needless changed signal.
    if (m_signingIn == value)
        return;
    m_signingIn = value;
    emit changed();
}

void MalAccount::setSignInError(const QString &text)
{
    if (m_signInError == text)
        return;
    m_signInError = text;
    emit changed();
}
