#include "playback/player_page_state.h"
#include "api/episode_api.h"
#include "core/analytics.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/media_fields.h"
#include "core/preferences.h"
#include "core/web_address.h"
#include "net/launchers.h"
#include "playback/position_store.h"
#include "playback/stream_rules.h"

#include <QGuiApplication>

PlayerPageState::PlayerPageState(QObject *parent)
    : QObject(parent)
    , m_slot(new StreamSlot(MpvPlayer::Output::RenderItem, this))
    , m_positions(new PositionTracker(PositionStore::instance(), this))
    , m_labels(new SelectorModel(this))
    , m_genres(new SelectorModel(this))
    , m_segments(new SelectorModel(this))
    , m_items{new SelectorModel(this), new SelectorModel(this), new SelectorModel(this), new SelectorModel(this), new SelectorModel(this)}
    , m_countdown(new NextEpisodeCountdown(this))
{
    // A near service answers within this time: one update then shows the request and its answer,
    // and the answer is not held up behind a frame drawn for the request alone.
    m_catchUp.setSingleShot(true);
    m_catchUp.setInterval(30);
    connect(&m_catchUp, &QTimer::timeout, this, &PlayerPageState::rebuild);
    connect(m_slot, &StreamSlot::changed, this, &PlayerPageState::followStream);
    connect(m_slot, &StreamSlot::changed, this, &PlayerPageState::stateChanged);
    connect(m_positions, &PositionTracker::episodeWatched, this, &PlayerPageState::reportWatched);
    // A place saved as watched marks its episode in the selector.
    connect(PositionStore::instance(), &PositionStore::changed, this, &PlayerPageState::rebuildSoon);
    if (Preferences *prefs = Instances::sp())
        m_subtitleSize = std::clamp(prefs->value(QStringLiteral("subtitleSize")).toInt(1), 0, int(subtitleSizes().size()) - 1);
    connect(m_slot, &StreamSlot::endedChanged, this, &PlayerPageState::onStreamEnded);
    connect(m_countdown, &NextEpisodeCountdown::elapsed, this, &PlayerPageState::playNext);
    // Desktop stand-in for "not playing in the background": a hidden or suspended application pauses.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (player() && (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended))
            player()->setPaused(true);
    });
    if (RouteObserver *observer = Instances::observer()) {
        connect(observer, &RouteObserver::didPopNext, this, [this](QObject *page) {
            if (page == this->parent())
                returnNotification();
        });
    }
    refreshSelectors();
}

PlayerPageState::~PlayerPageState()
{
    m_positions->stop();
}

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
    refreshProfile();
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
    m_slot->setOutput(headless ? MpvPlayer::Output::Null : MpvPlayer::Output::RenderItem);
    emit headlessChanged();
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
    if (m_record->has(QStringLiteral("anime")))
        mergeEnimeAnime();
    const QString mediaId = HistoryService::idText(m_record->value(QStringLiteral("id")));
    m_watched.begin(mediaId, HistoryService::getHistoryPositionById(mediaId));
    m_source = EpisodeSource::forRecord(m_record->json());
    m_record->set(QStringLiteral("fbi"), m_record->value(QStringLiteral("isAdult")) == QJsonValue(true));
    spawn(loadProviders());
    m_slot->prepare();
    refreshProfile();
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
    m_catchUp.stop();
    emit stateChanged();
    refreshSelectors();
}

void PlayerPageState::rebuildSoon()
{
    if (!m_catchUp.isActive())
        m_catchUp.start();
}

void PlayerPageState::fail(const QString &text, const QString &detail, int step)
{
    qCWarning(lcPlayer).noquote() << (detail.isEmpty() ? text : text + QStringLiteral(": ") + detail);
    m_failure = text;
    m_failedStep = step;
    rebuild();
}

void PlayerPageState::clearFailedStep(int step)
{
    if (m_failedStep == step)
        m_failedStep = -1;
}

void PlayerPageState::retry(int selector)
{
    if (selector != m_failedStep)
        return;
    m_failure.clear();
    clearFailedStep(selector);
    if (selector == Providers) {
        m_episodesLoading = true;
        rebuild();
        spawn(loadProviders());
    } else if (selector == Sources) {
        spawn(getSources());
    } else if (selector == Subtitles && m_currentSubtitle) {
        spawn(changeSubtitle(*m_currentSubtitle));
    }
}

QString PlayerPageState::videoMessage() const
{
    if (m_notFound)
        return QStringLiteral("Not Found Media");
    if (m_finished)
        return QStringLiteral("Finished");
    // The cause of any failure below; a source of local files plays without the service.
    const QString off = m_source ? m_source->unavailableNote()
                                 : EpisodeApi::notConfiguredMessage(m_record && m_record->has(QStringLiteral("anime")));
    if (!off.isEmpty())
        return off;
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (!m_failure.isEmpty() && !player())
        return m_failure;
    if (!m_currentSource)
        return QStringLiteral("Please select source");
    return QStringLiteral("loading\u00B7\u00B7\u00B7");
}

namespace {
/// The id of the `index`-th track; 0 (none) out of range.
int trackAt(const QList<MediaTrack> &tracks, int index)
{
    return index >= 0 && index < tracks.size() ? tracks.at(index).id : 0;
}
}

void PlayerPageState::choose(int selector, int index)
{
    auto valid = [index](const auto &list) { return list && index >= 0 && index < list->size(); };
    if (selector == Providers && valid(m_providers))
        spawn(changeProvider(m_providers->at(index)));
    else if (selector == Episodes && valid(m_episodes))
        spawn(changeEp(m_episodes->at(index)));
    else if (selector == Sources && valid(m_sources))
        spawn(changeSource(m_sources->at(index)));
    else if (selector == Subtitles && valid(m_subtitles))
        spawn(changeSubtitle(m_subtitles->at(index)));
    else if (selector == Subtitles && index >= 0)
        chooseFileSubtitle(trackAt(playerTracks(QStringLiteral("sub")), index - int(m_subtitles.value_or(QList<Subtitle>()).size())));
    else if (selector == Audio && player())
        player()->selectAudioTrack(trackAt(playerTracks(QStringLiteral("audio")), index));
}

// A local file's path stays on this computer: only a web stream goes to the web player.
QString PlayerPageState::webStreamAddress() const
{
    return stream() && isWebAddress(stream()->url()) ? stream()->url() : castAddress();
}

QString PlayerPageState::webPlayerAddress() const
{
    const QString subtitle = m_currentSubtitle ? m_currentSubtitle->file : QString();
    return StreamRules::webPlayerAddress(AppConfig::text(QStringLiteral("webPlayerUrl")), webStreamAddress(), subtitle);
}

void PlayerPageState::playOnWeb() const
{
    if (offersWebPlayer())
        Launchers::instance()->openChromeSafariBrowser(webPlayerAddress());
}

void PlayerPageState::returnNotification() const
{
    if (m_record)
        Analytics::instance()->setCurrentScreen(QStringLiteral("P - ") + getEnimeTitle(m_record->json()));
}

QString PlayerPageState::castAddress() const
{
    return m_currentSource && isWebAddress(m_currentSource->file) ? m_currentSource->file : QString();
}

QString PlayerPageState::castType() const
{
    return m_currentSource ? m_currentSource->type : QString();
}

QVariantList PlayerPageState::castCandidates() const
{
    QVariantList out;
    for (const Stream &stream : m_sources.value_or(QList<Stream>())) {
        if (isWebAddress(stream.file))
            out.append(QVariantMap{{QStringLiteral("url"), stream.file}, {QStringLiteral("type"), stream.type}});
    }
    return out;
}
