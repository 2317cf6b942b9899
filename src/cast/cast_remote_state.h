#pragma once
#include "cast/cast_relay.h"
#include "cast/cast_sender.h"
#include "cast/stall_watch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

/// The remote control of the present cast: the device's transport state and position, polled
/// while the cast lasts, and the actions play/pause, stop, seek and casting another stream.
/// A cast it starts itself follows a plan by the device's Sink list, through a relay of its own
/// where needed, and moves on to the next sending by itself when the device does not play the
/// last one within the start time. A fault or an unreachable device ends the cast with a toast
/// quoting the device's error.
class CastRemoteState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// A cast is under way (the bar shows, the local player is muted).
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY activeChanged)
    /// The device's transport state as it last told it ("PLAYING", "PAUSED_PLAYBACK", ...).
    Q_PROPERTY(QString transportState READ transportState NOTIFY statusChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY statusChanged)
    /// Position and duration in seconds; duration 0 when the device does not tell.
    Q_PROPERTY(double position READ position NOTIFY statusChanged)
    Q_PROPERTY(double duration READ duration NOTIFY statusChanged)
    /// The device says PLAYING but its position has stood still for the stall time.
    Q_PROPERTY(bool stalled READ stalled NOTIFY statusChanged)
    /// The bar's notice: empty, or what the user should know about the device.
    Q_PROPERTY(QString notice READ notice NOTIFY statusChanged)
    /// A stream of the episode not yet sent to the device is left to try.
    Q_PROPERTY(bool canCastAnother READ canCastAnother NOTIFY statusChanged)
    /// The MIME type of the stream sent last.
    Q_PROPERTY(QString sentType READ sentType NOTIFY activeChanged)
    /// The device reached its stream's end (the player casts the next episode).
    Q_PROPERTY(bool ended READ ended NOTIFY statusChanged)

public:
    /// How often the device is asked where it stands.
    static constexpr std::chrono::milliseconds defaultPollInterval{1000};
    /// How long one poll may take before the device counts as unreachable.
    static constexpr std::chrono::milliseconds pollTimeout{5000};
    /// How long a sending may take to play with its position moving before the next is tried.
    static constexpr std::chrono::milliseconds defaultStartLimit{10000};

    explicit CastRemoteState(QObject *parent = nullptr);

    ~CastRemoteState() override;

    /// A cast to `device` has started with `sent`; `candidates` are the episode's streams.
    void begin(DlnaDevicePtr device, QList<CastCandidate> candidates, const CastResult &sent, QString title);
    /// Casts `candidates` to `device` by the plan its Sink list gives, from `start`, and begins;
    /// throws as castStream does.
    [[nodiscard]] QCoro::Task<CastResult> cast(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title,
                                               CastStart start);
    /// Pause when playing, else Play.
    Q_INVOKABLE void togglePlay();
    /// Stops the device and ends the cast.
    Q_INVOKABLE void stop();
    /// Seeks the device to `seconds` into the track.
    Q_INVOKABLE void seek(double seconds);
    /// Sends the device the next stream of the episode not tried yet.
    Q_INVOKABLE void castAnother();
    /// Ends the cast without a word to the device (the player page closes, another cast starts).
    Q_INVOKABLE void release();
    /// Casts the next episode (`url` of `type` first, then `candidates` as {url, type}) to the
    /// device of the present cast, from its start: what follows the device's end of an episode.
    Q_INVOKABLE void castNext(const QString &url, const QString &type, const QVariantList &candidates,
                              const QString &title);

    [[nodiscard]] bool active() const { return !m_device.isNull(); }
    [[nodiscard]] QString deviceName() const { return m_device ? m_device->friendlyName() : QString(); }
    [[nodiscard]] QString transportState() const { return m_status.state; }
    [[nodiscard]] bool playing() const { return m_status.state == QLatin1String("PLAYING"); }
    [[nodiscard]] double position() const { return (std::max<qint64>(0, m_status.position) + m_offsetMs) / 1000.0; }
    [[nodiscard]] double duration() const
    {
        return m_status.duration > 0 ? (m_status.duration + m_offsetMs) / 1000.0 : 0.0;
    }
    [[nodiscard]] bool stalled() const { return m_stall.stalled(); }
    [[nodiscard]] QString notice() const;
    [[nodiscard]] bool canCastAnother() const { return !untried().isEmpty(); }
    [[nodiscard]] QString sentType() const { return m_sent.mime; }
    [[nodiscard]] bool ended() const { return m_ended; }
    /// How the last stream went (as it is, through the relay as a file or a remux).
    [[nodiscard]] CastSending sending() const { return m_sending; }
    /// The relay of the present cast; none when nothing went through it.
    [[nodiscard]] CastRelay *relay() const { return m_relay.get(); }
    [[nodiscard]] std::chrono::milliseconds pollInterval() const { return m_pollInterval; }
    [[nodiscard]] std::chrono::milliseconds stallLimit() const { return m_stall.limit(); }
    /// Shorter poll and stall times (tests).
    void setTimes(std::chrono::milliseconds poll, std::chrono::milliseconds stall);
    /// A shorter start time (tests).
    void setStartLimit(std::chrono::milliseconds limit) { m_startLimit = limit; }
    [[nodiscard]] std::chrono::milliseconds startLimit() const { return m_startLimit; }

signals:
    void activeChanged();
    void statusChanged();
    /// The cast ended after the device had played: the local player takes over at `seconds`.
    void handedBack(double seconds);
    /// The device played its stream to the end.
    void streamEnded();

private:
    QCoro::Task<> poll(quint64 session);
    QCoro::Task<> send(QString action, quint64 session);
    QCoro::Task<> sendNext(quint64 session);
    QCoro::Task<> castNextTask(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title);
    void drop(bool handBack);
    QCoro::Task<CastResult> sendPlanned(DlnaDevicePtr device, CastSending sending);
    void started(DlnaDevicePtr device, const CastResult &sent);
    void applyStatus(const TransportStatus &status);
    void watchStart(const TransportStatus &status);
    void end(const QString &error);
    [[nodiscard]] QList<CastSending> untried() const;
    [[nodiscard]] std::chrono::milliseconds now() const { return std::chrono::milliseconds(m_clock.elapsed()); }

    DlnaDevicePtr m_device;
    QList<CastSending> m_plan;
    QList<CastSending> m_tried;
    StreamChoice m_sent;
    CastSending m_sending;
    std::unique_ptr<CastRelay> m_relay;
    CastStart m_start;
    /// Added to the device's position: a remux starts its track at the cast's start.
    qint64 m_offsetMs = 0;
    /// A position to seek to once the device plays (a stream sent as it is starts at 0).
    qint64 m_pendingSeekMs = 0;
    std::chrono::milliseconds m_sentAt{0};
    qint64 m_firstPlayingPosition = -1;
    bool m_proven = false;
    bool m_gaveUp = false;
    bool m_ended = false;
    std::chrono::milliseconds m_startLimit = defaultStartLimit;
    QString m_title;
    TransportStatus m_status;
    StallWatch m_stall;
    QElapsedTimer m_clock;
    QTimer m_pollTimer;
    std::chrono::milliseconds m_pollInterval = defaultPollInterval;
    bool m_polling = false;
    quint64 m_session = 0;
};
