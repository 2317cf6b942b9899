#pragma once
#include "playback/cue_track.h"
#include "playback/media_track.h"
#include "playback/mpv_handle.h"
#include "playback/skip_chapters.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <coroutine>

/// Volume (0 to 100), mute and speed a core starts with.
struct PlaybackLevels {
    double volume = 100;
    bool muted = false;
    double speed = 1;
    bool operator==(const PlaybackLevels &) const = default;
};

/// One network stream played by libmpv. Video reaches the screen through a render item
/// (MpvGlItem or MpvSoftwareItem) bound to it. Subtitles are either cues drawn by the application
/// (the services' WebVTT) or a subtitle track of the file, drawn by mpv so that ASS styling holds.
class MpvPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player controller")
    /// Playback position in seconds.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    /// Length of the stream in seconds; 0 until known.
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    /// Position up to which the stream is buffered, in seconds.
    Q_PROPERTY(double buffered READ buffered NOTIFY bufferedChanged)
    Q_PROPERTY(bool paused READ paused WRITE setPaused NOTIFY pausedChanged)
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    Q_PROPERTY(bool muted READ muted WRITE setMuted NOTIFY mutedChanged)
    /// Volume from 0 to 100.
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    /// Why the stream failed; empty while it has not.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorTextChanged)
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY hasVideoChanged)
    /// True once the stream opened (or failed to).
    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    /// The text of the cues due at the position (shifted by the subtitle delay); empty while
    /// subtitles are hidden or a track of the file is shown instead.
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    /// Subtitles shown, whoever draws them.
    Q_PROPERTY(bool subtitlesVisible READ subtitlesVisible WRITE setSubtitlesVisible NOTIFY subtitlesVisibleChanged)
    /// Seconds by which subtitles come later (negative: earlier), for both kinds.
    Q_PROPERTY(double subtitleDelay READ subtitleDelay NOTIFY subtitleDelayChanged)
    /// Video frames drawn on screen so far.
    Q_PROPERTY(int renderedFrames READ renderedFrames NOTIFY renderedFramesChanged)
    /// True from the first frame drawn on, or once the stream opened with no picture to wait for
    /// (failed, or without a video track); what overlays wait for before they are made.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    /// The address played; empty until one is given.
    Q_PROPERTY(QString url READ url NOTIFY urlChanged)
    /// True while the stream stands at its end (the last frame stays shown).
    Q_PROPERTY(bool ended READ ended NOTIFY endedChanged)

public:
    /// Where video goes: to a render item (the application) or nowhere (checks without a screen).
    enum class Output { RenderItem, Null };

    /// Opens `url` with the demuxer format hint `hint` ("hls", "dash" or empty) once video
    /// output is ready (at once for Output::Null, when a render item attaches otherwise).
    MpvPlayer(const QString &url, const QString &hint, Output output, QObject *parent = nullptr);
    /// A core made ready before its address is known: render items can attach to it while the
    /// address is looked up, and `load` opens it without waiting for them.
    explicit MpvPlayer(Output output, QObject *parent = nullptr);
    /// A core made ready as above, starting at `levels`.
    MpvPlayer(Output output, const PlaybackLevels &levels, QObject *parent = nullptr);
    /// A player on `core`, a core made by `makeCore` (null when that failed).
    MpvPlayer(Output output, const PlaybackLevels &levels, MpvHandlePtr core, QObject *parent = nullptr);
    ~MpvPlayer() override;

    /// A core set up and initialised for `output`, starting at `levels`; null when libmpv refuses.
    /// Safe on any thread: a page makes its first core off the window's thread.
    [[nodiscard]] static MpvHandlePtr makeCore(Output output, const PlaybackLevels &levels, bool hardwareDecoding);
    /// Whether cores decode on the graphics hardware where they safely can (a setting).
    [[nodiscard]] static bool hardwareDecoding();

    [[nodiscard]] double position() const { return m_position; }
    [[nodiscard]] double duration() const { return m_duration; }
    [[nodiscard]] double buffered() const { return m_buffered; }
    [[nodiscard]] bool paused() const { return m_paused; }
    [[nodiscard]] double speed() const { return m_speed; }
    [[nodiscard]] bool muted() const { return m_muted; }
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] bool hasError() const { return !m_errorText.isEmpty(); }
    [[nodiscard]] bool hasVideo() const { return m_hasVideo; }
    [[nodiscard]] bool opened() const { return m_opened; }
    [[nodiscard]] QString subtitleText() const { return m_subtitleText; }
    [[nodiscard]] int renderedFrames() const { return m_renderedFrames; }
    [[nodiscard]] bool showing() const { return m_showing; }
    [[nodiscard]] QString url() const { return m_url; }
    [[nodiscard]] bool ended() const { return m_ended; }
    [[nodiscard]] QString formatHint() const { return m_hint; }
    [[nodiscard]] PlaybackLevels levels() const { return {m_volume, m_muted, m_speed}; }
    /// Every track of the file, as mpv last reported them.
    [[nodiscard]] const QList<MediaTrack> &tracks() const { return m_tracks; }
    [[nodiscard]] bool subtitlesVisible() const { return m_subtitlesVisible; }
    /// The chapters of the file, as mpv last reported them.
    [[nodiscard]] const QList<ChapterMark> &chapters() const { return m_chapters; }
    [[nodiscard]] double subtitleDelay() const { return m_subtitleDelay; }

    void setPaused(bool paused);
    void setSpeed(double speed);
    void setMuted(bool muted);
    void setVolume(double volume);
    Q_INVOKABLE void togglePause() { setPaused(!m_paused); }
    /// Changes the volume by `delta`, within 0 to 100.
    Q_INVOKABLE void changeVolume(double delta);
    /// Seeks to `seconds` from the start.
    Q_INVOKABLE void seekTo(double seconds);
    /// Seeks by `seconds` from the position.
    Q_INVOKABLE void seekBy(double seconds);
    /// Shows the next frame (or with `back` the previous one) and stays paused.
    Q_INVOKABLE void frameStep(bool back);
    /// Writes the current video frame, without subtitles, as a PNG file at `path`.
    void saveFrame(const QString &path);

    /// Gives the address of a player made without one; once only, later calls are ignored.
    void load(const QString &url, const QString &hint);
    /// Opens a local file, with the subtitle files of the same name beside it; like `load`, once.
    void loadFile(const QString &path);
    /// True until an address is given.
    [[nodiscard]] bool unused() const { return m_url.isEmpty(); }

    /// Completes once the stream opened or failed; answers whether it opened.
    QCoro::Task<bool> waitOpened();
    /// Awaits the end of the opening; resumes its waiter even when the player is destroyed first.
    struct OpenedAwaiter {
        MpvPlayer *player;
        bool result = false;
        std::coroutine_handle<> waiter;
        [[nodiscard]] bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        [[nodiscard]] bool await_resume() const noexcept { return result; }
    };
    /// Replaces the subtitle cues.
    void setSubtitles(QList<WebVttCue> cues);
    /// Plays the audio track `id` of the file.
    void selectAudioTrack(int id);
    /// Shows the subtitle track `id` of the file, drawn by mpv; 0 shows none (the cues instead).
    void selectSubtitleTrack(int id);
    void setSubtitlesVisible(bool visible);
    /// Shifts the subtitle delay by `seconds`.
    void changeSubtitleDelay(double seconds);
    /// The size of subtitles drawn by mpv, as a factor of their own.
    void setSubtitleScale(double scale);
    /// Stops playback and lets the core go; completes once the core has ended (unless a render
    /// item still holds it, which ends it when it lets go).
    QCoro::Task<> release();

    /// The core, for render items.
    [[nodiscard]] MpvHandlePtr handle() const { return m_handle; }
    /// A render item made its render context: video output can start.
    Q_INVOKABLE void renderItemAttached();
    /// A render item drew a video frame.
    Q_INVOKABLE void noteFrameRendered();

signals:
    /// A render item let go of the core's render context: another one may make its own.
    void renderItemDetached();
    void positionChanged();
    void durationChanged();
    void bufferedChanged();
    void pausedChanged();
    void speedChanged();
    void mutedChanged();
    void volumeChanged();
    void errorTextChanged();
    void hasVideoChanged();
    void openedChanged();
    void subtitleTextChanged();
    void subtitlesVisibleChanged();
    void subtitleDelayChanged();
    /// The tracks of the file or the selection among them changed.
    void tracksChanged();
    void renderedFramesChanged();
    void showingChanged();
    void urlChanged();
    void endedChanged();
    void chaptersChanged();

private slots:
    void drainEvents();

private:
    void followCore();
    void startLoading();
    void handleProperty(const struct mpv_event_property &property);
    void handleEndFile(const struct mpv_event_end_file &end);
    void setOpened(const QString &errorText);
    void refreshSubtitleText();
    void retakeVideo();
    void refreshShowing();
    void command(const QList<QByteArray> &args);
    void setProperty(const char *name, int format, void *data);

    MpvHandlePtr m_handle;
    QString m_url;
    QString m_hint;
    bool m_localFile = false;
    bool m_outputReady = false;
    bool m_loadRequested = false;
    double m_position = 0;
    double m_duration = 0;
    double m_buffered = 0;
    bool m_paused = false;
    double m_speed = 1;
    bool m_muted = false;
    double m_volume = 100;
    QString m_errorText;
    QString m_lastLogError;
    bool m_hasVideo = false;
    bool m_opened = false;
    bool m_videoToRetake = false;
    QString m_subtitleText;
    bool m_subtitlesVisible = true;
    double m_subtitleDelay = 0;
    QList<MediaTrack> m_tracks;
    QList<ChapterMark> m_chapters;
    int m_renderedFrames = 0;
    bool m_showing = false;
    bool m_ended = false;
    CueTrack m_cues;
    QList<OpenedAwaiter *> m_openWaiters;
};
