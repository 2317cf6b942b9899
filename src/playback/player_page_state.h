#pragma once
#include "core/media_record.h"
#include "playback/mpv_player.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

/// The playback controller of the player screen: from one record it picks the episode service,
/// loads providers and episodes, chooses provider, episode, stream and subtitle, opens the
/// stream and records each chosen episode in the watch history.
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
    /// Lists are null until known.
    Q_PROPERTY(QVariant providers READ providersValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant episodes READ episodesValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant sources READ sourcesValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant subtitles READ subtitlesValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant currentProvider READ currentProviderValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant currentEpisode READ currentEpisodeValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant currentSource READ currentSourceValue NOTIFY stateChanged)
    Q_PROPERTY(QVariant currentSubtitle READ currentSubtitleValue NOTIFY stateChanged)
    /// The stream being opened or played: render items draw it.
    Q_PROPERTY(MpvPlayer *stream READ stream NOTIFY stateChanged)
    /// What render items draw: the stream, or before the first one the core made ready for it.
    Q_PROPERTY(MpvPlayer *surface READ surface NOTIFY stateChanged)
    /// The player with controls, once its stream has opened (or failed to).
    Q_PROPERTY(MpvPlayer *player READ player NOTIFY stateChanged)
    /// What failed last, for the screen; empty when nothing did.
    Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
    /// The line over the cover of the video area.
    Q_PROPERTY(QString videoMessage READ videoMessage NOTIFY stateChanged)
    /// Whether the video area shows the player rather than the cover.
    Q_PROPERTY(bool showsPlayer READ showsPlayer NOTIFY stateChanged)
    /// The record's title, cover and HTML description, for the view.
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString cover READ cover NOTIFY stateChanged)
    Q_PROPERTY(QString description READ description NOTIFY stateChanged)
    /// The small labels of the profile: {text, tone} with tone "primary", "blue", "pink" or "red".
    Q_PROPERTY(QVariantList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(QStringList genres READ genres NOTIFY genresChanged)
    /// The selector rows shown: {key, title, trailing, busy}.
    Q_PROPERTY(QVariantList segments READ segments NOTIFY segmentsChanged)

public:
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
    [[nodiscard]] const std::optional<QJsonArray> &providers() const { return m_providers; }
    [[nodiscard]] const std::optional<QJsonArray> &episodes() const { return m_episodes; }
    [[nodiscard]] const std::optional<QJsonArray> &sources() const { return m_sources; }
    [[nodiscard]] const std::optional<QJsonArray> &subtitles() const { return m_subtitles; }
    [[nodiscard]] const std::optional<QJsonObject> &currentProvider() const { return m_currentProvider; }
    [[nodiscard]] const std::optional<QJsonObject> &currentEpisode() const { return m_currentEpisode; }
    [[nodiscard]] const std::optional<QJsonObject> &currentSource() const { return m_currentSource; }
    [[nodiscard]] const std::optional<QJsonObject> &currentSubtitle() const { return m_currentSubtitle; }
    [[nodiscard]] MpvPlayer *stream() const { return m_stream; }
    [[nodiscard]] MpvPlayer *surface() const { return m_stream ? m_stream.data() : m_spare.data(); }
    [[nodiscard]] MpvPlayer *player() const { return m_player; }
    [[nodiscard]] QString failure() const { return m_failure; }
    [[nodiscard]] QString videoMessage() const;
    [[nodiscard]] bool showsPlayer() const { return m_player && !m_videoLoading; }

    [[nodiscard]] QVariant providersValue() const { return listValue(m_providers); }
    [[nodiscard]] QVariant episodesValue() const { return listValue(m_episodes); }
    [[nodiscard]] QVariant sourcesValue() const { return listValue(m_sources); }
    [[nodiscard]] QVariant subtitlesValue() const { return listValue(m_subtitles); }
    [[nodiscard]] QVariant currentProviderValue() const { return objectValue(m_currentProvider); }
    [[nodiscard]] QVariant currentEpisodeValue() const { return objectValue(m_currentEpisode); }
    [[nodiscard]] QVariant currentSourceValue() const { return objectValue(m_currentSource); }
    [[nodiscard]] QVariant currentSubtitleValue() const { return objectValue(m_currentSubtitle); }

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString cover() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] QVariantList labels() const;
    [[nodiscard]] QStringList genres() const;
    [[nodiscard]] QVariantList segments() const;
    /// The cells of the selector over the list `key`: {text, extra}.
    [[nodiscard]] Q_INVOKABLE QVariantList selectorItems(const QString &key) const;
    /// A tap on a selector row: true when its selector may open; a busy row shows "LOADING···".
    Q_INVOKABLE bool tapSegment(const QString &key) const;
    /// True when there is a stream to cast; otherwise shows "Empty Source".
    Q_INVOKABLE bool canCast() const;
    /// The current stream's address (the casting dialog's input).
    [[nodiscard]] Q_INVOKABLE QString castAddress() const;

    /// Start sequence: history lookup, record keys, then the episodes of the record's service.
    Q_INVOKABLE void start();
    QCoro::Task<> getEnimeEpisodes();
    QCoro::Task<> getkaguyaEpisodes();
    QCoro::Task<> changeProvider(QJsonObject provider);
    QCoro::Task<> changeEp(QJsonObject episode);
    /// Stores the episode number in the record and the watch history (not waited for).
    void setHistory(int number);
    QCoro::Task<> getSources();
    QCoro::Task<> getKaguyaSource();
    QCoro::Task<> getEnimeSource();
    QCoro::Task<> changeSource(QJsonObject stream);
    QCoro::Task<> changeSubtitle(QJsonObject subtitle);
    QCoro::Task<> playVideo();

    /// The choice made in a selector: the `index`-th item of the list `key` ("providers",
    /// "episodes", "sources" or "subtitles"); not waited for.
    Q_INVOKABLE void choose(const QString &key, int index);
    /// The outside web player's address for the current stream and subtitle.
    [[nodiscard]] Q_INVOKABLE QString webPlayerAddress() const;
    /// Opens the current stream in the outside web player.
    Q_INVOKABLE void playOnWeb() const;
    /// A page above the player was closed: reports the screen name.
    Q_INVOKABLE void returnNotification() const;

signals:
    void recordChanged();
    void posChanged();
    void headlessChanged();
    void stateChanged();
    void labelsChanged();
    void genresChanged();
    void segmentsChanged();

private:
    static QVariant listValue(const std::optional<QJsonArray> &list);
    static QVariant objectValue(const std::optional<QJsonObject> &object);
    void mergeEnimeAnime();
    void fail(const QString &what);
    void rebuild();
    [[nodiscard]] bool isEnime() const { return m_record && m_record->has(QStringLiteral("anime")); }
    [[nodiscard]] QString slug() const;
    [[nodiscard]] bool segmentBusy(const QString &key) const;
    [[nodiscard]] const std::optional<QJsonArray> *listOf(const QString &key) const;
    [[nodiscard]] MpvPlayer::Output videoOutput() const { return m_headless ? MpvPlayer::Output::Null : MpvPlayer::Output::RenderItem; }
    [[nodiscard]] MpvPlayer *makeStream(const QString &file, const QString &hint);

    MediaRecordPtr m_record;
    int m_pos = 0;
    bool m_headless = false;
    bool m_started = false;
    int m_currentEpisodeNumber = 1;
    bool m_videoLoading = false;
    bool m_notFound = false;
    bool m_episodesLoading = true;
    bool m_sourcesLoading = false;
    std::optional<QJsonArray> m_providers;
    std::optional<QJsonArray> m_episodes;
    std::optional<QJsonArray> m_sources;
    std::optional<QJsonArray> m_subtitles;
    std::optional<QJsonObject> m_currentProvider;
    std::optional<QJsonObject> m_currentEpisode;
    std::optional<QJsonObject> m_currentSource;
    std::optional<QJsonObject> m_currentSubtitle;
    // Made at the start, so that its video output is ready by the time the first address is known.
    QPointer<MpvPlayer> m_spare;
    QPointer<MpvPlayer> m_stream;
    QPointer<MpvPlayer> m_player;
    QString m_failure;
    // The profile's lists as last announced: repeaters remake every row on a new value.
    QVariantList m_shownLabels;
    QStringList m_shownGenres;
    QVariantList m_shownSegments;
    // Each choice bumps its serial; an answer for an older serial is dropped.
    quint64 m_episodeSerial = 0;
    quint64 m_streamSerial = 0;
    quint64 m_subtitleSerial = 0;
};
