#pragma once
#include "core/media_record.h"
#include "playback/next_episode_countdown.h"
#include "playback/saved_position.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class EpisodeChooser;
class PositionTracker;
class StreamSlot;
struct Episode;

/// Follows the episode playing: resumes it at its saved place and keeps that place, writes it to
/// the watch history, and at its end counts down to the next one (or shows "Finished").
class EpisodeFollower : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page state")
    /// The last episode played to its end: the cover shows "Finished".
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    /// The count-down to the next episode after the end of one.
    Q_PROPERTY(NextEpisodeCountdown *countdown READ countdown CONSTANT)

public:
    EpisodeFollower(EpisodeChooser *chooser, StreamSlot *slot, QObject *parent = nullptr);
    ~EpisodeFollower() override;

    /// The record whose episodes are followed; its "position" key is written.
    void setRecord(MediaRecordPtr record) { m_record = std::move(record); }
    [[nodiscard]] bool finished() const { return m_finished; }
    [[nodiscard]] NextEpisodeCountdown *countdown() const { return m_countdown; }
    /// The stream of the current episode opened: it continues from its saved place, which is kept.
    void resume();
    /// Saves the place of the episode followed and lets it go.
    void stop();
    /// Plays the episode after the current one in the provider's list; not waited for.
    Q_INVOKABLE void playNext();
    /// Plays the episode before the current one; not waited for.
    Q_INVOKABLE void playPrevious();

signals:
    void changed();
    /// A viewing of episode `episode` (of `episodes`, 0 when unknown) of title `mediaId` reached
    /// `fraction` of its length: the report the account's progress rule follows (the page wires it).
    void episodeWatched(int mediaId, int episode, int episodes, double fraction);

private:
    void leave();
    void recordEpisode(const Episode &episode);
    void playNeighbour(int step);
    void onStreamEnded(bool ended);
    void reportWatched(double fraction);
    [[nodiscard]] PositionKey positionKey() const;

    EpisodeChooser *m_chooser;
    StreamSlot *m_slot;
    MediaRecordPtr m_record;
    PositionTracker *m_positions;
    NextEpisodeCountdown *m_countdown;
    bool m_finished = false;
};
