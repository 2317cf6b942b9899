#pragma once
#include "playback/mpv_player.h"

#include <QCoro/QCoroTask>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>

/// Owns the mpv cores of one player page: the one made at the page's start (so that video
/// output is ready when the first address is known), the one opening and the one playing.
/// Volume, mute and speed carry over from each stream to the next; volume and mute are kept in
/// the preferences across runs.
class StreamSlot : public QObject
{
    Q_OBJECT

public:
    /// How a request for a stream ended.
    enum class Outcome {
        Opened,
        /// It failed to open; the player shows why.
        Failed,
        /// Another stream is still opening: nothing was done.
        Busy,
        /// There was no address.
        NoAddress,
        /// The address is no http or https address: nothing was opened.
        Refused,
        /// The slot went away, or a newer stream took its place.
        Gone,
    };

    explicit StreamSlot(MpvPlayer::Output output, QObject *parent = nullptr);
    ~StreamSlot() override;

    /// The volume and mute kept in the preferences, at the default speed.
    [[nodiscard]] static PlaybackLevels storedLevels();

    /// Where video goes; set before the first core is made.
    void setOutput(MpvPlayer::Output output) { m_output = output; }
    /// Makes the core that the first stream opens in (the one made ahead, or a new one off this
    /// thread); render items can attach to it meanwhile, once it is there.
    void prepare();
    /// Releases the current stream, then opens `file` with the format hint `hint` and waits
    /// until it opened or failed.
    QCoro::Task<Outcome> open(QString file, QString hint);
    /// Releases the current stream, then opens the local file `path`, which its source checked,
    /// with the subtitle files of the same name beside it.
    QCoro::Task<Outcome> openFile(QString path);

    /// True from a request until its stream opened or failed.
    [[nodiscard]] bool opening() const { return m_opening; }
    /// The stream being opened or played.
    [[nodiscard]] MpvPlayer *stream() const { return m_stream; }
    /// The stream once it opened (or failed to).
    [[nodiscard]] MpvPlayer *player() const { return m_opening ? nullptr : m_stream.data(); }
    /// What render items draw: the stream, or before the first one the core made ready for it.
    [[nodiscard]] MpvPlayer *surface() const { return m_stream ? m_stream.data() : m_spare.data(); }
    /// The levels the next stream starts at.
    [[nodiscard]] const PlaybackLevels &levels() const { return m_levels; }

signals:
    /// The stream, the player or the surface changed.
    void changed();
    /// The player reached the end of its stream, or left it again (a seek back).
    void endedChanged(bool ended);

private:
    QCoro::Task<Outcome> openStream(QString file, QString hint, bool local);
    [[nodiscard]] MpvPlayer *makeStream(const QString &file, const QString &hint, bool local);
    void follow(MpvPlayer *player);
    void keepLevels(const PlaybackLevels &levels);
    void adoptCore();

    MpvPlayer::Output m_output;
    PlaybackLevels m_levels;
    bool m_opening = false;
    QPointer<MpvPlayer> m_spare;
    /// The first core while it is being made.
    QFutureWatcher<MpvHandlePtr> m_coreMade;
    QPointer<MpvPlayer> m_stream;
};
