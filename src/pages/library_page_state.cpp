#include "pages/library_page_state.h"
#include "account/anilist_account.h"
#include "core/guard.h"

#include <QPointer>

namespace {
// Changes come in bursts (a flush of the queue): one reload after the last of them.
constexpr int kReloadDelayMs = 200;
const QList<std::pair<QString, QString>> kLists{{"CURRENT", "Watching"}, {"PLANNING", "Planning"},
                                                {"COMPLETED", "Completed"}, {"PAUSED", "Paused"},
                                                {"DROPPED", "Dropped"}, {"REPEATING", "Rewatching"}};
}

LibraryPageState::LibraryPageState(QObject *parent)
    : QObject(parent)
{
    AnilistAccount *account = AnilistAccount::instance();
    connect(account, &AnilistAccount::signedOut, this, &LibraryPageState::clear);
    connect(account, &AnilistAccount::signedInChanged, this, &LibraryPageState::loadData);
    connect(account, &AnilistAccount::listChanged, this, [this] { m_reloadTimer.start(); });
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &LibraryPageState::reload);
}

QVariantList LibraryPageState::lists() const
{
    QVariantList out;
    for (const auto &[status, name] : kLists)
        out.append(QVariantMap{{"status", status}, {"name", name}, {"count", m_byStatus.value(status).size()}});
    return out;
}

void LibraryPageState::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    m_model.setEntries(m_byStatus.value(m_status));
    emit listsChanged();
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
    AnilistAccount *account = AnilistAccount::instance();
    if (!account->signedIn() || m_loading)
        co_return;
    m_reloadAfterLoad = false;
    m_loading = true;
    m_error.clear();
    emit loadingChanged();
    const int userId = account->userId();
    const int generation = m_generation;
    QPointer<LibraryPageState> self(this);
    const std::optional<QJsonArray> entries = co_await account->loadLists();
    if (!self || m_generation != generation)
        co_return;  // signed out meanwhile: that load is no longer this state's
    m_loading = false;
    if (account->userId() != userId) {
        emit loadingChanged();
        co_return;  // another account by now: its lists are not these
    }
    if (entries)
        setEntries(*entries);
    else
        m_error = QStringLiteral("Cannot reach AniList");
    emit loadingChanged();
    if (m_reloadAfterLoad)
        m_reloadTimer.start();
}

void LibraryPageState::setEntries(const QJsonArray &entries)
{
    m_byStatus.clear();
    for (const QJsonValue &entry : entries)
        m_byStatus[entry.toObject().value(QStringLiteral("status")).toString()].append(entry.toObject());
    m_model.updateEntries(m_byStatus.value(m_status));
    emit listsChanged();
}

void LibraryPageState::clear()
{
    m_reloadTimer.stop();
    ++m_generation;
    m_loading = false;
    m_reloadAfterLoad = false;
    m_byStatus.clear();
    m_error.clear();
    m_model.setEntries({});
    emit listsChanged();
    emit loadingChanged();
}
