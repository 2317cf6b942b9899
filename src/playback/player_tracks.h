#pragma once
#include "api/episode_source.h"
#include "playback/media_track.h"
#include "playback/player_keys.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class EpisodeChooser;
class MpvPlayer;
class StreamSlot;

/// The audio and subtitle tracks as the user steers them: the services' subtitle handed to the
/// player, a subtitle track of the file in its place, the keys of the tracks and the subtitle look.
class PlayerTracks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page state")
    /// The subtitle size step, 0 to 2 (see subtitleSizes); kept in the preferences.
    Q_PROPERTY(int subtitleSize READ subtitleSize WRITE setSubtitleSize NOTIFY subtitleLookChanged)
    /// The factor of the subtitle size step, for the application's overlay and for mpv.
    Q_PROPERTY(double subtitleScale READ subtitleScale NOTIFY subtitleLookChanged)
    /// The names of the subtitle size steps.
    Q_PROPERTY(QStringList subtitleSizes READ subtitleSizes CONSTANT)

public:
    PlayerTracks(StreamSlot *slot, EpisodeChooser *chooser, QObject *parent = nullptr);

    [[nodiscard]] int subtitleSize() const { return m_subtitleSize; }
    void setSubtitleSize(int size);
    [[nodiscard]] double subtitleScale() const;
    [[nodiscard]] static QStringList subtitleSizes();

    /// The tracks of `type` ("sub", "audio") of the file played; none before it opened.
    [[nodiscard]] QList<MediaTrack> tracksOf(const QString &type) const;
    /// The subtitle track of the file that mpv draws; 0 when none is (the services' cues are used).
    [[nodiscard]] int fileSubtitle() const;
    /// The current subtitle's name: the file's track drawn, else the services' choice.
    [[nodiscard]] QString currentSubtitleText() const;

    /// Hands the file of the services' `subtitle` to the player, in place of any track of the file.
    QCoro::Task<> changeSubtitle(Subtitle subtitle);
    /// The `index`-th subtitle of the services' list followed by the file's tracks; not waited for.
    void chooseSubtitleAt(int index);
    /// The `index`-th audio track of the file.
    void chooseAudioAt(int index);
    /// Shows the subtitle track `id` of the file, drawn by mpv, in place of the services' cues.
    void chooseFileSubtitle(int id);
    /// The stream about to open shows its file's own subtitle track, having none of the services.
    void wantFileSubtitle(bool wanted);
    /// A key of the tracks (Qt::Key with its modifiers); answers whether it was one.
    Q_INVOKABLE bool handleKey(int key, int modifiers);

signals:
    void subtitleLookChanged();
    /// The file's tracks, or the choice among them, changed.
    void tracksChanged();

private:
    void followStream();
    void applySubtitleLook(MpvPlayer *player) const;
    void pickFileSubtitle();
    void cycleSubtitle();
    void cycleAudio();
    bool runAction(PlayerAction action);
    [[nodiscard]] MpvPlayer *player() const;

    StreamSlot *m_slot;
    EpisodeChooser *m_chooser;
    int m_subtitleSize = 1;
    bool m_subtitlesVisible = true;
    bool m_wantsFileSubtitle = false;
    QPointer<MpvPlayer> m_followed;
};
