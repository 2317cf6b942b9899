/*
 * Keeps the AniList sign-in and the viewer's list. A token from the loopback redirect, a pasted
 * token, or the keyring at restore opens a per-account cache store and asks for the viewer;
 * adoptViewer then records the user and starts a flush. Every GraphQL call goes through request,
 * which signs out through forget whenever AniList refuses the token that call used. List changes
 * are sent directly when nothing is queued for the user; otherwise, or when AniList is
 * unreachable, they join ListChangeQueue and flush sends them in order on a one-minute timer.
 * Coroutines note m_userId before awaiting and give up if it changed, because a sign-out can
 * happen meanwhile.
 */
#include "account/anilist_account.h"
#include "account/account_documents.h"
#include "account/list_change_queue.h"
#include "account/list_groups.h"
#include "account/loopback_redirect.h"
#include "account/token_keyring.h"
#include "catalogue/cache_store.h"
#include "catalogue/graphql_client.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "core/setting_check.h"
#include "net/launchers.h"
#include "core/toast.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QStandardPaths>
#include <QUrlQuery>
#include <algorithm>

namespace {
// The preference that marks a user as signed in; restore asks the keyring only while it is
// present.
const QString kUserKey = QStringLiteral("anilistUserId");
const QString kDefaultAuthorize = QStringLiteral("https://anilist.co/api/v2/oauth/authorize");
// Records of the account outlive a run: lists are read network first, the store is the fallback.
constexpr qint64 kListMaxAgeMs = 365LL * 24 * 60 * 60 * 1000;
constexpr int kFlushIntervalMs = 60 * 1000;
// Entries asked for in each chunk of the list collection.
constexpr int kChunkSize = 500;

// The viewer's entry in a MediaListEntry answer: an empty object for none.
std::optional<QJsonObject> entryOf(const GraphQLResult &result)
{
    if (!result.data)
        return std::nullopt;
    // A title not on the list gives an empty object here through toObject(), while a failed
    // request gives nullopt.
    return result.data->value(QStringLiteral("Media")).toObject().value(QStringLiteral("mediaListEntry")).toObject();
}

// Whether a failure is one of reach (no network, a 5xx answer, 429): the change waits.
bool unreachable(int status)
{
    // Status 0 stands for no answer at all; other 4xx answers are refusals, which waiting would
    // not cure.
    return status == 0 || status == 429 || status >= 500;
}

QString storePath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("anilist-account.sqlite"));
}
}

AnilistAccount *AnilistAccount::instance()
{
    // The QPointer becomes null if the account is destroyed, so a later call creates a new one.
    static QPointer<AnilistAccount> account;
    if (!account)
        account = new AnilistAccount(QCoreApplication::instance());
    return account;
}

AnilistAccount *AnilistAccount::create(QQmlEngine *, QJSEngine *)
{
    AnilistAccount *account = instance();
    // CppOwnership keeps the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(account, QJSEngine::CppOwnership);
    return account;
}

AnilistAccount::AnilistAccount(QObject *parent)
    : QObject(parent)
    , m_openBrowser([](const QUrl &url) { return Launchers::instance()->openChromeSafariBrowser(url.toString()); })
{
    m_flushTimer.setInterval(kFlushIntervalMs);
    // While the timer runs, the queue is retried every minute: applyChange starts the timer when
    // it queues, and flush stops it once the queue is empty.
    connect(&m_flushTimer, &QTimer::timeout, this, [this] { spawn(flush()); });
}

AnilistAccount::~AnilistAccount()
{
    // Requests still out end before the rest of the account goes: they resume into it.
    closeStore();
}

QUrl AnilistAccount::authorizeUrl(const QString &state, const QUrl &redirect)
{
    QUrl url(AppConfig::value(QStringLiteral("anilistAuthorizeUrl")).toString(kDefaultAuthorize));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("client_id"), AppConfig::text(QStringLiteral("anilistClientId")));
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("token"));
    if (!redirect.isEmpty())
        query.addQueryItem(QStringLiteral("redirect_uri"), QString::fromUtf8(QUrl::toPercentEncoding(redirect.toString())));
    if (!state.isEmpty())
        query.addQueryItem(QStringLiteral("state"), state);
    url.setQuery(query);
    return url;
}

QUrl AnilistAccount::pinUrl()
{
    const QUrl authorize(AppConfig::value(QStringLiteral("anilistAuthorizeUrl")).toString(kDefaultAuthorize));
    // "pin" replaces the last path segment, e.g. ".../oauth/authorize" resolves to
    // ".../oauth/pin".
    return authorize.resolved(QUrl(QStringLiteral("pin")));
}

void AnilistAccount::openPinPage()
{
    if (requireSetting(QStringLiteral("anilistClientId"), QStringLiteral("Sign-in")))
        m_openBrowser(authorizeUrl({}, pinUrl()));
}

void AnilistAccount::signIn()
{
    if (!requireSetting(QStringLiteral("anilistClientId"), QStringLiteral("Sign-in")))
        return;
    setSignInError({});
    // A new listener replaces any earlier one, destroying it along with its connections.
    m_redirect = std::make_unique<LoopbackRedirect>();
    const auto port = quint16(AppConfig::number(QStringLiteral("anilistRedirectPort"), 0));
    if (!m_redirect->listen(port)) {
        m_redirect.reset();
        showPrimaryToast(QStringLiteral("AniList sign-in: port %1 is taken").arg(port));
        return;
    }
    connect(m_redirect.get(), &LoopbackRedirect::tokenReceived, this,
            [this](const QString &token) { spawn(afterRedirect(token)); });
    connect(m_redirect.get(), &LoopbackRedirect::failed, this, [this](const QString &reason) {
        setSigningIn(false);
        setSignInError(reason);
        showPrimaryToast(reason);
    });
    setSigningIn(true);
    // If the browser cannot be opened, the signing-in state is dropped, but the listener stays in
    // place.
    if (!m_openBrowser(authorizeUrl(m_redirect->state())))
        setSigningIn(false);
}

QCoro::Task<> AnilistAccount::afterRedirect(QString token)
{
    co_await adoptToken(std::move(token));
}

void AnilistAccount::signInWithToken(const QString &token)
{
    setSignInError({});
    // The pasted token is trimmed so stray whitespace does not reach AniList as part of it.
    spawn(afterRedirect(token.trimmed()));
}

void AnilistAccount::signOut()
{
    spawn(forget());
}

void AnilistAccount::setSignInError(const QString &text)
{
    if (m_signInError == text)
        return;
    m_signInError = text;
    emit changed();
}

void AnilistAccount::setSigningIn(bool value)
{
    if (m_signingIn == value)
        return;
    m_signingIn = value;
    emit changed();
}

QCoro::Task<> AnilistAccount::restore()
{
    // Nobody signed in on this computer: the keyring is not asked.
    if (!Instances::sp()->contains(kUserKey))
        co_return;
    const TokenKeyring::Read stored = co_await TokenKeyring::read();
    // A keyring that answered but holds no token drops the user mark; an unreachable keyring keeps
    // it, so the next run tries again.
    if (!stored.token) {
        if (stored.reachable)
            Instances::sp()->remove(kUserKey);
        co_return;
    }
    // The token and store must be in place before the viewer request, since request needs both.
    m_token = stored.token->toUtf8();
    openStore();
    const GraphQLResult viewer = co_await request(AccountDocuments::viewer(), QJsonObject(), FetchPolicy::NetworkFirst);
    if (viewer.data)
        adoptViewer(viewer.data->value(QStringLiteral("Viewer")).toObject());
}

int AnilistAccount::pendingChanges() const
{
    // Gives 0 without a user or before the queue exists, so reading the count never creates the
    // queue.
    return m_userId && m_queue ? m_queue->count(m_userId) : 0;
}

ListChangeQueue &AnilistAccount::queue()
{
    // The queue is created on its first use.
    if (!m_queue)
        m_queue = std::make_unique<ListChangeQueue>(ListChangeQueue::defaultPath());
    return *m_queue;
}

QCoro::Task<std::optional<QJsonArray>> AnilistAccount::loadLists()
{
    const std::optional<QJsonArray> groups = co_await loadListGroups();
    if (!groups)
        co_return std::nullopt;
    QJsonArray entries;
    for (const QJsonValue &group : *groups) {
        if (group[QStringLiteral("isCustomList")].toBool())
            continue;  // its entries are in their status lists too
        for (const QJsonValue &entry : group[QStringLiteral("entries")].toArray())
            entries.append(entry);
    }
    co_return entries;
}

QCoro::Task<std::optional<QJsonArray>> AnilistAccount::loadListGroups()
{
    ListGroups groups;
    // The user is noted first; with no user the loop never runs and the result is nullopt.
    const int userId = m_userId;
    for (int chunk = 1; userId != 0; ++chunk) {
        const QJsonObject variables{{QStringLiteral("userId"), userId}, {QStringLiteral("chunk"), chunk},
                                    {QStringLiteral("perChunk"), kChunkSize}};
        const GraphQLResult result = co_await request(AccountDocuments::mediaListCollection(), variables, FetchPolicy::NetworkFirst);
        // Any failed chunk, or a change of user, discards the whole load rather than returning
        // part of the lists.
        if (!result.data || m_userId != userId)
            co_return std::nullopt;
        const QJsonObject collection = result.data->value(QStringLiteral("MediaListCollection")).toObject();
        for (const QJsonValue &list : collection.value(QStringLiteral("lists")).toArray())
            groups.add(list.toObject());
        // Chunks are asked 1, 2, 3 and so on until an answer says no further chunk follows.
        if (!collection.value(QStringLiteral("hasNextChunk")).toBool())
            co_return groups.all();
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> AnilistAccount::listEntry(int mediaId)
{
    QJsonObject variables;
    variables.insert(QStringLiteral("mediaId"), mediaId);
    const GraphQLResult result = co_await request(AccountDocuments::mediaListEntry(), variables, FetchPolicy::NetworkFirst);
    co_return entryOf(result);
}

QCoro::Task<std::pair<int, std::optional<QJsonObject>>> AnilistAccount::send(const ListChange &change)
{
    const QString &document = change.remove ? AccountDocuments::deleteMediaListEntry() : AccountDocuments::saveMediaListEntry();
    const GraphQLResult result = co_await request(document, change.variables(), FetchPolicy::NetworkOnly);
    // The status travels with the result, so callers can tell an unreachable failure from a
    // refusal.
    if (!result.data)
        co_return std::pair{result.status, std::optional<QJsonObject>()};
    co_return std::pair{result.status, std::optional<QJsonObject>(result.data->value(change.remove ? QStringLiteral("DeleteMediaListEntry") : QStringLiteral("SaveMediaListEntry")).toObject())};
}

QCoro::Task<std::optional<QJsonObject>> AnilistAccount::applyChange(ListChange change)
{
    if (!signedIn())
        co_return std::nullopt;
    const int userId = m_userId;
    // The change is sent directly only when nothing is queued for this user, so a new change never
    // overtakes older queued ones.
    if (queue().count(userId) == 0) {
        const auto [status, saved] = co_await send(change);
        // A refusal is not queued: saved is nullopt, but listChanged is still emitted.
        if (saved || !unreachable(status)) {
            emit listChanged(change.mediaId);
            co_return saved;
        }
    }
    // A different user after the await means a sign-out happened, and the change is dropped.
    if (m_userId != userId)
        co_return std::nullopt;
    queue().enqueue(userId, change);
    m_flushTimer.start();
    emit pendingChangesChanged();
    emit listChanged(change.mediaId);
    // An empty object tells callers the change was accepted and queued, unlike nullopt for a
    // dropped or refused one.
    co_return QJsonObject();
}

QCoro::Task<> AnilistAccount::flush()
{
    // m_flushing stops the timer and adoptViewer from running a second flush that would send the
    // same items twice.
    if (m_flushing || !signedIn())
        co_return;
    m_flushing = true;
    const int userId = m_userId;
    // This walks a snapshot taken at the start; items added meanwhile wait for the next flush.
    for (const ListChangeQueue::Item &item : queue().pending(userId)) {
        const auto [status, saved] = co_await send(item.change);
        if (m_userId != userId)
            break;  // signed out meanwhile: the queue was cleared
        // Stopping at the first unreachable failure keeps that item and all later ones queued in
        // their order.
        if (!saved && unreachable(status))
            break;
        // A refused change is logged and then removed like a sent one, so it does not block the
        // queue forever.
        if (!saved)
            qCWarning(lcAccount) << "AniList refused a queued list change of media" << item.change.mediaId;
        // A newer change of the entry may have been merged into this place while this one was out:
        // it stays, to be sent next.
        const QList<ListChangeQueue::Item> now = queue().pending(userId);
        const bool superseded = std::any_of(now.begin(), now.end(), [&](const ListChangeQueue::Item &held) {
            // A held item with the same seq but a different change means a newer change was merged
            // into this place.
            return held.seq == item.seq && !(held.change == item.change);
        });
        if (!superseded)
            queue().remove(item.seq);
        emit pendingChangesChanged();
        emit listChanged(item.change.mediaId);
    }
    if (pendingChanges() == 0)
        m_flushTimer.stop();
    m_flushing = false;
}

void AnilistAccount::episodeWatched(int mediaId, int episode, int episodes, double fraction)
{
    // The coroutine lambda takes its data as parameters, which live in the coroutine frame; lambda
    // captures would be gone once the temporary lambda is destroyed.
    spawn([](AnilistAccount *self, int mediaId, int episode, int episodes, double fraction) -> QCoro::Task<> {
        co_await self->trackEpisode(mediaId, episode, episodes > 0 ? std::optional<int>(episodes) : std::nullopt, fraction);
    }(this, mediaId, episode, episodes, fraction));
}

QCoro::Task<std::optional<ListChange>> AnilistAccount::trackEpisode(int mediaId, int episode, std::optional<int> episodes,
                                                                   double fraction)
{
    // With the default 0.85, a fraction of 0.9 is tracked and 0.8 is ignored.
    const double threshold = AppConfig::number(QStringLiteral("anilistTrackThreshold"), 0.85);
    if (!signedIn() || fraction < threshold)
        co_return std::nullopt;
    const std::optional<QJsonObject> stored = co_await listEntry(mediaId);
    std::optional<ListEntryState> entry;
    if (stored && !stored->isEmpty())
        entry = ListEntryState{stored->value(QStringLiteral("status")).toString(), stored->value(QStringLiteral("progress")).toInt()};
    // Changes still queued for this title count too: progress never goes down.
    for (const ListChangeQueue::Item &item : queue().pending(m_userId)) {
        // Example: stored progress 3 and a queued change with progress 5 give progress 5; the
        // queued status replaces the stored one only when it is set.
        if (item.change.mediaId == mediaId && item.change.progress && !item.change.remove)
            entry = ListEntryState{item.change.status.value_or(entry ? entry->status : QString()),
                                   std::max(*item.change.progress, entry ? entry->progress : 0)};
    }
    std::optional<ListChange> change = progressAfterWatching(mediaId, entry, episode, episodes, fraction, threshold,
                                                             AppConfig::flag(QStringLiteral("anilistAutoAdd"), true));
    if (!change)
        co_return std::nullopt;
    // The stored entry's id is attached when there is one.
    if (stored && stored->contains(QStringLiteral("id")))
        change->entryId = stored->value(QStringLiteral("id")).toInt();
    co_await applyChange(*change);
    showPrimaryToast(progressToast(*change->progress, episodes));
    co_return change;
}

QCoro::Task<bool> AnilistAccount::adoptToken(QString token)
{
    setSigningIn(true);
    // A different token while signed in first ends the old session completely.
    if (signedIn() && token.toUtf8() != m_token)
        co_await forget();
    m_token = token.toUtf8();
    openStore();
    const GraphQLResult viewer = co_await request(AccountDocuments::viewer(), QJsonObject(), FetchPolicy::NetworkOnly);
    setSigningIn(false);
    const QJsonObject user = viewer.data.value_or(QJsonObject()).value(QStringLiteral("Viewer")).toObject();
    // A viewer without an id means the token was refused or the request failed.
    if (user.value(QStringLiteral("id")).toInt() == 0) {
        if (!refusesToken(viewer))  // a refusal was told and cleared already
            co_await forget();
        const QString reason = refusesToken(viewer) ? QStringLiteral("AniList refused this token")
                                                    : QStringLiteral("AniList sign-in failed");
        setSignInError(reason);
        showPrimaryToast(reason);
        co_return false;
    }
    const int previous = Instances::sp()->value(kUserKey).toInt();
    if (previous != 0 && previous != user.value(QStringLiteral("id")).toInt()) {
        // Another account's records are never shown to this one.
        closeStore();
        QFile::remove(storePath());
        openStore();
    }
    // If the keyring write fails, the token is kept only in memory for this run.
    m_sessionOnly = !(co_await TokenKeyring::write(token));
    adoptViewer(user);
    co_return true;
}

void AnilistAccount::adoptViewer(const QJsonObject &viewer)
{
    m_userId = viewer.value(QStringLiteral("id")).toInt();
    m_name = viewer.value(QStringLiteral("name")).toString();
    m_avatar = viewer.value(QStringLiteral("avatar")).toObject().value(QStringLiteral("large")).toString();
    m_scoreFormat = viewer.value(QStringLiteral("mediaListOptions")).toObject().value(QStringLiteral("scoreFormat")).toString();
    // The stored id lets restore know on the next run that the keyring holds a token.
    Instances::sp()->setValue(kUserKey, m_userId);
    emit changed();
    emit pendingChangesChanged();
    emit signedInChanged();
    // Changes queued for this user are sent at once.
    spawn(flush());
}

QCoro::Task<> AnilistAccount::forget()
{
    // Unsent queued changes of this user are discarded at sign-out.
    if (m_userId)
        queue().clear(m_userId);
    m_flushTimer.stop();
    m_token.clear();
    m_userId = 0;
    m_name.clear();
    m_avatar.clear();
    m_sessionOnly = false;
    closeStore();
    // This removes the SQLite database together with its WAL and shared-memory side files.
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(storePath() + suffix);
    Instances::sp()->remove(kUserKey);
    emit changed();
    emit pendingChangesChanged();
    emit signedOut();
    // The keyring is cleared last, after the local state and the signals.
    co_await TokenKeyring::forget();
}

void AnilistAccount::openStore()
{
    // A store is opened once per session; closeStore allows the next one.
    if (m_client)
        return;
    auto store = CacheStore::open(storePath(), [] { return QDateTime::currentMSecsSinceEpoch(); }, kListMaxAgeMs);
    m_client = std::make_unique<CatalogueClient>(std::move(store), kListMaxAgeMs);
    // The gate is shared only when the global client is a CatalogueClient.
    if (auto *catalogue = qobject_cast<CatalogueClient *>(GraphQLClient::instance()))
        m_client->shareGate(catalogue->gate());
}

void AnilistAccount::closeStore()
{
    m_client.reset();
}

bool AnilistAccount::refusesToken(const GraphQLResult &result)
{
    return result.status == 401 || (result.status == 400 && result.errors.contains(QStringLiteral("Invalid token")));
}

QCoro::Task<GraphQLResult> AnilistAccount::request(QString document, QJsonObject variables, FetchPolicy policy)
{
    if (m_token.isEmpty() || !m_client)
        co_return GraphQLResult{};
    // The token is copied before awaiting; comparing it afterwards keeps a refusal of an old token
    // from signing out a newer sign-in.
    const QByteArray token = m_token;
    GraphQLResult result = co_await m_client->execute(std::move(document), std::move(variables), policy, token);
    if (refusesToken(result) && m_token == token) {
        // The toast appears only when a user was signed in, so a token refused during sign-in is
        // not reported as an expired sign-in.
        if (signedIn()) {
            qCInfo(lcAccount) << "AniList refused the token; signed out";
            showPrimaryToast(QStringLiteral("AniList signed you out: your sign-in expired"));
        }
        co_await forget();
    }
    co_return result;
}
