/*
 * Keeps the library lists of the signed-in tracker, AniList before MyAnimeList. Sign-in changes go
 * to trackersChanged, which clears everything when the tracker differs and then loads. List
 * changes start a 200 ms single-shot timer whose reload either loads or, during a load, marks one
 * to follow it. load fetches through loadGroups and drops answers that outlived a clear or an
 * account switch. setGroups sorts the groups into m_byStatus and hands the chosen status's entries
 * to the model.
 */
#include "pages/library_page_state.h"
#include "account/anilist_account.h"
#include "account/mal_account.h"
#include "account/mal_catalogue.h"
#include "account/list_statuses.h"
#include "core/guard.h"

#include <QPointer>

namespace {
// Changes come in bursts (a flush of the queue): one reload after the last of them.
constexpr int kReloadDelayMs = 200;
// Keeps custom lists apart from statuses: a list named Favourites is keyed "custom:Favourites".
const QString kCustomPrefix = QStringLiteral("custom:");
}

LibraryPageState::LibraryPageState(QObject *parent)
    : QObject(parent)
    , m_shownTracker(tracker())
{
    AnilistAccount *account = AnilistAccount::instance();
    connect(account, &AnilistAccount::signedOut, this, &LibraryPageState::trackersChanged);
    connect(account, &AnilistAccount::signedInChanged, this, &LibraryPageState::trackersChanged);
    // AniList changes always matter, since AniList's lists are shown whenever it is signed in.
    connect(account, &AnilistAccount::listChanged, this, [this] { m_reloadTimer.start(); });
    MalAccount *mal = MalAccount::instance();
    connect(mal, &MalAccount::signedOut, this, &LibraryPageState::trackersChanged);
    connect(mal, &MalAccount::signedInChanged, this, &LibraryPageState::trackersChanged);
    connect(mal, &MalAccount::listChanged, this, [this] {
        // MyAnimeList changes matter only when AniList is not signed in.
        if (!AnilistAccount::instance()->signedIn())
            m_reloadTimer.start();
    });
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    // start restarts a running timer, so the reload comes 200 ms after the last change of a burst.
    connect(&m_reloadTimer, &QTimer::timeout, this, &LibraryPageState::reload);
}

QString LibraryPageState::tracker() const
{
    if (AnilistAccount::instance()->signedIn())
        return QStringLiteral("AniList");
    return MalAccount::instance()->signedIn() ? QStringLiteral("MyAnimeList") : QString();
}

void LibraryPageState::trackersChanged()
{
    // Same tracker as shown: the rows stay and are read again.
    if (tracker() == m_shownTracker) {
        loadData();
        return;
    }
    m_shownTracker = tracker();
    // Cleared before trackerChanged, so the view never shows the old tracker's lists under the new
    // name.
    clear();
    emit trackerChanged();
    loadData();
}

QCoro::Task<std::optional<QJsonArray>> LibraryPageState::loadGroups()
{
    // AniList answers in groups already; MyAnimeList entries are looked up in the catalogue by id
    // and then grouped.
    if (AnilistAccount::instance()->signedIn())
        co_return co_await AnilistAccount::instance()->loadListGroups();
    const std::optional<QList<MalListEntry>> entries = co_await MalAccount::instance()->loadList();
    if (!entries)
        co_return std::nullopt;
    QList<int> ids;
    for (const MalListEntry &entry : *entries)
        ids.append(entry.malId);
    const QHash<int, QJsonObject> media = co_await MalCatalogue::mediaFor(ids);
    co_return MalCatalogue::groupsOf(*entries, media);
}

QVariantList LibraryPageState::lists() const
{
    QVariantList out;
    // Every status is listed even with no entries, with count 0.
    for (const ListStatus &status : listStatuses())
        out.append(QVariantMap{{"status", status.key}, {"name", status.listName}, {"count", m_byStatus.value(status.key).size()},
                               {"custom", false}});
    // Custom lists follow in the order setGroups first met their names.
    for (const QString &name : m_customLists)
        out.append(QVariantMap{{"status", kCustomPrefix + name}, {"name", name},
                               {"count", m_byStatus.value(kCustomPrefix + name).size()}, {"custom", true}});
    return out;
}

void LibraryPageState::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    // Switching lists uses the cached entries only; nothing is fetched.
    m_model.setEntries(m_byStatus.value(m_status));
    emit listsChanged();
}

void LibraryPageState::edit(ListEditorState *editor, int row)
{
    // A null editor or an out-of-range row is ignored.
    if (editor && row >= 0 && row < m_model.rowCount())
        editor->edit(m_model.data(m_model.index(row), ListEntryModel::RecordRole).value<QObject *>(), m_model.entryAt(row));
}

void LibraryPageState::loadData()
{
    spawn(load());
}

void LibraryPageState::reload()
{
    // A change during a load may be missing from its answer: read again after it.
    if (m_loading)
        m_reloadAfterLoad = true;
    else
        loadData();
}

QCoro::Task<> LibraryPageState::load()
{
    const QString tracker = this->tracker();
    // A second load during one returns at once; reload marks m_reloadAfterLoad instead.
    if (tracker.isEmpty() || m_loading)
        co_return;
    // Reset at the start, so only changes arriving during this load ask for another.
    m_reloadAfterLoad = false;
    m_loading = true;
    m_error.clear();
    emit loadingChanged();
    const int userId = tracker == QLatin1String("AniList") ? AnilistAccount::instance()->userId() : MalAccount::instance()->userId();
    // The generation and user id are captured before the await and compared after it.
    const int generation = m_generation;
    QPointer<LibraryPageState> self(this);
    const std::optional<QJsonArray> groups = co_await loadGroups();
    // clear has already reset m_loading and told the view, so nothing is emitted here.
    if (!self || m_generation != generation)
        co_return;  // signed out meanwhile: that load is no longer this state's
    m_loading = false;
    const int nowUser = tracker == QLatin1String("AniList") ? AnilistAccount::instance()->userId() : MalAccount::instance()->userId();
    // Example: signed out of AniList and into MyAnimeList during the load, the tracker differs and
    // the AniList groups are dropped.
    if (this->tracker() != tracker || nowUser != userId) {
        emit loadingChanged();
        co_return;  // another account by now: its lists are not these
    }
    // On failure the rows already shown stay and only the error text is set, such as "Cannot reach
    // AniList".
    if (groups)
        setGroups(*groups);
    else
        m_error = QStringLiteral("Cannot reach %1").arg(tracker);
    emit loadingChanged();
    // The follow-up goes through the timer, so it waits the usual 200 ms.
    if (m_reloadAfterLoad)
        m_reloadTimer.start();
}

void LibraryPageState::setGroups(const QJsonArray &groups)
{
    m_byStatus.clear();
    m_customLists.clear();
    for (const QJsonValue &value : groups) {
        const QJsonObject group = value.toObject();
        QString key = group.value(QStringLiteral("status")).toString();
        if (group.value(QStringLiteral("isCustomList")).toBool()) {
            const QString name = group.value(QStringLiteral("name")).toString();
            // Groups with the same custom name share one list and one key.
            if (!m_customLists.contains(name))
                m_customLists.append(name);
            key = kCustomPrefix + name;
        }
        for (const QJsonValue &entry : group.value(QStringLiteral("entries")).toArray())
            m_byStatus[key.isEmpty() ? entry[QStringLiteral("status")].toString() : key].append(entry.toObject());
    }
    m_model.updateEntries(m_byStatus.value(m_status));
    emit listsChanged();
}

void LibraryPageState::clear()
{
    m_reloadTimer.stop();
    // Raising the generation makes a load still waiting drop its answer.
    ++m_generation;
    m_loading = false;
    m_reloadAfterLoad = false;
    m_byStatus.clear();
    m_customLists.clear();
    m_error.clear();
    m_model.setEntries({});
    emit listsChanged();
    emit loadingChanged();
}
