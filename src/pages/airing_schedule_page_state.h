#pragma once
#include "pages/media_list_model.h"
#include "widgets/pending_load.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <array>

/// The airing schedule tab: a carousel of trending titles with banners, and the episodes that
/// air today and on the next two local days. Loads once per life of the page, and again when
/// the user refreshes it.
class AiringSchedulePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    /// The carousel's AniList media, each with "color" from its cover.
    Q_PROPERTY(MediaListModel *carousel READ carousel CONSTANT)

public:
    static constexpr int kDayCount = 3;

    explicit AiringSchedulePageState(QObject *parent = nullptr);

    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] MediaListModel *carousel() const { return m_carousel; }
    /// The schedule records of day `index` (0 today, 1 tomorrow, 2 the day after); null outside.
    Q_INVOKABLE MediaListModel *day(int index) const;
    /// The weekday name of day `index`, from the local clock at the time of the call.
    Q_INVOKABLE static QString dayTitle(int index);
    /// "Total " followed by `count`.
    Q_INVOKABLE static QString totalText(int count);
    /// Starts `loadData` for the loading view; while one runs, a view built again follows it
    /// instead of sending the requests twice.
    Q_INVOKABLE PendingLoad *load();
    /// Like `load`, but asks for the carousel and the schedule again; the models change when
    /// the answers have come.
    Q_INVOKABLE PendingLoad *refresh();

    /// Loads what is missing: the carousel while it is empty, the schedule until it is loaded.
    QCoro::Task<> loadData();
    /// Fills the carousel from the trending TV titles of winter.
    QCoro::Task<> loadCarousels();
    /// Fills the three days from the schedule of today and the next two days.
    QCoro::Task<> loadSchedule();

    /// The fixed variables of the carousel's MediaPageQuery.
    [[nodiscard]] static QJsonObject carouselVariables();
    /// The AiringScheduleQuery variables of the three days from `today`.
    [[nodiscard]] static QJsonObject scheduleVariables(const QDate &today);
    /// The media that have a banner, each given "color" from its "coverImage".
    [[nodiscard]] static QJsonArray carouselEntries(const QJsonArray &media);
    /// The schedule records sorted into the days from `today`, each given "coverImage" and
    /// "title" from its "media". Throws KetraError for a record outside the three days.
    [[nodiscard]] static std::array<QJsonArray, kDayCount> groupByDay(const QJsonArray &schedules, const QDate &today);

signals:
    void loadedChanged();

private:
    PendingLoad *follow(bool again);

    MediaListModel *m_carousel;
    std::array<MediaListModel *, kDayCount> m_days{};
    bool m_loaded = false;
    QPointer<PendingLoad> m_running;
};
