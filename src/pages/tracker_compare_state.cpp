/*
 * Keeps the compare list in step with both sign-ins, loads and compares both trackers' lists, and
 * sends copies from one side to the other. Any sign-in change on either account emits
 * availableChanged, and losing either sign-in empties the model. load fills the model through
 * compareLists; copy reads rows by index, takes them off the model at once, then awaits one
 * tracker change per row.
 */
#include "pages/tracker_compare_state.h"
#include "account/anilist_account.h"
#include "account/mal_account.h"
#include "account/mal_catalogue.h"
#include "core/guard.h"

#include <QPointer>
#include <algorithm>
#include <numeric>

TrackerCompareState::TrackerCompareState(QObject *parent)
    : QObject(parent)
{
    connect(AnilistAccount::instance(), &AnilistAccount::signedInChanged, this, &TrackerCompareState::availableChanged);
    connect(AnilistAccount::instance(), &AnilistAccount::signedOut, this, &TrackerCompareState::availableChanged);
    connect(MalAccount::instance(), &MalAccount::signedInChanged, this, &TrackerCompareState::availableChanged);
    connect(MalAccount::instance(), &MalAccount::signedOut, this, &TrackerCompareState::availableChanged);
    // Rows from an earlier comparison are dropped as soon as either side is no longer signed in,
    // so none stays on screen to be copied.
    connect(this, &TrackerCompareState::availableChanged, this, [this] {
        if (!available())
            m_model.setRows({});
    });
}

bool TrackerCompareState::available() const
{
    return AnilistAccount::instance()->signedIn() && MalAccount::instance()->signedIn();
}

void TrackerCompareState::loadData()
{
    spawn(load());
}

QCoro::Task<> TrackerCompareState::load()
{
    // A second call while one runs returns at once; m_loading is cleared only after all three
    // awaits.
    if (!available() || m_loading)
        co_return;
    m_loading = true;
    m_error.clear();
    emit loadingChanged();
    // The object may be destroyed during the awaits; self turns null then and the task ends
    // without touching members.
    QPointer<TrackerCompareState> self(this);
    const std::optional<QJsonArray> anilist = co_await AnilistAccount::instance()->loadLists();
    const std::optional<QList<MalListEntry>> mal = co_await MalAccount::instance()->loadList();
    QList<int> ids;
    // A failed MyAnimeList read gives an empty id list, so mediaFor is still awaited but asked for
    // nothing.
    for (const MalListEntry &entry : mal.value_or(QList<MalListEntry>()))
        ids.append(entry.malId);
    const QHash<int, QJsonObject> media = co_await MalCatalogue::mediaFor(ids);
    if (!self)
        co_return;
    m_loading = false;
    // Availability is checked again because a sign-out during the reads would otherwise refill the
    // list that was just emptied.
    if (anilist && mal && available()) {
        QList<QJsonObject> entries;
        for (const QJsonValue &entry : *anilist)
            entries.append(entry.toObject());
        m_model.setRows(compareLists(entries, *mal, media, AnilistAccount::instance()->scoreFormat()));
    } else {
        m_error = anilist ? QStringLiteral("Cannot reach MyAnimeList") : QStringLiteral("Cannot reach AniList");
    }
    emit loadingChanged();
}

void TrackerCompareState::copyToMal(int row)
{
    spawn(copy({row}, true));
}

void TrackerCompareState::copyToAnilist(int row)
{
    spawn(copy({row}, false));
}

void TrackerCompareState::copyAllToMal()
{
    QList<int> all(m_model.rowCount());
    std::iota(all.begin(), all.end(), 0);
    spawn(copy(all, true));
}

void TrackerCompareState::copyAllToAnilist()
{
    QList<int> all(m_model.rowCount());
    std::iota(all.begin(), all.end(), 0);
    spawn(copy(all, false));
}

QCoro::Task<> TrackerCompareState::copy(QList<int> rows, bool toMal)
{
    const QString format = AnilistAccount::instance()->scoreFormat();
    QList<CompareRow> copied;
    for (const int row : rows) {
        // Indices are read against the model before the first await; out-of-range ones are
        // skipped.
        if (row >= 0 && row < m_model.rows().size())
            copied.append(m_model.rows().at(row));
    }
    // Off the list at once: the outboxes keep what could not be sent yet.
    QList<CompareRow> left;
    for (qsizetype row = 0; row < m_model.rows().size(); ++row) {
        if (!rows.contains(int(row)))
            left.append(m_model.rows().at(row));
    }
    // With rows 0 to 4 and copy({1, 3}), rows 0, 2 and 4 stay shown while rows 1 and 3 are sent
    // one after the other.
    m_model.setRows(left);
    for (const CompareRow &row : copied) {
        if (toMal)
            co_await MalAccount::instance()->applyChange(row.toMal(format));
        else if (row.mal || row.anilistEntryId)
            co_await AnilistAccount::instance()->applyChange(row.toAnilist(format));
    }
}
