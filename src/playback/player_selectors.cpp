/*
 * Builds the rows of the player's selector bar and the cells of each selector sheet from the
 * EpisodeChooser's lists and the PlayerTracks' file tracks, and turns taps and sheet choices into
 * calls on those two objects. refresh rebuilds every model whole; the constructor calls it once,
 * then again, queued, on each PositionStore change, and followTitle calls it after it starts
 * following a title. A sheet choice goes to the chooser first and reaches the tracks only for
 * subtitle and audio when the chooser's choose returns false. Subtitle indexes count the services'
 * subtitles first, then the file's tracks, both in the cells and in choose.
 */
#include "playback/player_selectors.h"
#include "core/guard.h"
#include "core/toast.h"
#include "playback/episode_chooser.h"
#include "playback/player_tracks.h"
#include "playback/position_store.h"

namespace {
using Selector = EpisodeChooser::Selector;

template<typename List>
QString countTitle(const QString &name, const std::optional<List> &list)
{
    // "Sources" with two streams gives "Sources (2)"; with no list the result is the name and a
    // space.
    return list ? name + QStringLiteral(" (") + QString::number(list->size()) + u')' : name + u' ';
}

SelectorRow choiceRow(const QString &text, const QString &detail, bool current)
{
    // A cell with no tone, not busy, selector -1; only the current flag varies.
    SelectorRow row{{}, text, detail, false, -1};
    row.current = current;
    return row;
}

template<typename T, typename F>
QList<SelectorRow> cells(const std::optional<QList<T>> &list, F cell)
{
    // An absent list is read as empty, so it gives no cells.
    QList<SelectorRow> out;
    for (const T &item : list.value_or(QList<T>()))
        out.append(cell(item));
    return out;
}
}

PlayerSelectors::PlayerSelectors(EpisodeChooser *chooser, PlayerTracks *tracks, QObject *parent)
    : QObject(parent)
    , m_chooser(chooser)
    , m_tracks(tracks)
    , m_segments(new SelectorModel(this))
    , m_items{new SelectorModel(this), new SelectorModel(this), new SelectorModel(this), new SelectorModel(this), new SelectorModel(this)}
{
    // A place saved as watched marks its episode in the sheet.
    connect(PositionStore::instance(), &PositionStore::changed, this, &PlayerSelectors::refresh, Qt::QueuedConnection);
    // Fills every model at once, so the screen has rows before any change arrives.
    refresh();
}

void PlayerSelectors::followTitle(const QString &mediaId, int historyEpisode)
{
    // The watched marks are set up before the rebuild, so the episode cells show them at once.
    m_watched.begin(mediaId, historyEpisode);
    refresh();
}

QList<SelectorRow> PlayerSelectors::segmentRows() const
{
    const EpisodeChooser &c = *m_chooser;
    QList<SelectorRow> out;
    auto row = [this, &out](const char *name, const QString &title, const QString &current, int selector) {
        out.append({QLatin1String(name), title, current, segmentBusy(selector), selector, m_chooser->failedStep() == selector});
    };
    // The providers row is always present; the episodes row needs a current provider and the
    // sources row a current episode.
    row("providers", countTitle(QStringLiteral("Providers"), c.providers()), c.currentProvider() ? c.currentProvider()->name : QString(),
        Selector::Providers);
    if (c.currentProvider())
        row("episodes", countTitle(QStringLiteral("Episodes"), std::optional(c.episodes().value_or(QList<Episode>()))),
            c.currentEpisode() ? c.currentEpisode()->name : QString(), Selector::Episodes);
    if (c.currentEpisode())
        row("sources", countTitle(QStringLiteral("Sources"), c.sources()), c.currentSource() ? c.currentSource()->shownLabel() : QString(),
            Selector::Sources);
    // The services' tracks and those of the file, in one list.
    const QList<MediaTrack> fileSubtitles = m_tracks->tracksOf(QStringLiteral("sub"));
    if (c.subtitles() || !fileSubtitles.isEmpty()) {
        // Used only for its size: two service subtitles and one file track give "Subtitles (3)".
        const QList<QString> all(c.subtitles().value_or(QList<Subtitle>()).size() + fileSubtitles.size());
        row("subtitles", countTitle(QStringLiteral("Subtitles"), std::optional(all)), m_tracks->currentSubtitleText(), Selector::Subtitles);
    }
    const QList<MediaTrack> audio = m_tracks->tracksOf(QStringLiteral("audio"));
    // The audio row appears only with two or more tracks; its detail is the selected track's
    // label, or empty when none is selected.
    if (audio.size() > 1) {
        const auto current = std::find_if(audio.begin(), audio.end(), [](const MediaTrack &t) { return t.selected; });
        row("audio", countTitle(QStringLiteral("Audio"), std::optional(audio)), current != audio.end() ? current->label() : QString(),
            Selector::Audio);
    }
    return out;
}

void PlayerSelectors::refresh()
{
    const EpisodeChooser &c = *m_chooser;
    m_segments->setRows(segmentRows());
    m_items[Selector::Providers]->setRows(cells(c.providers(), [&c](const Provider &p) {
        // Provider detail: "dub 12" for a dubbed provider with 12 episodes, " 12" otherwise.
        const QString extra = (p.dubbed() ? QStringLiteral("dub") : QString()) + u' ' + QString::number(p.episodes.size());
        return choiceRow(p.name, extra, p == c.currentProvider());
    }));
    const PositionStore &places = *PositionStore::instance();
    m_items[Selector::Episodes]->setRows(cells(c.episodes(), [this, &c, &places](const Episode &e) {
        // The episode detail is the source's note when a source exists; the watched mark comes
        // from m_watched and the saved positions.
        SelectorRow row = choiceRow(e.name, c.source() ? c.source()->episodeNote(e) : QString(), e == c.currentEpisode());
        row.watched = m_watched.watched(e.number, places);
        return row;
    }));
    m_items[Selector::Sources]->setRows(cells(c.sources(), [&c](const Stream &s) { return choiceRow(s.shownLabel(), {}, s == c.currentSource()); }));
    const int fileTrack = m_tracks->fileSubtitle();
    // A subtitle in the chooser's failed list reads "Failed" and is flagged; it is current only
    // while no file track is selected.
    QList<SelectorRow> subtitles = cells(c.subtitles(), [&c, fileTrack](const Subtitle &s) {
        const bool failed = c.failedSubtitles().contains(s);
        SelectorRow row = choiceRow(s.language, failed ? QStringLiteral("Failed") : QString(), fileTrack == 0 && s == c.currentSubtitle());
        row.failed = failed;
        return row;
    });
    // File tracks come after the services' subtitles, matching chooseSubtitleAt, which subtracts
    // the service count from the index.
    for (const MediaTrack &track : m_tracks->tracksOf(QStringLiteral("sub")))
        subtitles.append(choiceRow(track.label() + QStringLiteral(" (") + track.formatName() + u')', {}, track.id == fileTrack));
    m_items[Selector::Subtitles]->setRows(subtitles);
    m_items[Selector::Audio]->setRows(cells(std::optional(m_tracks->tracksOf(QStringLiteral("audio"))),
                                            [](const MediaTrack &t) { return choiceRow(t.label(), {}, t.selected); }));
}

SelectorModel *PlayerSelectors::items(int selector) const
{
    // A selector outside Providers..Audio gives a null model.
    return selector >= Selector::Providers && selector <= Selector::Audio ? m_items[selector] : nullptr;
}

bool PlayerSelectors::segmentBusy(int selector) const
{
    // The providers row is busy while episodes load, and the sources and subtitles rows while
    // sources load; the episodes and audio rows are never busy.
    if (selector == Selector::Providers)
        return m_chooser->episodesLoading();
    return (selector == Selector::Sources || selector == Selector::Subtitles) && m_chooser->sourcesLoading();
}

bool PlayerSelectors::tapSegment(int selector)
{
    // A failed row is checked before a busy one: tapping it repeats the step and keeps the sheet
    // closed.
    if (selector == m_chooser->failedStep()) {
        retry(selector);
        return false;
    }
    if (!segmentBusy(selector))
        return true;
    showPrimaryToast(QStringLiteral("LOADING\u00B7\u00B7\u00B7"));
    return false;
}

void PlayerSelectors::retry(int selector)
{
    // When the chooser's retry returns true for the subtitles row and a subtitle is current, that
    // subtitle is loaded into the player again; the task is spawned, not awaited.
    if (m_chooser->retry(selector) && selector == Selector::Subtitles && m_chooser->currentSubtitle())
        spawn(m_tracks->changeSubtitle(*m_chooser->currentSubtitle()));
}

void PlayerSelectors::choose(int selector, int index)
{
    // The chooser gets the choice first; when it returns true, nothing else happens.
    if (m_chooser->choose(selector, index))
        return;
    // Otherwise the index goes to the tracks; for subtitles it counts the services' subtitles
    // first, then the file's tracks, as the cells do.
    if (selector == Selector::Subtitles)
        m_tracks->chooseSubtitleAt(index);
    else if (selector == Selector::Audio)
        m_tracks->chooseAudioAt(index);
}
