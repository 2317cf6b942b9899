#pragma once
#include "api/episode_source.h"
#include "core/latest_answer.h"
#include "core/media_record.h"
#include "playback/position_tracker.h"
#include "playback/next_episode_countdown.h"
#include "playback/selector_model.h"
#include "playback/stream_slot.h"
#include "playback/watched_episodes.h"
#include "playback/player_keys.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

/// The playback controller of the player screen: from one record it picks the episode source,
/// loads providers and episodes, chooses provider, episode, stream and subtitle, asks its stream
/// slot for the stream and records each chosen episode in the watch history.
class PlayerPageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The MediaRecord handle the route carries; keys are written into it.
    Q_PROPERTY(QObject *record READ recordHandle WRITE setRecordHandle NOTIFY recordChanged)
    /// The episode number to start at; 1 resumes from the watch history.
    Q_PROPERTY(int pos READ pos WRITE setPos NOTIFY posChanged)
    /// Video goes nowhere (checks without a screen); set before the start.
    Q_PROPERTY(bool headless READ headless WRITE setHeadless NOTIFY headlessChanged)
    Q_PROPERTY(int currentEpisodeNumber READ currentEpisodeNumber NOTIFY stateChanged)
    Q_PROPERTY(bool videoLoading READ videoLoading NOTIFY stateChanged)
    Q_PROPERTY(bool notFound READ notFound NOTIFY stateChanged)
    Q_PROPERTY(bool episodesLoading READ episodesLoading NOTIFY stateChanged)
    Q_PROPERTY(bool sourcesLoading READ sourcesLoading NOTIFY stateChanged)
    /// What render items draw: the stream, or before the first one the core made ready for it.
    Q_PROPERTY(MpvPlayer *surface READ surface NOTIFY stateChanged)
    /// The player with controls, once its stream has opened (or failed to).
    Q_PROPERTY(MpvPlayer *player READ player NOTIFY stateChanged)
    /// What failed last, for the screen; empty when nothing did.
    Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
    /// Why the current stream was not opened at all (an address that may not be played); empty otherwise.
    Q_PROPERTY(QString refusal READ refusal NOTIFY stateChanged)
    /// The line over the cover of the video area.
    Q_PROPERTY(QString videoMessage READ videoMessage NOTIFY stateChanged)
    /// "Playing On Web" is offered: the stream is a web address the page can play.
    Q_PROPERTY(bool offersWebPlayer READ offersWebPlayer NOTIFY stateChanged)
    /// Whether the video area shows the player rather than the cover.
    Q_PROPERTY(bool showsPlayer READ showsPlayer NOTIFY stateChanged)
    /// The record's title, cover and HTML description, for the view.
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString cover READ cover NOTIFY stateChanged)
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)
    /// The small labels of the profile: text, with the tone ("primary", "blue", "pink", "red") as name.
    Q_PROPERTY(SelectorModel *labels READ labels CONSTANT)
    /// The genre chips: text.
    Q_PROPERTY(SelectorModel *genres READ genres CONSTANT)
    /// The selector rows shown: name, text (title), detail (current choice), busy, failed, selector.
    Q_PROPERTY(SelectorModel *segments READ segments CONSTANT)
    /// The subtitle size step, 0 to 2 (see subtitleSizes); kept in the preferences.
    Q_PROPERTY(int subtitleSize READ subtitleSize WRITE setSubtitleSize NOTIFY subtitleLookChanged)
    /// The factor of the subtitle size step, for the application's overlay and for mpv.
    Q_PROPERTY(double subtitleScale READ subtitleScale NOTIFY subtitleLookChanged)
    /// The names of the subtitle size steps.
    Q_PROPERTY(QStringList subtitleSizes READ subtitleSizes CONSTANT)
    /// Whether the current provider lists an episode after (before) the current one.
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY stateChanged)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY stateChanged)
    /// The last episode played to its end: the cover shows "Finished".
    Q_PROPERTY(bool finished READ finished NOTIFY stateChanged)
    /// The count-down to the next episode after the end of one.
    Q_PROPERTY(NextEpisodeCountdown *countdown READ countdown CONSTANT)

public:
    /// The lists the user chooses from.
    enum Selector { Providers, Episodes, Sources, Subtitles, Audio };
    Q_ENUM(Selector)

    explicit PlayerPageState(QObject *parent = nullptr);
    ~PlayerPageState() override;

    void classBegin() override {}
    void componentComplete() override;

    [[nodiscard]] QObject *recordHandle() const { return m_record.data(); }
    void setRecordHandle(QObject *handle);
    void setRecord(MediaRecordPtr record);
    [[nodiscard]] MediaRecordPtr record() const { return m_record; }
    [[nodiscard]] int pos() const { return m_pos; }
    void setPos(int pos);
    [[nodiscard]] bool headless() const { return m_headless; }
    void setHeadless(bool headless);

    [[nodiscard]] int currentEpisodeNumber() const { return m_currentEpisodeNumber; }
    [[nodiscard]] bool videoLoading() const { return m_videoLoading; }
    [[nodiscard]] bool notFound() const { return m_notFound; }
    [[nodiscard]] bool episodesLoading() const { return m_episodesLoading; }
    [[nodiscard]] bool sourcesLoading() const { return m_sourcesLoading; }
    [[nodiscard]] const std::optional<QList<Provider>> &providers() const { return m_providers; }
    [[nodiscard]] const std::optional<QList<Episode>> &episodes() const { return m_episodes; }
    [[nodiscard]] const std::optional<QList<Stream>> &sources() const { return m_sources; }
    [[nodiscard]] const std::optional<QList<Subtitle>> &subtitles() const { return m_subtitles; }
    [[nodiscard]] const std::optional<Provider> &currentProvider() const { return m_currentProvider; }
    [[nodiscard]] const std::optional<Episode> &currentEpisode() const { return m_currentEpisode; }
    [[nodiscard]] const std::optional<Stream> &currentSource() const { return m_currentSource; }
    [[nodiscard]] const std::optional<Subtitle> &currentSubtitle() const { return m_currentSubtitle; }
    /// The services' subtitles that were refused or failed to load; marked in their list.
    [[nodiscard]] const QList<Subtitle> &failedSubtitles() const { return m_failedSubtitles; }
    /// The stream being opened or played.
    [[nodiscard]] MpvPlayer *stream() const { return m_slot->stream(); }
    [[nodiscard]] MpvPlayer *surface() const { return m_slot->surface(); }
    [[nodiscard]] MpvPlayer *player() const { return m_slot->player(); }
    [[nodiscard]] QString failure() const { return m_failure; }
    [[nodiscard]] QString refusal() const { return m_refusal; }
    [[nodiscard]] QString videoMessage() const;
    [[nodiscard]] bool showsPlayer() const { return player() && !m_videoLoading && !m_finished; }
    [[nodiscard]] bool canGoNext() const { return neighbour(1).has_value(); }
    [[nodiscard]] bool canGoPrevious() const { return neighbour(-1).has_value(); }
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] NextEpisodeCountdown *countdown() const { return m_countdown; }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString cover() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] SelectorModel *labels() const { return m_labels; }
    [[nodiscard]] SelectorModel *genres() const { return m_genres; }
    [[nodiscard]] SelectorModel *segments() const { return m_segments; }
    [[nodiscard]] int subtitleSize() const { return m_subtitleSize; }
    void setSubtitleSize(int size);
    [[nodiscard]] double subtitleScale() const;
    [[nodiscard]] static QStringList subtitleSizes();
    /// The subtitle track of the file that mpv draws; 0 when none is (the services' cues are used).
    [[nodiscard]] int fileSubtitle() const;
    /// The cells of the selector sheet over `selector`: text, and for providers the detail.
    [[nodiscard]] Q_INVOKABLE SelectorModel *items(int selector) const;
    /// A tap on a selector row: true when its selector may open; a busy row shows "LOADING···", a
    /// failed row repeats its step.
    Q_INVOKABLE bool tapSegment(int selector);
    /// True when there is a stream to cast; otherwise shows "Empty Source".
    Q_INVOKABLE bool canCast() const;
    /// The current stream's address (the casting dialog's input); empty unless http or https.
    [[nodiscard]] Q_INVOKABLE QString castAddress() const;
    /// The current stream's type ("hls", "dash", "mp4" or a MIME type); empty without one.
    [[nodiscard]] Q_INVOKABLE QString castType() const;
    /// The episode's http(s) streams as {url, type}: what the casting dialog may send instead.
    [[nodiscard]] Q_INVOKABLE QVariantList castCandidates() const;

    /// Start sequence: history lookup, record keys, then the providers of the record's source.
    Q_INVOKABLE void start();
    QCoro::Task<> loadProviders();
    QCoro::Task<> changeProvider(Provider provider);
    QCoro::Task<> changeEp(Episode episode);
    /// Stores the episode number in the record and the watch history (not waited for).
    void setHistory(int number);
    QCoro::Task<> getSources();
    QCoro::Task<> changeSource(Stream stream);
    QCoro::Task<> changeSubtitle(Subtitle subtitle);
    QCoro::Task<> playVideo();

    /// The choice made in a selector sheet: the `index`-th item of `selector`; not waited for.
    Q_INVOKABLE void choose(int selector, int index);
    /// Repeats the failed step of the row of `selector`.
    Q_INVOKABLE void retry(int selector);
    /// Shows the subtitle track `id` of the file, drawn by mpv, in place of the services' cues.
    void chooseFileSubtitle(int id);
    /// A key of the tracks (Qt::Key with its modifiers); answers whether it was one.
    Q_INVOKABLE bool handleTrackKey(int key, int modifiers);
    /// The outside web player's address for the current stream and subtitle.
    [[nodiscard]] Q_INVOKABLE QString webPlayerAddress() const;
    [[nodiscard]] bool offersWebPlayer() const { return !webStreamAddress().isEmpty(); }
    /// Opens the current stream in the outside web player.
    Q_INVOKABLE void playOnWeb() const;
    /// Plays the episode after the current one in the provider's list; not waited for.
    Q_INVOKABLE void playNext();
    /// Plays the episode before the current one; not waited for.
    Q_INVOKABLE void playPrevious();
    /// A page above the player was closed: reports the screen name.
    Q_INVOKABLE void returnNotification() const;

signals:
    void recordChanged();
    void posChanged();
    void headlessChanged();
    void stateChanged();
    void subtitleLookChanged();

private:
    void mergeEnimeAnime();
    void fail(const QString &text, const QString &detail = {}, int step = -1);
    void clearFailedStep(int step);
    [[nodiscard]] QString webStreamAddress() const;
    void subtitleFailed(const Subtitle &subtitle, const QString &text, const QString &detail);
    void followStream();
    void applySubtitleLook(MpvPlayer *player) const;
    void pickFileSubtitle();
    void cycleSubtitle();
    void cycleAudio();
    bool runTrackAction(PlayerAction action);
    [[nodiscard]] QList<MediaTrack> playerTracks(const QString &type) const;
    [[nodiscard]] QString currentSubtitleText() const;
    void rebuild();
    void rebuildSoon();
    void refreshProfile();
    void refreshSelectors();
    [[nodiscard]] QList<SelectorRow> segmentRows() const;
    [[nodiscard]] QList<SelectorRow> labelRows() const;
    [[nodiscard]] bool segmentBusy(int selector) const;
    [[nodiscard]] PositionKey positionKey() const;
    void resumeAndFollow();
    void reportWatched(double fraction) const;
    [[nodiscard]] std::optional<Episode> neighbour(int step) const;
    void playNeighbour(int step);
    void onStreamEnded(bool ended);

    MediaRecordPtr m_record;
    int m_pos = 0;
    bool m_headless = false;
    bool m_started = false;
    int m_currentEpisodeNumber = 1;
    bool m_videoLoading = false;
    bool m_notFound = false;
    bool m_episodesLoading = true;
    bool m_sourcesLoading = false;
    bool m_finished = false;
    std::shared_ptr<EpisodeSource> m_source;
    StreamSlot *m_slot = nullptr;
    /// Brings the screen up to date a moment after a step sent its request.
    QTimer m_catchUp;
    PositionTracker *m_positions = nullptr;
    WatchedEpisodes m_watched;
    std::optional<QList<Provider>> m_providers;
    std::optional<QList<Episode>> m_episodes;
    std::optional<QList<Stream>> m_sources;
    std::optional<QList<Subtitle>> m_subtitles;
    std::optional<Provider> m_currentProvider;
    std::optional<Episode> m_currentEpisode;
    std::optional<Stream> m_currentSource;
    std::optional<Subtitle> m_currentSubtitle;
    QList<Subtitle> m_failedSubtitles;
    QString m_failure;
    QString m_refusal;
    SelectorModel *m_labels;
    SelectorModel *m_genres;
    SelectorModel *m_segments;
    SelectorModel *m_items[5];
    /// The selector whose load failed last; -1 for none.
    int m_failedStep = -1;
    int m_subtitleSize = 1;
    bool m_subtitlesVisible = true;
    /// The next stream shows a subtitle track of its file, having no cues of the services.
    bool m_wantsFileSubtitle = false;
    QPointer<MpvPlayer> m_followed;
    NextEpisodeCountdown *m_countdown;
    // The streams of the latest episode and the file of the latest subtitle choice win.
    LatestAnswer m_episodeAnswer{this};
    LatestAnswer m_subtitleAnswer{this};
};
