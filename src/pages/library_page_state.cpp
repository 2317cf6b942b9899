#include "pages/library_page_state.h"
#include "account/anilist_account.h"
#include "core/guard.h"

namespace {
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
    showStatus();
    emit listsChanged();
}

void LibraryPageState::loadData()
{
    spawn(load());
}

QCoro::Task<> LibraryPageState::load()
{
    AnilistAccount *account = AnilistAccount::instance();
    if (!account->signedIn() || m_loading)
        co_return;
    m_loading = true;
    m_error.clear();
    emit loadingChanged();
    const int userId = account->userId();
    const std::optional<QJsonArray> entries = co_await account->loadLists();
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
}

void LibraryPageState::setEntries(const QJsonArray &entries)
{
    m_byStatus.clear();
    for (const QJsonValue &entry : entries)
        m_byStatus[entry.toObject().value(QStringLiteral("status")).toString()].append(entry.toObject());
    showStatus();
    emit listsChanged();
}

void LibraryPageState::clear()
{
    m_byStatus.clear();
    m_error.clear();
    showStatus();
    emit listsChanged();
}

void LibraryPageState::showStatus()
{
    m_model.setEntries(m_byStatus.value(m_status));
}
