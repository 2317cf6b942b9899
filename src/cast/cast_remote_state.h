#pragma once
#include "cast/cast_sender.h"
#include "cast/stall_watch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <chrono>

/// The remote control of the present cast: the device's transport state and position, polled
/// while the cast lasts, and the actions play/pause, stop, seek and casting another stream.
/// A fault or an unreachable device ends the cast with a toast quoting the device's error.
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

public:
    /// How often the device is asked where it stands.
    static constexpr std::chrono::milliseconds defaultPollInterval{1000};
    /// How long one poll may take before the device counts as unreachable.
    static constexpr std::chrono::milliseconds pollTimeout{5000};

    explicit CastRemoteState(QObject *parent = nullptr);

    /// A cast to `device` has started with `sent`; `candidates` are the episode's streams.
    void begin(DlnaDevicePtr device, QList<CastCandidate> candidates, const CastResult &sent, QString title);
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

    [[nodiscard]] bool active() const { return !m_device.isNull(); }
    [[nodiscard]] QString deviceName() const { return m_device ? m_device->friendlyName() : QString(); }
    [[nodiscard]] QString transportState() const { return m_status.state; }
    [[nodiscard]] bool playing() const { return m_status.state == QLatin1String("PLAYING"); }
    [[nodiscard]] double position() const { return std::max<qint64>(0, m_status.position) / 1000.0; }
    [[nodiscard]] double duration() const { return std::max<qint64>(0, m_status.duration) / 1000.0; }
    [[nodiscard]] bool stalled() const { return m_stall.stalled(); }
    [[nodiscard]] QString notice() const;
    [[nodiscard]] bool canCastAnother() const { return !untried().isEmpty(); }
    [[nodiscard]] QString sentType() const { return m_sent.mime; }
    [[nodiscard]] std::chrono::milliseconds pollInterval() const { return m_pollInterval; }
    [[nodiscard]] std::chrono::milliseconds stallLimit() const { return m_stall.limit(); }
    /// Shorter poll and stall times (tests).
    void setTimes(std::chrono::milliseconds poll, std::chrono::milliseconds stall);

signals:
    void activeChanged();
    void statusChanged();

private:
    QCoro::Task<> poll(quint64 session);
    QCoro::Task<> send(QString action, quint64 session);
    QCoro::Task<> sendAnother(QList<CastCandidate> untried, quint64 session);
    void applyStatus(const TransportStatus &status);
    void end(const QString &error);
    [[nodiscard]] QList<CastCandidate> untried() const;
    [[nodiscard]] std::chrono::milliseconds now() const { return std::chrono::milliseconds(m_clock.elapsed()); }

    DlnaDevicePtr m_device;
    QList<CastCandidate> m_candidates;
    QList<QString> m_tried;
    StreamChoice m_sent;
    QString m_title;
    TransportStatus m_status;
    StallWatch m_stall;
    QElapsedTimer m_clock;
    QTimer m_pollTimer;
    std::chrono::milliseconds m_pollInterval = defaultPollInterval;
    bool m_polling = false;
    quint64 m_session = 0;
};
