#include "playback/player_page_state.h"
#include "api/episode_api.h"
#include "core/analytics.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/media_fields.h"
#include "net/launchers.h"
#include "playback/stream_rules.h"

#include <QGuiApplication>

PlayerPageState::PlayerPageState(QObject *parent)
    : QObject(parent)
{
    // Desktop stand-in for "not playing in the background": a hidden or suspended application pauses.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (m_player && (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended))
            m_player->setPaused(true);
    });
    if (RouteObserver *observer = Instances::observer()) {
        connect(observer, &RouteObserver::didPopNext, this, [this](QObject *page) {
            if (page == this->parent())
                returnNotification();
        });
    }
}

PlayerPageState::~PlayerPageState() = default;

void PlayerPageState::componentComplete()
{
    start();
}

void PlayerPageState::setRecordHandle(QObject *handle)
{
    setRecord(MediaRecord::fromHandle(handle));
}

void PlayerPageState::setRecord(MediaRecordPtr record)
{
    if (record == m_record)
        return;
    m_record = std::move(record);
    emit recordChanged();
    rebuild();
}

void PlayerPageState::setPos(int pos)
{
    if (pos == m_pos)
        return;
    m_pos = pos;
    emit posChanged();
}

void PlayerPageState::setHeadless(bool headless)
{
    if (headless == m_headless)
        return;
    m_headless = headless;
    emit headlessChanged();
}

QVariant PlayerPageState::listValue(const std::optional<QJsonArray> &list)
{
    return list ? QVariant(list->toVariantList()) : QVariant();
}

QVariant PlayerPageState::objectValue(const std::optional<QJsonObject> &object)
{
    return object ? QVariant(object->toVariantMap()) : QVariant();
}

QString PlayerPageState::slug() const
{
    return HistoryService::idText(m_record->value(QStringLiteral("slug")));
}

void PlayerPageState::start()
{
    if (m_started || !m_record)
        return;
    m_started = true;
    m_currentEpisodeNumber = m_pos;
    // Looked up before the Enime merge: the id is the one the record carries on arrival.
    if (m_pos == 1)
        m_currentEpisodeNumber = HistoryService::getHistoryPositionById(HistoryService::idText(m_record->value(QStringLiteral("id"))));
    if (isEnime())
        mergeEnimeAnime();
    m_record->set(QStringLiteral("fbi"), m_record->value(QStringLiteral("isAdult")) == QJsonValue(true));
    spawn(isEnime() ? getEnimeEpisodes() : getkaguyaEpisodes());
    m_spare = new MpvPlayer(videoOutput(), this);
    rebuild();
}

void PlayerPageState::mergeEnimeAnime()
{
    const QJsonObject anime = m_record->value(QStringLiteral("anime")).toObject();
    for (auto it = anime.begin(); it != anime.end(); ++it)
        m_record->set(it.key(), it.value());
    auto field = [&anime](const char *key) {
        const QJsonValue value = anime.value(QLatin1String(key));
        return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    };
    m_record->set(QStringLiteral("id"), field("anilistId"));
    m_record->set(QStringLiteral("episodes"), field("duration"));
    m_record->set(QStringLiteral("seasonYear"), field("year"));
    m_record->set(QStringLiteral("siteUrl"), AppConfig::baseUrl(QStringLiteral("anilistSiteUrl")) + QStringLiteral("/anime/")
                                                 + HistoryService::idText(m_record->value(QStringLiteral("id"))));
    m_record->set(QStringLiteral("title"), field("title"));
}

void PlayerPageState::rebuild()
{
    emit stateChanged();
    // Only a real change is announced: the views of these lists remake all their rows on each.
    auto announce = [this](auto &shown, auto now, void (PlayerPageState::*changed)()) {
        if (now == shown)
            return;
        shown = std::move(now);
        emit(this->*changed)();
    };
    announce(m_shownLabels, labels(), &PlayerPageState::labelsChanged);
    announce(m_shownGenres, genres(), &PlayerPageState::genresChanged);
    announce(m_shownSegments, segments(), &PlayerPageState::segmentsChanged);
}

void PlayerPageState::fail(const QString &what)
{
    qCWarning(lcPlayer).noquote() << what;
    m_failure = what;
    rebuild();
}

QString PlayerPageState::videoMessage() const
{
    if (m_notFound)
        return QStringLiteral("Not Found Media");
    if (const QString off = EpisodeApi::notConfiguredMessage(isEnime()); !off.isEmpty())
        return off;  // the cause of any failure below
    if (!m_failure.isEmpty() && !m_player)
        return m_failure;
    if (!m_currentSource)
        return QStringLiteral("Please select source");
    return QStringLiteral("loading\u00B7\u00B7\u00B7");
}

void PlayerPageState::choose(const QString &key, int index)
{
    const std::optional<QJsonArray> *list = listOf(key);
    if (!list || !*list || index < 0 || index >= (*list)->size())
        return;
    const QJsonObject item = (*list)->at(index).toObject();
    if (key == QLatin1String("providers"))
        spawn(changeProvider(item));
    else if (key == QLatin1String("episodes"))
        spawn(changeEp(item));
    else if (key == QLatin1String("sources"))
        spawn(changeSource(item));
    else
        spawn(changeSubtitle(item));
}

const std::optional<QJsonArray> *PlayerPageState::listOf(const QString &key) const
{
    if (key == QLatin1String("providers"))
        return &m_providers;
    if (key == QLatin1String("episodes"))
        return &m_episodes;
    if (key == QLatin1String("sources"))
        return &m_sources;
    if (key == QLatin1String("subtitles"))
        return &m_subtitles;
    return nullptr;
}

QString PlayerPageState::webPlayerAddress() const
{
    const QString stream = m_stream ? m_stream->url() : castAddress();
    const QString subtitle = m_currentSubtitle ? m_currentSubtitle->value(QStringLiteral("file")).toString() : QString();
    return StreamRules::webPlayerAddress(AppConfig::text(QStringLiteral("webPlayerUrl")), stream, subtitle);
}

void PlayerPageState::playOnWeb() const
{
    Launchers::instance()->openChromeSafariBrowser(webPlayerAddress());
}

void PlayerPageState::returnNotification() const
{
    if (m_record)
        Analytics::instance()->setCurrentScreen(QStringLiteral("P - ") + getEnimeTitle(m_record->json()));
}

QString PlayerPageState::castAddress() const
{
    return m_currentSource ? m_currentSource->value(QStringLiteral("file")).toString() : QString();
}
