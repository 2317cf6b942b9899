/*
 * Gathers the skippable intervals of the stream the slot holds and drives the skip button, skips
 * by itself, undo and user marks. Each new player makes follow reset the per-episode state,
 * connect to its chapters, duration and position, read stored marks and request the service's
 * times. A ticket from m_latest lets only the newest answer land. recombine merges chapters,
 * service times and marks into the segment model and reruns onPosition. onPosition tracks the
 * interval the position is in, shows the button and may skip.
 */
#include "playback/episode_skips.h"
#include "api/skip_times_client.h"
#include "core/guard.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/log.h"
#include "core/preferences.h"
#include "playback/episode_chooser.h"
#include "playback/mpv_player.h"
#include "playback/skip_chapters.h"
#include "playback/skip_marks.h"
#include "playback/skip_sources.h"
#include "playback/stream_slot.h"

namespace {
/// An ending closer than this to the end of the stream runs into it: skipping it ends the episode.
constexpr double kEndSlack = 1.0;

// Only "openings" and "openingsAndEndings" turn skipping by itself on (see skipsByItself); "ask"
// is used when there are no preferences or no value.
QString autoSkipMode()
{
    const Preferences *prefs = Instances::sp();
    return prefs ? prefs->value(QStringLiteral("autoSkip")).toString(QStringLiteral("ask")) : QStringLiteral("ask");
}

QString clock(double seconds)
{
    // Fractions are dropped and minutes are not wrapped: 125.7 gives "2:05" and 3725 gives
    // "62:05".
    const int whole = int(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QChar(u'0'));
}
}

EpisodeSkips::EpisodeSkips(EpisodeChooser *chooser, StreamSlot *slot, QObject *parent)
    : QObject(parent)
    , m_chooser(chooser)
    , m_slot(slot)
    , m_latest(this)
    , m_segments(new SkipSegmentModel(this))
{
    m_buttonTimer.setSingleShot(true);
    m_undoTimer.setSingleShot(true);
    connect(&m_buttonTimer, &QTimer::timeout, this, [this] {
        m_buttonHidden = true;
        emit changed();
    });
    connect(&m_undoTimer, &QTimer::timeout, this, [this] {
        m_undo.reset();
        emit changed();
    });
    // The slot may emit changed without a new player; follow returns early in that case.
    connect(m_slot, &StreamSlot::changed, this, [this] { follow(m_slot->stream()); });
}

EpisodeSkips::~EpisodeSkips() = default;

QString EpisodeSkips::mediaId() const
{
    return m_record ? HistoryService::idText(m_record->value(QStringLiteral("id"))) : QString();
}

int EpisodeSkips::episodeNumber() const
{
    const std::optional<Episode> &episode = m_chooser->currentEpisode();
    return episode ? episode->number : 0;
}

int EpisodeSkips::malId() const
{
    if (!m_record)
        return 0;
    // AniList's records say "idMal"; an Enime record merged into the record brings "malId".
    QJsonValue id = m_record->value(QStringLiteral("idMal"));
    if (id.isNull() || id.isUndefined())
        id = m_record->value(QStringLiteral("malId"));
    // The id may be stored as a number or as text: "1234" gives 1234, and a missing or non-numeric
    // value gives 0.
    return id.isDouble() ? id.toInt() : id.toString().toInt();
}

void EpisodeSkips::follow(MpvPlayer *player)
{
    if (player == m_player)
        return;
    // Drops every connection from the old player to this object, so its late position or chapter
    // signals cannot touch the new episode's state.
    if (m_player)
        disconnect(m_player, nullptr, this, nullptr);
    m_player = player;
    m_times = SkipTimes();
    m_ready = false;
    m_current.reset();
    m_undo.reset();
    m_declined.clear();
    m_markStart.reset();
    m_markText.clear();
    // An answer still pending for the previous stream is discarded when it arrives.
    m_latest.cancel();
    if (player) {
        connect(player, &MpvPlayer::chaptersChanged, this, &EpisodeSkips::recombine);
        connect(player, &MpvPlayer::durationChanged, this, &EpisodeSkips::recombine);
        connect(player, &MpvPlayer::positionChanged, this, &EpisodeSkips::onPosition);
        m_marks = SkipMarks::of(mediaId(), episodeNumber());
        // The episode number and duration are those known at the moment the new player is taken.
        spawn(loadServiceTimes(m_latest.take(), malId(), episodeNumber(), player->duration()));
    }
    recombine();
}

QCoro::Task<> EpisodeSkips::loadServiceTimes(LatestAnswer::Ticket ticket, int malId, int episode, double length)
{
    SkipTimesClient &client = m_client ? *m_client : SkipTimesClient::instance();
    const SkipTimes times = co_await client.fetch(malId, episode, length);
    // A stale ticket means follow cancelled this request or started a newer one; m_ready then
    // stays as the newer state left it.
    if (!ticket)
        co_return;
    m_times = times;
    m_ready = true;
    recombine();
}

void EpisodeSkips::recombine()
{
    const double duration = m_player ? m_player->duration() : 0;
    const QList<SkipInterval> chapters = m_player ? chapterIntervals(m_player->chapters(), duration, ChapterWords::configured()) : QList<SkipInterval>();
    const QList<SkipInterval> service = SkipSources::fromService(SkipSources::measured(m_times.entries), duration);
    // Without a player the model is emptied, whatever marks or service times are held.
    m_segments->setIntervals(m_player ? SkipSources::combine(chapters, service, m_marks) : QList<SkipInterval>());
    emit changed();
    // Re-evaluated so the current interval and button match the new list.
    onPosition();
}

bool EpisodeSkips::skipsByItself(const SkipInterval &interval) const
{
    // Untrusted intervals and intervals whose skip was undone in this episode are never skipped by
    // themselves; recaps and other kinds never are either.
    if (!interval.trusted || m_declined.contains(interval))
        return false;
    const QString mode = autoSkipMode();
    if (interval.kind == SkipKind::Opening)
        return mode == QLatin1String("openings") || mode == QLatin1String("openingsAndEndings");
    if (interval.kind == SkipKind::Ending || interval.kind == SkipKind::Preview)
        return mode == QLatin1String("openingsAndEndings");
    return false;
}

void EpisodeSkips::onPosition()
{
    const SkipInterval *inside = m_player ? SkipSources::at(m_segments->intervals(), m_player->position()) : nullptr;
    if (!inside) {
        if (m_current) {
            m_current.reset();
            m_buttonTimer.stop();
            emit changed();
        }
        return;
    }
    // Repeated position ticks inside the same interval leave the button timer alone, so a skip by
    // itself happens once per entry.
    if (m_current == *inside)
        return;
    m_current = *inside;
    m_buttonHidden = false;
    m_buttonTimer.start(buttonTime);
    emit changed();
    if (skipsByItself(*inside))
        skipInterval(*inside, true);
}

bool EpisodeSkips::skip()
{
    if (!buttonShown() || !m_player)
        return false;
    skipInterval(*m_current, false);
    return true;
}

void EpisodeSkips::skipInterval(const SkipInterval &interval, bool automatic)
{
    const double duration = m_player->duration();
    // Example: duration 1420 s, an ending to 1419.5 s is within kEndSlack (1419.5 ≥ 1419), so the
    // seek goes to 1420 and the stream reaches its end.
    const bool toTheEnd = interval.kind != SkipKind::Opening && interval.kind != SkipKind::Recap && duration > 0
                          && interval.end >= duration - kEndSlack;
    // The position before the jump is kept so undo can return to it.
    m_undo = std::pair(m_player->position(), interval);
    m_undoText = QStringLiteral("Skipped ") + skipKindName(interval.kind);
    m_undoTimer.start(undoTime);
    m_buttonHidden = true;
    m_buttonTimer.stop();
    qCDebug(lcPlayer) << "skip" << skipKindName(interval.kind) << (automatic ? "by itself" : "asked") << interval.start << interval.end;
    // An ending that runs into the end ends the episode: what follows an end (the count-down) follows.
    seek(toTheEnd ? duration : interval.end);
    emit changed();
}

void EpisodeSkips::undo()
{
    if (!m_undo || !m_player)
        return;
    // After the skip the position left the interval and m_current was cleared; seeking back
    // re-enters it, so the button shows again, but m_declined stops another skip by itself.
    const auto [from, interval] = *m_undo;
    m_declined.append(interval);
    m_undo.reset();
    m_undoTimer.stop();
    seek(from);
    emit changed();
}

void EpisodeSkips::seek(double seconds)
{
    // Every skip and undo passes here, so seekSent follows each of them.
    m_player->seekTo(seconds);
    emit seekSent(seconds);
}

void EpisodeSkips::reveal()
{
    if (!m_current || !m_buttonHidden)
        return;
    m_buttonHidden = false;
    m_buttonTimer.start(buttonTime);
    emit changed();
}

void EpisodeSkips::mark()
{
    if (!m_player)
        return;
    const double at = m_player->position();
    // A first press, or a press at or before the start already marked, starts the marking over at
    // the position.
    if (!m_markStart || at <= *m_markStart) {
        m_markStart = at;
        m_markText = QStringLiteral("Start marked at %1: press I again at its end").arg(clock(at));
        emit changed();
        return;
    }
    const double duration = m_player->duration();
    // Example: in a 1440 s episode a start at 1300 s (past 720) gives an ending; a start at 90 s,
    // or any start with unknown duration, gives an opening.
    const SkipKind kind = duration > 0 && *m_markStart > duration / 2 ? SkipKind::Ending : SkipKind::Opening;
    // Marks are stored as trusted, so they can be skipped by themselves under the matching
    // autoSkip mode.
    const SkipInterval marked{kind, SkipOrigin::UserMark, *m_markStart, at, true};
    SkipMarks::add(mediaId(), episodeNumber(), marked);
    m_marks = SkipMarks::of(mediaId(), episodeNumber());
    m_markStart.reset();
    m_markText = QStringLiteral("Marked the %1 from %2 to %3").arg(skipKindName(kind), clock(marked.start), clock(marked.end));
    QTimer::singleShot(undoTime, this, [this] {
        // A new marking started meanwhile keeps its own prompt.
        if (!m_markStart) {
            m_markText.clear();
            emit changed();
        }
    });
    recombine();
}
