#pragma once
#include "widgets/paged_list_source.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <functional>

/// The rules of RefreshWrapper: one guard for refresh and load-more, the cool-downs after each
/// (600 ms and 400 ms) during which requests are dropped, the error state of a failed refresh,
/// and the progress badge. Also loads further pages while the content does not fill the view.
class RefreshWrapperState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The page whose actions are run.
    Q_PROPERTY(PagedListSource *source READ source WRITE setSource NOTIFY sourceChanged)
    /// A refresh or load-more runs, or is in its cool-down.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    /// The last refresh ended with an error: the error view replaces the list.
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    /// What the failed refresh said ("Cannot reach AniList", ...); empty while not failed.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    /// The last answer of the load-more action; true again at every refresh.
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
    /// A load-more runs or is in its cool-down.
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
    /// The first refresh (with its cool-down) has not ended yet.
    Q_PROPERTY(bool firstLoad READ firstLoad NOTIFY changed)
    /// The pull-to-refresh spinner shows: a refresh action runs.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    /// 1 while the first load or a load-more runs, 0 otherwise (the view animates the change).
    Q_PROPERTY(qreal badgeOpacity READ badgeOpacity NOTIFY changed)
    /// Set by the view: whether the list's content is taller than the view.
    Q_PROPERTY(bool contentFillsView READ contentFillsView WRITE setContentFillsView NOTIFY contentFillsViewChanged)

public:
    static constexpr int kRefreshCoolDownMs = 600;
    static constexpr int kLoadMoreCoolDownMs = 400;
    /// Runs `action` after `ms` milliseconds; replaceable so that tests hold the cool-downs.
    using Scheduler = std::function<void(int ms, std::function<void()> action)>;

    explicit RefreshWrapperState(QObject *parent = nullptr);

    [[nodiscard]] PagedListSource *source() const { return m_source; }
    void setSource(PagedListSource *source);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool firstLoad() const { return m_firstLoad; }
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] qreal badgeOpacity() const { return m_firstLoad || m_loadingMore ? 1.0 : 0.0; }
    [[nodiscard]] bool contentFillsView() const { return m_contentFillsView; }
    void setContentFillsView(bool fills);
    void setScheduler(Scheduler scheduler) { m_schedule = std::move(scheduler); }

    /// After the first frame: the first refresh.
    Q_INVOKABLE void start();
    /// Pull-to-refresh and the error view's retry.
    Q_INVOKABLE void onRefresh();
    /// The list stands at its very end.
    Q_INVOKABLE void onLoadMore();
    /// Every change of the scroll position: `maxExtent` is the largest offset the view can take.
    Q_INVOKABLE void onScrolled(qreal offset, qreal maxExtent);

    /// The refresh under the guard; completes when the action has ended (not its cool-down).
    QCoro::Task<> refresh();
    /// The load-more under the guard; completes when the action has ended.
    QCoro::Task<> loadMore();

signals:
    void sourceChanged();
    void changed();
    void contentFillsViewChanged();
    /// The pull-to-refresh spinner may close: the refresh ended or was dropped.
    void refreshEnded();

private:
    void fillView();

    QPointer<PagedListSource> m_source;
    Scheduler m_schedule;
    bool m_busy = false;
    bool m_failed = false;
    QString m_error;
    bool m_hasMore = true;
    bool m_loadingMore = false;
    bool m_firstLoad = true;
    bool m_refreshing = false;
    bool m_contentFillsView = false;
    bool m_lastLoadOk = false;
};
