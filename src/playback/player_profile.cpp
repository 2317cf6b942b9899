// What the player screen shows of the record and of the controller's lists.
#include "core/history_service.h"
#include "core/media_fields.h"
#include "core/toast.h"
#include "playback/player_page_state.h"
#include "playback/position_store.h"


namespace {
// Title of a selector row: with a list, the count is added in brackets, so "Providers" with three
// entries gives "Providers (3)"; with no list, the name is followed by a single space and no
// count.
template<typename List>
QString countTitle(const QString &name, const std::optional<List> &list)
{
    return list ? name + QStringLiteral(" (") + QString::number(list->size()) + u')' : name + u' ';
}

// Builds a sheet cell with no tone, not busy and selector -1; the caller's flag marks the entry
// that is the current choice.
SelectorRow choiceRow(const QString &text, const QString &detail, bool current)
{
    SelectorRow row{{}, text, detail, false, -1};
    row.current = current;
    return row;
}

// Turns each entry of an optional list into a row through `cell`; an absent list gives no rows,
// just as an empty one does.
template<typename T, typename F>
QList<SelectorRow> cells(const std::optional<QList<T>> &list, F cell)
{
    QList<SelectorRow> out;
    for (const T &item : list.value_or(QList<T>()))
        out.append(cell(item));
    return out;
}
}

QString PlayerPageState::title() const
{
    // Empty text while no record is loaded; the cover and description below follow the same rule.
    return m_record ? getEnimeTitle(m_record->json()) : QString();
}

QString PlayerPageState::cover() const
{
    return m_record ? getEnimeImage(m_record->json()) : QString();
}

QString PlayerPageState::description() const
{
    return m_record ? m_record->value(QStringLiteral("description")).toString() : QString();
}

// Tag rows for the record: the ID tag is added whenever a record exists, and the episode, score
// and popularity tags only when their keys hold a value; with no record the list is empty.
QList<SelectorRow> PlayerPageState::labelRows() const
{
    QList<SelectorRow> out;
    if (!m_record)
        return out;
    const QJsonObject &r = m_record->json();
    auto label = [&out](const char *tone, const QString &text) { out.append(SelectorRow{QLatin1String(tone), text, {}, false, -1}); };
    // A key that is there but null (an AniList title without a known episode count) shows nothing.
    auto has = [&r](const char *key) { return !r.value(QLatin1String(key)).isNull() && !r.value(QLatin1String(key)).isUndefined(); };
    label("primary", QStringLiteral("ID") + HistoryService::idText(r.value(QStringLiteral("id"))));
    if (has("episodes"))
        label("blue", QStringLiteral("Episodes ") + HistoryService::idText(r.value(QStringLiteral("episodes"))));
    if (has("averageScore"))
        label("pink", QStringLiteral("Score ") + scoreText(r.value(QStringLiteral("averageScore"))).value_or(QString()));
    if (has("popularity"))
        label("red", QStringLiteral("Popularity ") + HistoryService::idText(r.value(QStringLiteral("popularity"))));
    return out;
}

// Fills the tag and genre models from the record; with no record both get empty lists, so the tags
// of an earlier title are cleared.
void PlayerPageState::refreshProfile()
{
    m_labels->setRows(labelRows());
    QList<SelectorRow> genres;
    if (m_record) {
        // Each entry of the "genre" array becomes one plain row, in the array's order.
        for (const QJsonValue &genre : m_record->value(QStringLiteral("genre")).toArray())
            genres.append(SelectorRow{{}, genre.toString(), {}, false, -1});
    }
    m_genres->setRows(genres);
}

// Rows of the selector bar, in the order the choices depend on each other: providers always,
// episodes once a provider is current, sources once an episode is current, then subtitles and
// audio from what is loaded and what the file reports.
QList<SelectorRow> PlayerPageState::segmentRows() const
{
    QList<SelectorRow> out;
    auto row = [this, &out](const char *name, const QString &title, const QString &current, int selector) {
        out.append({QLatin1String(name), title, current, segmentBusy(selector), selector, m_failedStep == selector});
    };
    row("providers", countTitle(QStringLiteral("Providers"), m_providers), m_currentProvider ? m_currentProvider->name : QString(), Providers);
    if (m_currentProvider)
        row("episodes", countTitle(QStringLiteral("Episodes"), std::optional(m_episodes.value_or(QList<Episode>()))),
            m_currentEpisode ? m_currentEpisode->name : QString(), Episodes);
    if (m_currentEpisode)
        row("sources", countTitle(QStringLiteral("Sources"), m_sources), m_currentSource ? m_currentSource->shownLabel() : QString(), Sources);
    // The services' tracks and those of the file, in one list.
    const QList<MediaTrack> fileSubtitles = playerTracks(QStringLiteral("sub"));
    if (m_subtitles || !fileSubtitles.isEmpty()) {
        // This list of empty strings is used only for its size: two service subtitles and three
        // file tracks give "Subtitles (5)".
        const QList<QString> all(m_subtitles.value_or(QList<Subtitle>()).size() + fileSubtitles.size());
        row("subtitles", countTitle(QStringLiteral("Subtitles"), std::optional(all)), currentSubtitleText(), Subtitles);
    }
    const QList<MediaTrack> audio = playerTracks(QStringLiteral("audio"));
    // An audio row appears only when there is more than one track to switch between; its detail is
    // empty if no track is marked selected.
    if (audio.size() > 1) {
        const auto current = std::find_if(audio.begin(), audio.end(), [](const MediaTrack &t) { return t.selected; });
        row("audio", countTitle(QStringLiteral("Audio"), std::optional(audio)), current != audio.end() ? current->label() : QString(), Audio);
    }
    return out;
}

void PlayerPageState::refreshSelectors()
{
    // Rebuilds the bar and every sheet whole from the current lists.
    m_segments->setRows(segmentRows());
    m_items[Providers]->setRows(cells(m_providers, [this](const Provider &p) {
        // Provider detail: "dub 12" for a dubbed provider with 12 episodes, " 12" otherwise.
        const QString extra = (p.dubbed() ? QStringLiteral("dub") : QString()) + u' ' + QString::number(p.episodes.size());
        return choiceRow(p.name, extra, p == m_currentProvider);
    }));
    const PositionStore &places = *PositionStore::instance();
    m_items[Episodes]->setRows(cells(m_episodes, [this, &places](const Episode &e) {
        SelectorRow row = choiceRow(e.name, m_source ? m_source->episodeNote(e) : QString(), e == m_currentEpisode);
        // Watched marks come from m_watched together with the positions kept by the PositionStore.
        row.watched = m_watched.watched(e.number, places);
        return row;
    }));
    m_items[Sources]->setRows(cells(m_sources, [this](const Stream &s) { return choiceRow(s.shownLabel(), {}, s == m_currentSource); }));
    const int fileTrack = fileSubtitle();
    QList<SelectorRow> subtitles = cells(m_subtitles, [this, fileTrack](const Subtitle &s) {
        const bool failed = m_failedSubtitles.contains(s);
        // A service subtitle counts as current only while no file track is selected (fileTrack 0),
        // since a selected file track takes its place.
        SelectorRow row = choiceRow(s.language, failed ? QStringLiteral("Failed") : QString(), fileTrack == 0 && s == m_currentSubtitle);
        row.failed = failed;
        return row;
    });
    // File tracks follow the service subtitles, the same order cycleSubtitle counts in, so an
    // index past the service entries means a file track.
    for (const MediaTrack &track : playerTracks(QStringLiteral("sub")))
        subtitles.append(choiceRow(track.label() + QStringLiteral(" (") + track.formatName() + u')', {}, track.id == fileTrack));
    m_items[Subtitles]->setRows(subtitles);
    m_items[Audio]->setRows(cells(std::optional(playerTracks(QStringLiteral("audio"))),
                                  [](const MediaTrack &t) { return choiceRow(t.label(), {}, t.selected); }));
}

QList<MediaTrack> PlayerPageState::playerTracks(const QString &type) const
{
    // Empty when there is no player.
    return player() ? tracksOfType(player()->tracks(), type) : QList<MediaTrack>();
}

int PlayerPageState::fileSubtitle() const
{
    // 0 when there is no player; 0 stands for no file track selected.
    return player() ? selectedTrackId(player()->tracks(), QStringLiteral("sub")) : 0;
}

QString PlayerPageState::currentSubtitleText() const
{
    // A selected file track is named by its label; if its id is not in the list, or none is
    // selected, the current service subtitle's language is used.
    if (const int id = fileSubtitle()) {
        for (const MediaTrack &track : playerTracks(QStringLiteral("sub"))) {
            if (track.id == id)
                return track.label();
        }
    }
    return m_currentSubtitle ? m_currentSubtitle->language : QString();
}

SelectorModel *PlayerPageState::items(int selector) const
{
    // Any selector outside Providers..Audio gives a null model.
    return selector >= Providers && selector <= Audio ? m_items[selector] : nullptr;
}

bool PlayerPageState::segmentBusy(int selector) const
{
    // The providers row is busy while episodes load, and the sources and subtitles rows while
    // sources load; the episodes and audio rows are never busy.
    if (selector == Providers)
        return m_episodesLoading;
    return (selector == Sources || selector == Subtitles) && m_sourcesLoading;
}

bool PlayerPageState::tapSegment(int selector)
{
    // A failed row is checked before a busy one: the tap repeats its step and keeps the sheet
    // closed.
    if (selector == m_failedStep) {
        retry(selector);
        return false;
    }
    if (!segmentBusy(selector))
        return true;
    showPrimaryToast(QStringLiteral("LOADING\u00B7\u00B7\u00B7"));
    return false;
}

bool PlayerPageState::canCast() const
{
    // Casting needs a current source; without one a toast says so and false is returned.
    if (m_currentSource)
        return true;
    showPrimaryToast(QStringLiteral("Empty Source"));
    return false;
}
