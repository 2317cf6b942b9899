// The MyAnimeList account's list and its outbox of changes.
#include "account/list_change_queue.h"
#include "account/mal_account.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <algorithm>

namespace {
// The most entries asked for in one list request; longer lists follow `paging.next`.
constexpr int kPageSize = 1000;
// The first retry delay after a stalled flush. It doubles on each further stall: 2 s, 4 s and so
// on up to 256 s, then the cap.
constexpr int kFirstRetryMs = 2000;
// The retry cap is 300000 ms, five minutes.
constexpr int kLongestRetryMs = 5 * 60 * 1000;

// Whether a failure is one of reach (no answer, 429, 5xx): the change waits and is sent again.
bool unreachable(int status)
{
    // Other 4xx answers count as answers, so `flush` logs such a change and drops it instead of
    // retrying it.
    return status == 0 || status == 429 || status >= 500;
}

// Missing fields read as 0, empty or false; only the large main picture is kept.
MalListEntry entryOf(const QJsonObject &item)
{
    const QJsonObject node = item.value(QStringLiteral("node")).toObject();
    const QJsonObject status = item.value(QStringLiteral("list_status")).toObject();
    return {node.value(QStringLiteral("id")).toInt(),
            node.value(QStringLiteral("title")).toString(),
            node.value(QStringLiteral("main_picture")).toObject().value(QStringLiteral("large")).toString(),
            node.value(QStringLiteral("num_episodes")).toInt(),
            status.value(QStringLiteral("status")).toString(),
            status.value(QStringLiteral("score")).toInt(),
            status.value(QStringLiteral("num_episodes_watched")).toInt(),
            status.value(QStringLiteral("is_rewatching")).toBool()};
}

// The PATCH form of a change: only what it sets.
QByteArray patchForm(const ListChange &change)
{
    // Only the optionals that are set become form fields, so a change leaves every other field on
    // MyAnimeList as it was.
    QUrlQuery form;
    if (change.status)
        form.addQueryItem(QStringLiteral("status"), *change.status);
    if (change.score)
        form.addQueryItem(QStringLiteral("score"), QString::number(int(*change.score)));
    if (change.progress)
        form.addQueryItem(QStringLiteral("num_watched_episodes"), QString::number(*change.progress));
    if (change.rewatching)
        form.addQueryItem(QStringLiteral("is_rewatching"), *change.rewatching ? QStringLiteral("true") : QStringLiteral("false"));
    return form.query(QUrl::FullyEncoded).toUtf8();
}
}

ListChangeQueue &MalAccount::queue()
{
    // The queue is created on first use; `pendingChanges` does not create it and reports 0 until
    // it exists.
    if (!m_queue)
        m_queue = std::make_unique<ListChangeQueue>(ListChangeQueue::defaultPath(), QStringLiteral("mal"));
    return *m_queue;
}

int MalAccount::pendingChanges() const
{
    // Counts only the signed-in user's rows, and 0 when signed out.
    return m_userId && m_queue ? m_queue->count(m_userId) : 0;
}

QCoro::Task<std::optional<QList<MalListEntry>>> MalAccount::loadList()
{
    // The user id is captured so that a sign-out or account switch during paging is noticed after
    // each page.
    const int userId = m_userId;
    const QString api = AppConfig::baseUrl(QStringLiteral("malApiUrl"));
    const QString first = api + QStringLiteral("/users/@me/animelist?fields=list_status,num_episodes&limit=%1&nsfw=true").arg(kPageSize);
    QUrl next(first);
    QList<MalListEntry> entries;
    // An empty `next` is not a valid QUrl, so the loop ends after the last page.
    while (userId != 0 && next.isValid()) {
        const Answer answer = co_await request("GET", next);
        const QJsonObject page = QJsonDocument::fromJson(answer.body).object();
        // Any failed page, or a change of account, discards the whole list rather than returning
        // part of it.
        if (answer.status != 200 || m_userId != userId || !page.value(QStringLiteral("data")).isArray())
            co_return std::nullopt;
        for (const QJsonValue &item : page.value(QStringLiteral("data")).toArray())
            entries.append(entryOf(item.toObject()));
        next = QUrl(page.value(QStringLiteral("paging")).toObject().value(QStringLiteral("next")).toString());
        // A next page outside `malApiUrl` is not followed; the entries read so far are returned.
        if (!next.isEmpty() && !next.toString().startsWith(api + QLatin1Char('/'))) {
            qCWarning(lcAccount) << "MyAnimeList's next page is outside malApiUrl; the list ends there";
            break;
        }
    }
    // When signed out, the result is nothing rather than an empty list.
    if (userId == 0)
        co_return std::nullopt;
    co_return entries;
}

QCoro::Task<int> MalAccount::send(const ListChange &change)
{
    // `mediaId` here is the MyAnimeList anime id, as `TrackerMapping::toMal` sets it.
    const QUrl url(AppConfig::baseUrl(QStringLiteral("malApiUrl")) + QStringLiteral("/anime/%1/my_list_status").arg(change.mediaId));
    // A removal is sent as DELETE with no body, and any other change as PATCH with only its set
    // fields.
    const QByteArray verb = change.remove ? QByteArray("DELETE") : QByteArray("PATCH");
    const QByteArray body = change.remove ? QByteArray() : patchForm(change);
    const Answer answer = co_await request(verb, url, body);
    // Removing what is not on the list any more has the effect asked for.
    if (change.remove && answer.status == 404)
        co_return 200;
    co_return answer.status;
}

QCoro::Task<bool> MalAccount::applyChange(ListChange change)
{
    if (!signedIn())
        co_return false;
    // Stored before it is sent: a crash or kill loses nothing, and one sender keeps the order.
    queue().enqueue(m_userId, change);
    emit pendingChangesChanged();
    emit listChanged(change.mediaId);
    // When a flush is already running, it sends this change too, because it reads the queue again
    // after each item.
    if (!m_flushing)
        co_await flush();
    co_return true;
}

QCoro::Task<> MalAccount::flush()
{
    // This guard keeps flushes from running side by side, so only one change is in flight at a
    // time.
    if (m_flushing || !signedIn())
        co_return;
    m_flushing = true;
    // Any pending retry is cancelled, since this run sends what the retry would have sent.
    m_flushTimer.stop();
    const int userId = m_userId;
    bool stalled = false;
    // Changes queued while this flush runs are sent by it too, still in order.
    for (QList<ListChangeQueue::Item> items = queue().pending(userId); !items.isEmpty() && !stalled;
         items = m_userId == userId ? queue().pending(userId) : QList<ListChangeQueue::Item>()) {
        // The oldest pending item is always sent first, and each is awaited before the next, which
        // keeps the order.
        const ListChangeQueue::Item &item = items.constFirst();
        const int status = co_await send(item.change);
        if (m_userId != userId)
            break;  // signed out meanwhile: the outbox was cleared
        // On a reach failure the item stays queued and the rest wait behind it.
        if (unreachable(status)) {
            stalled = true;
            break;
        }
        // A refused change is logged and then removed like a success; it is not retried.
        if (status < 200 || status >= 300)
            qCWarning(lcAccount) << "MyAnimeList refused a queued list change of anime" << item.change.mediaId << status;
        // A newer change of the entry may have taken this one's place while it was out.
        const QList<ListChangeQueue::Item> now = queue().pending(userId);
        // The queue can put a newer change in place under the same seq; that row is kept so that
        // the next round sends the newer change.
        const bool superseded = std::any_of(now.begin(), now.end(), [&](const ListChangeQueue::Item &held) {
            return held.seq == item.seq && !(held.change == item.change);
        });
        if (!superseded)
            queue().remove(item.seq);
        emit pendingChangesChanged();
        emit listChanged(item.change.mediaId);
    }
    m_flushing = false;
    // After a stall the delay grows; a run that empties the queue resets it, so the next stall
    // starts again at 2 s.
    if (stalled)
        scheduleRetry();
    else
        m_retryDelayMs = 0;
}

void MalAccount::scheduleRetry()
{
    // From 0 the delay becomes 2000, then 4000 and so on; after 256000, min(512000, 300000) gives
    // 300000.
    m_retryDelayMs = m_retryDelayMs == 0 ? kFirstRetryMs : std::min(m_retryDelayMs * 2, kLongestRetryMs);
    m_flushTimer.start(m_retryDelayMs);
}
