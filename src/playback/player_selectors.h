#pragma once
#include "playback/selector_model.h"
#include "playback/watched_episodes.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class EpisodeChooser;
class PlayerTracks;

/// The selector rows of the player screen and the cells of their sheets: the chooser's lists and
/// the file's tracks, what a tap on a row does and the choice made in a sheet.
class PlayerSelectors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page state")
    /// The selector rows shown: name, text (title), detail (current choice), busy, failed, selector
    /// (EpisodeChooser::Selector).
    Q_PROPERTY(SelectorModel *segments READ segments CONSTANT)

public:
    PlayerSelectors(EpisodeChooser *chooser, PlayerTracks *tracks, QObject *parent = nullptr);

    [[nodiscard]] SelectorModel *segments() const { return m_segments; }
    /// The cells of the selector sheet over `selector`: text, and for providers the detail.
    [[nodiscard]] Q_INVOKABLE SelectorModel *items(int selector) const;
    /// A tap on a selector row: true when its selector may open; a busy row shows "LOADING···", a
    /// failed row repeats its step.
    Q_INVOKABLE bool tapSegment(int selector);
    /// The choice made in a selector sheet: the `index`-th item of `selector`; not waited for.
    Q_INVOKABLE void choose(int selector, int index);
    /// Repeats the failed step of the row of `selector`.
    Q_INVOKABLE void retry(int selector);
    /// Brings the rows and cells up to date.
    void refresh();
    /// Marks the episodes of the title `mediaId` watched: by saved places, and below `historyEpisode`.
    void followTitle(const QString &mediaId, int historyEpisode);

private:
    [[nodiscard]] QList<SelectorRow> segmentRows() const;
    [[nodiscard]] bool segmentBusy(int selector) const;

    EpisodeChooser *m_chooser;
    PlayerTracks *m_tracks;
    SelectorModel *m_segments;
    SelectorModel *m_items[5];
    WatchedEpisodes m_watched;
};
