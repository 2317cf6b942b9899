#pragma once
#include "playback/saved_position.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class MpvPlayer;
class PositionStore;

/// Saves the place of the episode being played: every 5 s while it plays, and on pause, seek,
/// change of episode, closing the page and quitting. Reports once a viewing when the episode
/// passed the share of its length after which a list's progress follows it.
class PositionTracker : public QObject
{
    Q_OBJECT

public:
    explicit PositionTracker(PositionStore *store, QObject *parent = nullptr);
    ~PositionTracker() override;

    /// Where the episode of `key` continues from: its saved place, or 0 when there is none or
    /// it was watched.
    [[nodiscard]] double resumePoint(const PositionKey &key) const;
    /// Follows `player` playing the episode of `key`, which was sent to `startAt` seconds; the
    /// episode followed before is saved first.
    void follow(MpvPlayer *player, const PositionKey &key, double startAt = 0);
    /// Saves the place of the episode followed and lets it go.
    void stop();
    /// Saves the place of the episode followed now.
    void save();

    /// How often a playing episode is saved.
    static constexpr int kSaveIntervalMs = 5000;
    /// A change of position at least this large between two reports is a seek.
    static constexpr double kJumpSeconds = 1.5;

signals:
    /// The viewing passed `fraction` of the episode's length (once a viewing).
    void episodeWatched(double fraction);

private:
    void onPosition();
    void onPaused();

    PositionStore *m_store;
    QPointer<MpvPlayer> m_player;
    PositionKey m_key;
    bool m_following = false;
    double m_position = 0;
    double m_duration = 0;
    // Until the seek to the saved place lands, the place the stream starts at is not saved.
    double m_pendingStart = 0;
    bool m_reported = false;
    double m_threshold = 0.85;
    QTimer m_timer;
};
