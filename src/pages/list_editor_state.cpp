/*
 * Holds the signed-in viewer's list entry for one media record and drives the list editor's reads
 * and writes. setRecord or edit choose the record, clearing or seeding m_entry, and then load
 * starts fetch, which asks the account for the entry of mediaId(). save and remove start send and
 * sendRemoval, which apply a ListChange through the account and also hand it to TrackerSync. Each
 * coroutine keeps a QPointer to itself and the media id it began with, and drops the answer if the
 * object is gone or the record changed meanwhile. Every entry property reads from m_entry, so the
 * one entryChanged signal in setEntry refreshes listed, status, progress, score and buttonText
 * together.
 */
#include "pages/list_editor_state.h"
#include "account/anilist_account.h"
#include "account/tracker_sync.h"
#include "account/list_statuses.h"
#include "core/guard.h"
#include "core/media_record.h"

#include <QPointer>

ListEditorState::ListEditorState(QObject *parent)
    : QObject(parent)
{
    // Signing out empties the entry so the button falls back to adding, and any change of sign-in
    // state refetches for the current record.
    AnilistAccount *account = AnilistAccount::instance();
    connect(account, &AnilistAccount::signedOut, this, [this] { setEntry({}); });
    connect(account, &AnilistAccount::signedInChanged, this, &ListEditorState::load);
}

void ListEditorState::setRecord(QObject *record)
{
    if (record == m_record)
        return;
    m_record = record;
    // The old record's entry is cleared before load, so the view never shows it against the new
    // title, even when fetch returns early because no one is signed in or the id is 0.
    setEntry({});
    emit recordChanged();
    load();
}

void ListEditorState::edit(QObject *record, const QJsonObject &entry)
{
    if (record != m_record) {
        m_record = record;
        emit recordChanged();
    }
    // The given entry shows at once, and load replaces it with the account's copy when that
    // arrives.
    setEntry(entry);
    load();
}

int ListEditorState::mediaId() const
{
    const auto *record = qobject_cast<const MediaRecord *>(m_record);
    return record ? record->value(QStringLiteral("id")).toInt() : 0;
}

int ListEditorState::episodes() const
{
    const auto *record = qobject_cast<const MediaRecord *>(m_record);
    return record ? record->value(QStringLiteral("episodes")).toInt() : 0;
}

QString ListEditorState::buttonText() const
{
    if (!listed())
        return QStringLiteral("ADD TO LIST");
    // An entry at progress 7 of a 12-episode title ends in "7/12"; with 0 episodes it ends in
    // "7/?".
    const QString total = episodes() > 0 ? QString::number(episodes()) : QStringLiteral("?");
    return QStringLiteral("%1 %2/%3").arg(statusName(status()).toUpper()).arg(progress()).arg(total);
}

double ListEditorState::maxScore(const QString &format)
{
    if (format == QLatin1String("POINT_100"))
        return 100;
    if (format == QLatin1String("POINT_5"))
        return 5;
    if (format == QLatin1String("POINT_3"))
        return 3;
    // Any other format, POINT_10 and POINT_10_DECIMAL included, tops out at 10.
    return 10;
}

double ListEditorState::scoreStep(const QString &format)
{
    return format == QLatin1String("POINT_10_DECIMAL") ? 0.5 : 1;
}

QString ListEditorState::statusName(const QString &status)
{
    const ListStatus *found = findListStatus(status);
    // Unknown keys come back unchanged rather than empty.
    return found ? found->choiceName : status;
}

QStringList ListEditorState::statuses()
{
    QStringList keys;
    for (const ListStatus &status : listStatuses())
        keys.append(status.key);
    return keys;
}

void ListEditorState::setEntry(const QJsonObject &entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    emit entryChanged();
}

void ListEditorState::load()
{
    spawn(fetch());
}

QCoro::Task<> ListEditorState::fetch()
{
    AnilistAccount *account = AnilistAccount::instance();
    const int id = mediaId();
    if (!account->signedIn() || id == 0)
        co_return;
    QPointer<ListEditorState> self(this);
    const std::optional<QJsonObject> entry = co_await account->listEntry(id);
    if (self && entry && id == mediaId())
        setEntry(*entry);
}

void ListEditorState::save(const QString &status, int progress, double score)
{
    spawn(send(status, progress, score));
}

QCoro::Task<> ListEditorState::send(QString status, int progress, double score)
{
    const int id = mediaId();
    // A save never deletes. Negative progress is sent as 0, and entryId stays empty for a title
    // not yet on the list.
    ListChange change{id, std::nullopt, false, status, std::max(0, progress), score, std::nullopt};
    if (listed())
        change.entryId = m_entry.value(QStringLiteral("id")).toInt();
    QPointer<ListEditorState> self(this);
    spawn(TrackerSync::toMal(change, AnilistAccount::instance()->scoreFormat()));
    const std::optional<QJsonObject> saved = co_await AnilistAccount::instance()->applyChange(change);
    if (!self || !saved || id != mediaId())
        co_return;
    // A queued change shows at once; AniList's answer when it came.
    QJsonObject shown = saved->isEmpty() ? m_entry : *saved;
    // An empty answer means the change was queued rather than answered, so the old entry is
    // patched with the sent values; id falls back to -1 so that listed() turns true even for a new
    // entry.
    if (saved->isEmpty()) {
        shown.insert(QStringLiteral("id"), m_entry.value(QStringLiteral("id")).toInt(-1));
        shown.insert(QStringLiteral("status"), status);
        shown.insert(QStringLiteral("progress"), progress);
        shown.insert(QStringLiteral("score"), score);
    }
    setEntry(shown);
}

void ListEditorState::remove()
{
    spawn(sendRemoval());
}

QCoro::Task<> ListEditorState::sendRemoval()
{
    // With no entry id there is nothing to delete, so no change is sent.
    if (!listed())
        co_return;
    const int id = mediaId();
    const ListChange change{id, m_entry.value(QStringLiteral("id")).toInt(), true, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    QPointer<ListEditorState> self(this);
    spawn(TrackerSync::toMal(change, AnilistAccount::instance()->scoreFormat()));
    const std::optional<QJsonObject> done = co_await AnilistAccount::instance()->applyChange(change);
    if (self && done && id == mediaId())
        setEntry({});
}
