/*
 * Backs the airing schedule tab. follow starts one PendingLoad, running loadData, or for refresh
 * loadCarousels then loadSchedule, and a call while one is Loading returns that one. Each load
 * queries GraphQLClient through ask and checks after the await, through a QPointer, that the page
 * state still exists. It then replaces a model's rows: the carousel with the media that have a
 * banner, and the three day models with records grouped by local day. loaded becomes true after
 * the first schedule fills.
 */
#include "pages/airing_schedule_page_state.h"
#include "catalogue/graphql_client.h"
#include "catalogue/queries.h"
#include "core/date_util.h"
#include "core/guard.h"

#include <QPointer>

namespace {
// Without a client no request is sent and the answer is none.
QCoro::Task<std::optional<QJsonObject>> ask(const QString &document, const QJsonObject &variables)
{
    GraphQLClient *client = GraphQLClient::instance();
    if (!client)
        co_return std::nullopt;
    co_return co_await client->query(document, variables);
}
}

AiringSchedulePageState::AiringSchedulePageState(QObject *parent)
    : QObject(parent)
    , m_carousel(new MediaListModel(this))
{
    // Each day model is owned by this object through its parent.
    for (auto &day : m_days)
        day = new MediaListModel(this);
}

MediaListModel *AiringSchedulePageState::day(int index) const
{
    // Out-of-range indexes such as -1 or 3 give null rather than reading past the array.
    return index >= 0 && index < kDayCount ? m_days[static_cast<size_t>(index)] : nullptr;
}

QString AiringSchedulePageState::dayTitle(int index)
{
    return DateUtil::scheduleDayTitle(QDate::currentDate().dayOfWeek(), index);
}

QString AiringSchedulePageState::totalText(int count)
{
    return QStringLiteral("Total ") + QString::number(count);
}

PendingLoad *AiringSchedulePageState::load()
{
    return follow(false);
}

PendingLoad *AiringSchedulePageState::refresh()
{
    return follow(true);
}

PendingLoad *AiringSchedulePageState::follow(bool again)
{
    if (m_running && m_running->status() == PendingLoad::Loading)
        return m_running;
    // Captures nothing and takes its inputs as parameters, which are copied into the coroutine
    // frame, so the task stays valid after the temporary lambda is gone. A page state destroyed
    // mid-load nulls `self` and skips the remaining steps.
    auto task = [](QPointer<AiringSchedulePageState> self, bool again) -> QCoro::Task<> {
        if (self && !again)
            co_await self->loadData();
        if (self && again)
            co_await self->loadCarousels();
        if (self && again)
            co_await self->loadSchedule();
    };
    // m_running is a QPointer, so it becomes null once the PendingLoad is destroyed and the next
    // call starts a fresh one.
    m_running = PendingLoad::start(task(this, again), this);
    return m_running;
}

QJsonObject AiringSchedulePageState::carouselVariables()
{
    return {{QStringLiteral("page"), 1},
            {QStringLiteral("size"), 12},
            {QStringLiteral("type"), QStringLiteral("ANIME")},
            {QStringLiteral("format"), QStringLiteral("TV")},
            {QStringLiteral("season"), QStringLiteral("WINTER")},
            {QStringLiteral("sort"), QJsonArray{QStringLiteral("TRENDING_DESC"), QStringLiteral("SCORE_DESC")}}};
}

QJsonObject AiringSchedulePageState::scheduleVariables(const QDate &today)
{
    const DateUtil::ScheduleWindow window = DateUtil::scheduleWindow(today);
    return {{QStringLiteral("airingAt_greater"), window.greater}, {QStringLiteral("airingAt_lesser"), window.lesser}};
}

QJsonArray AiringSchedulePageState::carouselEntries(const QJsonArray &media)
{
    QJsonArray out;
    for (const QJsonValue &item : media) {
        QJsonObject entry = item.toObject();
        // Only an explicit null banner drops the entry; a missing key reads as undefined and is
        // kept.
        if (entry.value(QStringLiteral("bannerImage")).isNull())
            continue;
        const QJsonValue color = entry.value(QStringLiteral("coverImage")).toObject().value(QStringLiteral("color"));
        // A missing colour becomes null, so every entry carries the key.
        entry.insert(QStringLiteral("color"), color.isUndefined() ? QJsonValue(QJsonValue::Null) : color);
        out.append(entry);
    }
    return out;
}

std::array<QJsonArray, AiringSchedulePageState::kDayCount>
AiringSchedulePageState::groupByDay(const QJsonArray &schedules, const QDate &today)
{
    std::array<QJsonArray, kDayCount> days;
    for (const QJsonValue &item : schedules) {
        QJsonObject record = item.toObject();
        const QJsonObject media = record.value(QStringLiteral("media")).toObject();
        // Copied up so rows read cover and title at top level; inserting an undefined value
        // removes the key, so a record without "media" ends with neither.
        record.insert(QStringLiteral("coverImage"), media.value(QStringLiteral("coverImage")));
        record.insert(QStringLiteral("title"), media.value(QStringLiteral("title")));
        const QJsonValue airingAt = record.value(QStringLiteral("airingAt"));
        // A record whose airingAt is missing or not a number fails the whole grouping, not just
        // that record.
        if (!airingAt.isDouble())
            throw KetraError(QStringLiteral("a schedule record has no \"airingAt\""));
        const qint64 index = DateUtil::scheduleDayIndex(static_cast<qint64>(airingAt.toDouble()), today);
        // A record outside the three days throws instead of being dropped, so the day models keep
        // their old rows.
        if (index < 0 || index >= kDayCount)
            throw KetraError(QStringLiteral("a schedule record airs outside the three days (day %1)").arg(index));
        days[static_cast<size_t>(index)].append(record);
    }
    return days;
}

QCoro::Task<> AiringSchedulePageState::loadCarousels()
{
    QPointer<AiringSchedulePageState> self(this);
    const auto data = co_await ask(CatalogueQueries::mediaPage(), carouselVariables());
    // The page state may have been destroyed while the query was out.
    if (!self)
        co_return;
    m_carousel->replace(carouselEntries(CatalogueQueries::pageList(data, QStringLiteral("media"))));
}

QCoro::Task<> AiringSchedulePageState::loadData()
{
    QPointer<AiringSchedulePageState> self(this);
    // An already filled carousel is not asked for again.
    if (m_carousel->count() == 0)
        co_await loadCarousels();
    // Checked again because loadCarousels may have suspended and the object may be gone.
    if (self && !m_loaded)
        co_await loadSchedule();
}

QCoro::Task<> AiringSchedulePageState::loadSchedule()
{
    QPointer<AiringSchedulePageState> self(this);
    // Read once, so the query window and the grouping use the same date even if midnight passes
    // during the request.
    const QDate today = QDate::currentDate();
    const auto data = co_await ask(CatalogueQueries::airingSchedule(), scheduleVariables(today));
    if (!self)
        co_return;
    const auto days = groupByDay(CatalogueQueries::pageList(data, QStringLiteral("airingSchedules")), today);
    // All three days are replaced before loaded changes, so a view reacting to loadedChanged sees
    // them filled.
    for (int i = 0; i < kDayCount; ++i)
        m_days[static_cast<size_t>(i)]->replace(days[static_cast<size_t>(i)]);
    // loadedChanged is emitted once; refreshes leave loaded true.
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}
