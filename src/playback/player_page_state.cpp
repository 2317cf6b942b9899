/*
 * Builds the player screen's parts around one shared stream slot and episode chooser, and wires
 * their signals so that a source picked in the chooser starts playVideo. Any change in a part
 * comes back as rebuild, which emits stateChanged and refreshes the selectors. start runs at most
 * once, and only after a record is set; it merges an embedded "anime" object into the record and
 * then hands the chooser the record's source and first episode. playVideo opens the chosen stream
 * and turns the slot's outcome into the cover message, the follower's resume and the subtitle
 * choice.
 */
#include "playback/player_page_state.h"
#include "api/episode_api.h"
#include "core/analytics.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/media_fields.h"
#include "core/toast.h"
#include "playback/stream_rules.h"

#include <QGuiApplication>

// Members are built in the order the header declares them, and each part is handed the ones built
// before it, so reordering the header's fields would give a part pointers not yet set. All parts
// are children of this object and go with it.
PlayerPageState::PlayerPageState(QObject *parent)
    : QObject(parent)
    , m_slot(new StreamSlot(MpvPlayer::Output::RenderItem, this))
    , m_chooser(new EpisodeChooser(this))
    , m_tracks(new PlayerTracks(m_slot, m_chooser, this))
    , m_selectors(new PlayerSelectors(m_chooser, m_tracks, this))
    , m_follower(new EpisodeFollower(m_chooser, m_slot, this))
    , m_cast(new CastOffer(m_chooser, m_slot, this))
    , m_profile(new RecordProfile(this))
    , m_skips(new EpisodeSkips(m_chooser, m_slot, this))
{
    connect(m_slot, &StreamSlot::changed, this, &PlayerPageState::stateChanged);
    connect(m_chooser, &EpisodeChooser::changed, this, &PlayerPageState::rebuild);
    // The coroutine is started and left to run; the signal handler does not wait for the stream to
    // open.
    connect(m_chooser, &EpisodeChooser::sourceChosen, this, [this] { spawn(playVideo()); });
    connect(m_follower, &EpisodeFollower::changed, this, &PlayerPageState::rebuild);
    // A new track list only refreshes the rows and sheets; it does not emit stateChanged.
    connect(m_tracks, &PlayerTracks::tracksChanged, m_selectors, &PlayerSelectors::refresh);
    connect(this, &PlayerPageState::stateChanged, m_cast, &CastOffer::changed);
    // Desktop stand-in for "not playing in the background": a hidden or suspended application pauses.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (player() && (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended))
            player()->setPaused(true);
    });
}

PlayerPageState::~PlayerPageState()
{
    // The place of the episode playing is saved while its stream is still there.
    m_follower->stop();
}

void PlayerPageState::componentComplete()
{
    // QML has set every bound property by now, so a record, pos and headless given in the same
    // declaration are in place. If the record comes later, start must be called again, since
    // without a record it returns at once.
    start();
}

void PlayerPageState::setRecordHandle(QObject *handle)
{
    setRecord(MediaRecord::fromHandle(handle));
}

void PlayerPageState::setRecord(MediaRecordPtr record)
{
    // The same record again leaves the parts alone, so they are not reset for nothing.
    if (record == m_record)
        return;
    m_record = std::move(record);
    m_follower->setRecord(m_record);
    m_skips->setRecord(m_record);
    emit recordChanged();
    m_profile->show(m_record);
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
    // m_started is only set once a record exists, so an early call without one does not use up the
    // single start.
    if (m_started || !m_record)
        return;
    m_started = true;
    // Only pos 1 is replaced by the history's position; pos 3, for example, starts at episode 3
    // whatever the history says.
    int episode = m_pos;
    // Looked up before the Enime merge: the id is the one the record carries on arrival.
    if (m_pos == 1)
        episode = HistoryService::getHistoryPositionById(HistoryService::idText(m_record->value(QStringLiteral("id"))));
    if (m_record->has(QStringLiteral("anime")))
        mergeEnimeAnime();
    // The id is read again after the merge, because the merge may have set it from "anilistId".
    const QString mediaId = HistoryService::idText(m_record->value(QStringLiteral("id")));
    m_selectors->followTitle(mediaId, HistoryService::getHistoryPositionById(mediaId));
    // "fbi" is true only when "isAdult" is the JSON value true; a missing key or any other value
    // gives false.
    m_record->set(QStringLiteral("fbi"), m_record->value(QStringLiteral("isAdult")) == QJsonValue(true));
    m_chooser->start(EpisodeSource::forRecord(m_record->json()), episode);
    m_slot->prepare();
    m_profile->show(m_record);
    rebuild();
}

void PlayerPageState::mergeEnimeAnime()
{
    const QJsonObject anime = m_record->value(QStringLiteral("anime")).toObject();
    // Every key of the embedded object is copied over the record's own key of that name.
    for (auto it = anime.begin(); it != anime.end(); ++it)
        m_record->set(it.key(), it.value());
    // An absent key gives JSON null rather than undefined, so the renamed keys below always
    // replace what the record had.
    auto field = [&anime](const char *key) {
        const QJsonValue value = anime.value(QLatin1String(key));
        return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    };
    m_record->set(QStringLiteral("id"), field("anilistId"));
    m_record->set(QStringLiteral("episodes"), field("duration"));
    m_record->set(QStringLiteral("seasonYear"), field("year"));
    // Built from the merged id: with an id of 21 this is the configured base address followed by
    // "/anime/21".
    m_record->set(QStringLiteral("siteUrl"), AppConfig::baseUrl(QStringLiteral("anilistSiteUrl")) + QStringLiteral("/anime/")
                                                 + HistoryService::idText(m_record->value(QStringLiteral("id"))));
    m_record->set(QStringLiteral("title"), field("title"));
}

void PlayerPageState::rebuild()
{
    // Every computed property of the screen notifies through stateChanged, so this one signal
    // updates the whole screen and the cast offer.
    emit stateChanged();
    m_selectors->refresh();
}

QString PlayerPageState::videoMessage() const
{
    // The first case that holds decides the message. A refused address with a source chosen shows
    // the refusal, and a chooser failure shows only while there is no player; with neither, the
    // message is "Please select source" or, once a source is chosen, the loading line.
    if (m_chooser->notFound())
        return QStringLiteral("Not Found Media");
    if (m_follower->finished())
        return QStringLiteral("Finished");
    // The cause of any failure below; a source of local files plays without the service.
    const QString off = m_chooser->source() ? m_chooser->source()->unavailableNote()
                                 : EpisodeApi::notConfiguredMessage(m_record && m_record->has(QStringLiteral("anime")));
    if (!off.isEmpty())
        return off;
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (!m_chooser->failure().isEmpty() && !player())
        return m_chooser->failure();
    if (!m_chooser->currentSource())
        return QStringLiteral("Please select source");
    return QStringLiteral("loading\u00B7\u00B7\u00B7");
}

QCoro::Task<> PlayerPageState::playVideo()
{
    QPointer self(this);
    // A second open is not started over one still opening; the toast says so and the screen is
    // rebuilt.
    if (m_slot->opening()) {
        showPrimaryToast(QStringLiteral("Previous video is loading"));
        rebuild();
        co_return;
    }
    m_videoLoading = true;
    m_chooser->markOpening();
    m_tracks->wantFileSubtitle(false);
    m_refusal.clear();
    const Stream source = m_chooser->currentSource().value_or(Stream());
    const QString hint = StreamRules::formatHint(source, m_chooser->currentEpisode().value_or(Episode()));
    std::optional<QString> localFile;
    try {
        // An empty result means the stream is opened by its address, with the format hint; a file
        // path opens it from disk.
        localFile = m_chooser->source()->localFile(source);
    } catch (const SourceError &error) {
        // A local file that went away: said and marked, the rest stays as it is.
        m_videoLoading = false;
        m_chooser->fail(error.text(), error.detail());
        co_return;
    }
    auto opening = localFile ? m_slot->openFile(*localFile) : m_slot->open(source.file, hint);
    // After the core has its address, so that the address is not held up by the screen.
    rebuild();
    const StreamSlot::Outcome outcome = co_await std::move(opening);
    // After the wait this object may be gone. A Gone outcome also returns at once, leaving the
    // flags unchanged.
    if (!self || outcome == StreamSlot::Outcome::Gone)
        co_return;
    m_videoLoading = false;
    if (outcome == StreamSlot::Outcome::NoAddress)
        m_chooser->markNotFound();
    if (outcome == StreamSlot::Outcome::Refused)
        m_refusal = QStringLiteral("This address cannot be played");
    rebuild();
    // NoAddress and Refused stop here; a stream that Failed still gets its subtitle, but only
    // Opened resumes the follower.
    if (outcome != StreamSlot::Outcome::Opened && outcome != StreamSlot::Outcome::Failed)
        co_return;
    if (outcome == StreamSlot::Outcome::Opened)
        m_follower->resume();
    if (const std::optional<Subtitle> subtitle = m_chooser->currentSubtitle()) {
        auto next = m_tracks->changeSubtitle(*subtitle);
        co_await std::move(next);
    } else {
        // No subtitle of the services: the file's own, once mpv has listed its tracks.
        m_tracks->wantFileSubtitle(true);
    }
}

void PlayerPageState::returnNotification() const
{
    // The screen is reported as "P - " followed by the record's title.
    if (m_record)
        Analytics::instance()->setCurrentScreen(QStringLiteral("P - ") + getEnimeTitle(m_record->json()));
}
