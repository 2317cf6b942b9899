#pragma once
#include "api/skip_times.h"
#include "core/latest_answer.h"
#include "core/media_record.h"
#include "playback/skip_interval.h"
#include "playback/skip_segment_model.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class EpisodeChooser;
class MpvPlayer;
class SkipTimesClient;
class StreamSlot;

/// The openings, endings and recaps of the episode playing: learnt from the file's chapters,
/// the skip-times service and the user's marks; offered by a button while the position is in
/// one, skipped by itself where the preference "autoSkip" says so, and undone on request.
class EpisodeSkips : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page state")
    /// The intervals, for the seek bar.
    Q_PROPERTY(SkipSegmentModel *segments READ segments CONSTANT)
    /// The words of the button for the interval the position is in ("Skip opening"); empty outside.
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    /// The button shows: the position entered an interval less than 8 s ago, or the user asked.
    Q_PROPERTY(bool buttonShown READ buttonShown NOTIFY changed)
    /// What the last skip did ("Skipped opening") while it can be undone (5 s); empty otherwise.
    Q_PROPERTY(QString undoText READ undoText NOTIFY changed)
    /// What marking has done so far; empty when not marking.
    Q_PROPERTY(QString markText READ markText NOTIFY changed)
    /// The service's answer (or its absence) is in for the episode playing.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)

public:
    /// How long the button shows after the position entered an interval.
    static inline std::chrono::milliseconds buttonTime{8000};
    /// How long a skip can be undone.
    static inline std::chrono::milliseconds undoTime{5000};

    EpisodeSkips(EpisodeChooser *chooser, StreamSlot *slot, QObject *parent = nullptr);
    ~EpisodeSkips() override;

    /// The record whose MAL id ("idMal") the service is asked by.
    void setRecord(MediaRecordPtr record) { m_record = std::move(record); }
    /// The client asked for the service's times (tests give one on their own store).
    void setClient(SkipTimesClient *client) { m_client = client; }

    [[nodiscard]] SkipSegmentModel *segments() const { return m_segments; }
    [[nodiscard]] QString buttonText() const { return m_current ? m_current->label() : QString(); }
    [[nodiscard]] bool buttonShown() const { return m_current && !m_buttonHidden; }
    [[nodiscard]] QString undoText() const { return m_undo ? m_undoText : QString(); }
    [[nodiscard]] QString markText() const { return m_markText; }
    [[nodiscard]] bool ready() const { return m_ready; }
    /// The service's answer for the episode playing.
    [[nodiscard]] const SkipTimes &serviceTimes() const { return m_times; }

    /// Skips the interval the position is in while the button shows (Enter); false otherwise.
    Q_INVOKABLE bool skip();
    /// Goes back to where the last skip left, while it can be undone; that interval is then
    /// never skipped by itself again in this episode.
    Q_INVOKABLE void undo();
    /// Shows the button again (the seek bar's mark is hovered), if the position is in an interval.
    Q_INVOKABLE void reveal();
    /// The first press marks the start of an opening or ending at the position, the second its end.
    Q_INVOKABLE void mark();

signals:
    void changed();
    /// A skip or its undo sent the stream to `seconds` (a cast's remote follows it).
    void seekSent(double seconds);

private:
    void follow(MpvPlayer *player);
    QCoro::Task<> loadServiceTimes(LatestAnswer::Ticket ticket, int malId, int episode, double length);
    void recombine();
    void onPosition();
    void skipInterval(const SkipInterval &interval, bool automatic);
    void seek(double seconds);
    [[nodiscard]] bool skipsByItself(const SkipInterval &interval) const;
    [[nodiscard]] QString mediaId() const;
    [[nodiscard]] int episodeNumber() const;
    [[nodiscard]] int malId() const;

    EpisodeChooser *m_chooser;
    StreamSlot *m_slot;
    MediaRecordPtr m_record;
    SkipTimesClient *m_client = nullptr;
    QPointer<MpvPlayer> m_player;
    LatestAnswer m_latest;
    SkipSegmentModel *m_segments;
    SkipTimes m_times;
    QList<SkipInterval> m_marks;
    bool m_ready = false;
    std::optional<SkipInterval> m_current;
    bool m_buttonHidden = false;
    QTimer m_buttonTimer;
    /// Where the last skip started and what it skipped, while it can be undone.
    std::optional<std::pair<double, SkipInterval>> m_undo;
    QString m_undoText;
    QTimer m_undoTimer;
    /// Intervals whose skip was undone: the user wants to see them.
    QList<SkipInterval> m_declined;
    std::optional<double> m_markStart;
    QString m_markText;
};
