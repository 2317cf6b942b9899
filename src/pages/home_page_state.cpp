/*
 * Pages through the recent releases. initData resets to page 1 and loads it. loadData fetches page
 * m_page, replaces the list on page 1, appends later pages, then advances the page. An empty page
 * ends paging through m_hasMore. A double tap on the Home nav button turns into
 * scrollToTopRequested.
 */
#include "pages/home_page_state.h"
#include "api/episode_api.h"
#include "core/event_bus.h"
#include "core/guard.h"
#include "core/instances.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

HomePageState::HomePageState(QObject *parent)
    : PagedListSource(parent)
    , m_model(new MediaListModel(this))
{
    // Double taps on the other stacks are ignored here.
    connect(Instances::eventBus(), &EventBus::mainButtonNavDoubleClickToTop, this, [this](int stack) {
        if (stack == MainStack::Home)
            emit scrollToTopRequested();
    });
}

QCoro::Task<> HomePageState::initData()
{
    m_hasMore = true;
    m_page = 1;
    emit pagingChanged();
    co_await loadData();
}

QCoro::Task<bool> HomePageState::loadData()
{
    if (!m_hasMore)
        co_return true;
    // The guard notices if the state is destroyed during the await; the answer is then dropped.
    QPointer<HomePageState> self(this);
    const QJsonValue answer = co_await EpisodeApi::getRecent(m_page);
    if (!self)
        co_return true;
    if (!answer.isObject())
        throw KetraError(EpisodeApi::failureText(answer, QStringLiteral("enimeBaseUrl")));
    const QJsonValue data = answer.toObject().value(QStringLiteral("data"));
    // A missing or null "data" counts as an empty list and ends paging; any other non-list throws.
    if (!data.isUndefined() && !data.isNull() && !data.isArray())
        throw KetraError(QStringLiteral("the recent releases \"data\" is not a list"));
    const QJsonArray list = data.toArray();
    if (list.isEmpty())
        m_hasMore = false;
    if (m_page == 1)
        m_model->replace(list);
    else
        m_model->append(list);
    // The page advances even after an empty answer; by then hasMore is already false.
    ++m_page;
    emit pagingChanged();
    co_return true;
}
