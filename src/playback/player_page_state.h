#pragma once
#include "core/media_record.h"
#include "playback/cast_offer.h"
#include "playback/episode_chooser.h"
#include "playback/episode_follower.h"
#include "playback/episode_skips.h"
#include "playback/player_selectors.h"
#include "playback/player_tracks.h"
#include "playback/record_profile.h"
#include "playback/stream_slot.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

/// The player screen's state: from one record it starts the episode chooser, opens each chosen
/// stream in its stream slot and wires the parts the screen shows. The parts: `chooser` (what
/// plays), `tracks` (tracks, their keys, the subtitle look), `selectors` (the rows and sheets),
/// `follower` (saved place, history, what follows an episode's end), `cast` (casting and the web
/// player), `profile` (the record) and `skips` (openings and endings to skip).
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
    /// The chosen stream is being opened.
    Q_PROPERTY(bool videoLoading READ videoLoading NOTIFY stateChanged)
    /// What render items draw: the stream, or before the first one the core made ready for it.
    Q_PROPERTY(MpvPlayer *surface READ surface NOTIFY stateChanged)
    /// The player with controls, once its stream has opened (or failed to).
    Q_PROPERTY(MpvPlayer *player READ player NOTIFY stateChanged)
    /// Why the current stream was not opened at all (an address that may not be played); empty otherwise.
    Q_PROPERTY(QString refusal READ refusal NOTIFY stateChanged)
    /// The line over the cover of the video area.
    Q_PROPERTY(QString videoMessage READ videoMessage NOTIFY stateChanged)
    /// Whether the video area shows the player rather than the cover.
    Q_PROPERTY(bool showsPlayer READ showsPlayer NOTIFY stateChanged)
    Q_PROPERTY(EpisodeChooser *chooser READ chooser CONSTANT)
    Q_PROPERTY(PlayerTracks *tracks READ tracks CONSTANT)
    Q_PROPERTY(PlayerSelectors *selectors READ selectors CONSTANT)
    Q_PROPERTY(EpisodeFollower *follower READ follower CONSTANT)
    Q_PROPERTY(CastOffer *cast READ cast CONSTANT)
    Q_PROPERTY(RecordProfile *profile READ profile CONSTANT)
    Q_PROPERTY(EpisodeSkips *skips READ skips CONSTANT)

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

    [[nodiscard]] bool videoLoading() const { return m_videoLoading; }
    /// The stream being opened or played.
    [[nodiscard]] MpvPlayer *stream() const { return m_slot->stream(); }
    [[nodiscard]] MpvPlayer *surface() const { return m_slot->surface(); }
    [[nodiscard]] MpvPlayer *player() const { return m_slot->player(); }
    [[nodiscard]] QString refusal() const { return m_refusal; }
    [[nodiscard]] QString videoMessage() const;
    [[nodiscard]] bool showsPlayer() const { return player() && !m_videoLoading && !m_follower->finished(); }

    [[nodiscard]] EpisodeChooser *chooser() const { return m_chooser; }
    [[nodiscard]] PlayerTracks *tracks() const { return m_tracks; }
    [[nodiscard]] PlayerSelectors *selectors() const { return m_selectors; }
    [[nodiscard]] EpisodeFollower *follower() const { return m_follower; }
    [[nodiscard]] CastOffer *cast() const { return m_cast; }
    [[nodiscard]] RecordProfile *profile() const { return m_profile; }
    [[nodiscard]] EpisodeSkips *skips() const { return m_skips; }

    /// Start sequence: history lookup, record keys, then the providers of the record's source.
    Q_INVOKABLE void start();
    /// Opens the chosen stream, then hands it the chosen subtitle.
    QCoro::Task<> playVideo();
    /// A page above the player was closed: reports the screen name.
    Q_INVOKABLE void returnNotification() const;

signals:
    void recordChanged();
    void posChanged();
    void headlessChanged();
    void stateChanged();

private:
    void mergeEnimeAnime();
    void rebuild();

    MediaRecordPtr m_record;
    int m_pos = 0;
    bool m_headless = false;
    bool m_started = false;
    bool m_videoLoading = false;
    QString m_refusal;
    StreamSlot *m_slot;
    EpisodeChooser *m_chooser;
    PlayerTracks *m_tracks;
    PlayerSelectors *m_selectors;
    EpisodeFollower *m_follower;
    CastOffer *m_cast;
    RecordProfile *m_profile;
    EpisodeSkips *m_skips;
};
