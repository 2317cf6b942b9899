/*
 * Drives a PagedListSource's refresh and load-more under one busy flag. Each action runs as a
 * spawned coroutine and publishes its result. It then stays busy through a cool-down run by
 * m_schedule, after which the flag clears and fillView may chain a further load-more.
 */
#include "widgets/refresh_wrapper_state.h"
#include "core/guard.h"
#include "core/log.h"

#include <QTimer>

namespace {
// Turns a stored exception into text: the what() of a std::exception, otherwise a fixed phrase.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}

RefreshWrapperState::RefreshWrapperState(QObject *parent)
    : QObject(parent)
    , m_schedule([this](int ms, std::function<void()> action) { QTimer::singleShot(ms, this, std::move(action)); })
{
}

void RefreshWrapperState::setSource(PagedListSource *source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
}

void RefreshWrapperState::setContentFillsView(bool fills)
{
    if (m_contentFillsView == fills)
        return;
    m_contentFillsView = fills;
    emit contentFillsViewChanged();
    if (!fills)
        fillView();
}

void RefreshWrapperState::start()
{
    onRefresh();
}

void RefreshWrapperState::onRefresh()
{
    spawn(refresh());
}

void RefreshWrapperState::onLoadMore()
{
    spawn(loadMore());
}

void RefreshWrapperState::onScrolled(qreal offset, qreal maxExtent)
{
    if (maxExtent - offset <= 0)
        onLoadMore();
}

QCoro::Task<> RefreshWrapperState::refresh()
{
    // A refresh that arrives during another action or its cool-down still emits refreshEnded, so
    // the spinner closes.
    if (m_busy) {
        emit refreshEnded();
        co_return;
    }
    m_busy = true;
    m_failed = false;
    m_error.clear();
    m_hasMore = true;
    m_refreshing = true;
    emit changed();

    QPointer<RefreshWrapperState> self(this);
    std::exception_ptr error;
    try {
        if (m_source)
            co_await m_source->initData();
    } catch (...) {
        error = std::current_exception();
    }
    // The object may be destroyed while the source loads; in that case nothing after the await
    // touches it.
    if (!self)
        co_return;
    m_lastLoadOk = !error;
    if (error) {
        m_error = errorText(error);
        qCWarning(lcUi).noquote() << QStringLiteral("refresh error ") + m_error;
        m_failed = true;
    }
    m_refreshing = false;
    emit changed();
    emit refreshEnded();
    // firstLoad clears only after the first refresh's cool-down, even when that refresh failed.
    m_schedule(kRefreshCoolDownMs, [this] {
        m_busy = false;
        m_firstLoad = false;
        emit changed();
        fillView();
    });
}

QCoro::Task<> RefreshWrapperState::loadMore()
{
    if (!m_hasMore || m_busy)
        co_return;
    m_busy = true;
    m_loadingMore = true;
    emit changed();

    QPointer<RefreshWrapperState> self(this);
    bool ok = true;
    bool more = m_hasMore;
    try {
        if (m_source)
            more = co_await m_source->loadData();
    } catch (...) {
        ok = false;  // dropped without a message; the next arrival at the end tries again
    }
    if (!self)
        co_return;
    m_lastLoadOk = ok;
    // A failed load-more keeps the previous hasMore, so reaching the end of the list again
    // retries.
    if (ok)
        m_hasMore = more;
    emit changed();
    m_schedule(kLoadMoreCoolDownMs, [this] {
        m_busy = false;
        m_loadingMore = false;
        emit changed();
        fillView();
    });
}

// A first page that does not fill a tall window could never be scrolled to its end; go on
// loading while the last load worked and the page still expects more.
void RefreshWrapperState::fillView()
{
    // m_lastLoadOk starts false and m_firstLoad starts true, so nothing loads here until the first
    // refresh has succeeded and its cool-down has passed.
    if (m_busy || m_failed || m_firstLoad || m_contentFillsView || !m_lastLoadOk || !m_hasMore)
        return;
    if (!m_source || !m_source->expectsMore())
        return;
    onLoadMore();
}
