#pragma once
#include "api/episode_source.h"
#include "core/latest_answer.h"
#include "playback/webvtt_parser.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

/// The choice of what plays: from an episode source it loads the providers, then a provider's
/// episodes, an episode's streams and subtitles, and a subtitle's file. A newer episode or subtitle
/// choice drops the answer of an older one. It knows nothing of mpv: a chosen stream is announced
/// by `sourceChosen`, for whoever opens it.
class EpisodeChooser : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player page state")
    /// The number of the episode chosen (before the providers arrive, the one asked to start at).
    Q_PROPERTY(int currentEpisodeNumber READ currentEpisodeNumber NOTIFY changed)
    /// The providers (with their episodes) are being loaded.
    Q_PROPERTY(bool episodesLoading READ episodesLoading NOTIFY changed)
    /// The streams of the chosen episode are being loaded.
    Q_PROPERTY(bool sourcesLoading READ sourcesLoading NOTIFY changed)
    /// Nothing can be played: no provider, no episode or no stream address.
    Q_PROPERTY(bool notFound READ notFound NOTIFY changed)
    /// What failed last, for the screen; empty when nothing did.
    Q_PROPERTY(QString failure READ failure NOTIFY changed)
    /// Whether the current provider lists an episode after (before) the current one.
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY changed)
    Q_PROPERTY(bool canGoPrevious READ canGoPrevious NOTIFY changed)

public:
    /// The lists the user chooses from (the last, the file's audio tracks, is the player's).
    enum Selector { Providers, Episodes, Sources, Subtitles, Audio };
    Q_ENUM(Selector)

    explicit EpisodeChooser(QObject *parent = nullptr);

    /// Chooses from `source`, starting at the episode numbered `episode` where the provider has it.
    void start(std::shared_ptr<EpisodeSource> source, int episode);
    [[nodiscard]] const std::shared_ptr<EpisodeSource> &source() const { return m_source; }

    [[nodiscard]] int currentEpisodeNumber() const { return m_currentEpisodeNumber; }
    [[nodiscard]] bool episodesLoading() const { return m_episodesLoading; }
    [[nodiscard]] bool sourcesLoading() const { return m_sourcesLoading; }
    [[nodiscard]] bool notFound() const { return m_notFound; }
    [[nodiscard]] QString failure() const { return m_failure; }
    /// The selector whose load failed last; -1 for none.
    [[nodiscard]] int failedStep() const { return m_failedStep; }
    [[nodiscard]] bool canGoNext() const { return neighbour(1).has_value(); }
    [[nodiscard]] bool canGoPrevious() const { return neighbour(-1).has_value(); }
    /// The episode `step` places after (before, when negative) the current one in its provider's list.
    [[nodiscard]] std::optional<Episode> neighbour(int step) const;

    [[nodiscard]] const std::optional<QList<Provider>> &providers() const { return m_providers; }
    [[nodiscard]] const std::optional<QList<Episode>> &episodes() const { return m_episodes; }
    [[nodiscard]] const std::optional<QList<Stream>> &sources() const { return m_sources; }
    [[nodiscard]] const std::optional<QList<Subtitle>> &subtitles() const { return m_subtitles; }
    [[nodiscard]] const std::optional<Provider> &currentProvider() const { return m_currentProvider; }
    [[nodiscard]] const std::optional<Episode> &currentEpisode() const { return m_currentEpisode; }
    [[nodiscard]] const std::optional<Stream> &currentSource() const { return m_currentSource; }
    [[nodiscard]] const std::optional<Subtitle> &currentSubtitle() const { return m_currentSubtitle; }
    /// The services' subtitles that were refused or failed to load; marked in their list.
    [[nodiscard]] const QList<Subtitle> &failedSubtitles() const { return m_failedSubtitles; }

    /// Loads the providers and chooses the source's preferred one.
    QCoro::Task<> loadProviders();
    /// Chooses `provider` and its episode of the current number (else its first).
    QCoro::Task<> changeProvider(Provider provider);
    /// Chooses `episode` and loads its streams; its first stream is chosen when they arrive.
    QCoro::Task<> changeEp(Episode episode);
    /// Loads the streams and subtitles of the current episode.
    QCoro::Task<> getSources();
    /// Chooses `stream` (and the preferred subtitle again); a stream already current stays as it is.
    void changeSource(const Stream &stream);
    /// Chooses `subtitle` where nothing draws it yet: its file is loaded once there is a player.
    void chooseSubtitle(const Subtitle &subtitle);
    /// Loads the file of `subtitle` and makes it the current subtitle. Nothing (nullopt) when a newer
    /// subtitle choice came first or `stillWanted` says no at the answer; a failed file marks the
    /// Subtitles row and answers an empty file.
    QCoro::Task<std::optional<WebVttFile>> loadSubtitle(Subtitle subtitle, std::function<bool()> stillWanted);
    /// A track of the file takes the subtitle's place: a subtitle file still on its way is dropped.
    void supersedeSubtitle();
    /// Repeats the failed step `selector`; false when it had not failed.
    bool retry(int selector);
    /// The `index`-th item of `selector`'s list; false when there is none.
    bool choose(int selector, int index);

    /// Says what failed and marks `step`'s row (-1 for none).
    void fail(const QString &text, const QString &detail = {}, int step = -1);
    /// No stream address came with the chosen stream.
    void markNotFound();
    /// The chosen stream is being opened: its list is no longer awaited.
    void markOpening();

signals:
    /// Lists, choices or flags changed. After a request went out this comes a moment later, so that
    /// a quick answer is shown with it.
    void changed();
    /// The current episode is being left for another one.
    void leavingEpisode();
    /// `episode` became the current episode (its streams are asked for).
    void episodeChosen(const Episode &episode);
    /// A stream became the current one: it is to be opened.
    void sourceChosen();

private:
    void clearFailedStep(int step);
    void subtitleFailed(const Subtitle &subtitle, const QString &text, const QString &detail);
    void update();
    void updateSoon();

    std::shared_ptr<EpisodeSource> m_source;
    int m_currentEpisodeNumber = 1;
    bool m_episodesLoading = true;
    bool m_sourcesLoading = false;
    bool m_notFound = false;
    QString m_failure;
    int m_failedStep = -1;
    std::optional<QList<Provider>> m_providers;
    std::optional<QList<Episode>> m_episodes;
    std::optional<QList<Stream>> m_sources;
    std::optional<QList<Subtitle>> m_subtitles;
    std::optional<Provider> m_currentProvider;
    std::optional<Episode> m_currentEpisode;
    std::optional<Stream> m_currentSource;
    std::optional<Subtitle> m_currentSubtitle;
    QList<Subtitle> m_failedSubtitles;
    // The streams of the latest episode and the file of the latest subtitle choice win.
    LatestAnswer m_episodeAnswer{this};
    LatestAnswer m_subtitleAnswer{this};
    /// Brings the screen up to date a moment after a step sent its request.
    QTimer m_catchUp;
};
