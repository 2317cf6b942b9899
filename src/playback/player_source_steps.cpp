// The stream and subtitle steps of the playback controller.
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"
#include "playback/player_page_state.h"
#include "playback/stream_rules.h"
#include "playback/webvtt_parser.h"

QCoro::Task<> PlayerPageState::getSources()
{
    const LatestAnswer::Ticket ticket = m_episodeAnswer.take();
    clearFailedStep(Sources);
    m_sourcesLoading = true;
    // Asked before the screen is brought up to date, so that the request is out meanwhile. (A
    // step's failure is kept in its task until it is awaited.)
    auto request = m_source->streams(m_currentProvider.value_or(Provider()), m_currentEpisode.value_or(Episode()));
    rebuildSoon();
    EpisodeStreams answer;
    QString failure;
    try {
        answer = co_await std::move(request);
    } catch (const SourceError &error) {
        failure = error.text();
    }
    // A newer episode owns the lists and the flag now.
    if (!ticket) {
        qCDebug(lcPlayer) << "dropped the streams of an episode that is no longer current";
        co_return;
    }
    m_sourcesLoading = false;
    if (!failure.isEmpty()) {
        fail(failure, {}, Sources);
        co_return;
    }
    m_sources = answer.streams;
    m_subtitles = answer.subtitles;
    m_failedSubtitles.clear();
    // The first stream is asked for before the screen catches up.
    if (m_sources && !m_sources->isEmpty())
        spawn(changeSource(m_sources->first()));
    rebuild();
}

QCoro::Task<> PlayerPageState::changeSource(Stream stream)
{
    if (m_currentSource && m_currentSource->file == stream.file)
        co_return;
    m_currentSource = stream;
    m_failure.clear();
    // Every change of stream selects the English track (or the first) again; the stream that
    // ends up playing loads whichever track is current once it has opened.
    if (m_subtitles && !m_subtitles->isEmpty())
        m_currentSubtitle = StreamRules::preferredSubtitle(*m_subtitles);
    co_await playVideo();
}

QCoro::Task<> PlayerPageState::playVideo()
{
    QPointer self(this);
    if (m_slot->opening()) {
        showPrimaryToast(QStringLiteral("Previous video is loading"));
        rebuild();
        co_return;
    }
    m_videoLoading = true;
    m_sourcesLoading = false;
    m_wantsFileSubtitle = false;
    m_refusal.clear();
    const Stream source = m_currentSource.value_or(Stream());
    const QString hint = StreamRules::formatHint(source, m_currentEpisode.value_or(Episode()));
    std::optional<QString> localFile;
    try {
        localFile = m_source->localFile(source);
    } catch (const SourceError &error) {
        // A local file that went away: said and marked, the rest stays as it is.
        m_videoLoading = false;
        fail(error.text(), error.detail());
        co_return;
    }
    auto opening = localFile ? m_slot->openFile(*localFile) : m_slot->open(source.file, hint);
    // After the core has its address, so that the address is not held up by the screen.
    rebuild();
    const StreamSlot::Outcome outcome = co_await std::move(opening);
    if (!self || outcome == StreamSlot::Outcome::Gone)
        co_return;
    m_videoLoading = false;
    if (outcome == StreamSlot::Outcome::NoAddress)
        m_notFound = true;
    if (outcome == StreamSlot::Outcome::Refused)
        m_refusal = QStringLiteral("This address cannot be played");
    rebuild();
    if (outcome != StreamSlot::Outcome::Opened && outcome != StreamSlot::Outcome::Failed)
        co_return;
    if (outcome == StreamSlot::Outcome::Opened)
        resumeAndFollow();
    if (m_currentSubtitle) {
        auto next = changeSubtitle(*m_currentSubtitle);
        co_await std::move(next);
    } else {
        // No subtitle of the services: the file's own, once mpv has listed its tracks.
        m_wantsFileSubtitle = true;
        pickFileSubtitle();
    }
}

QCoro::Task<> PlayerPageState::changeSubtitle(Subtitle subtitle)
{
    const LatestAnswer::Ticket ticket = m_subtitleAnswer.take();
    clearFailedStep(Subtitles);
    const QPointer<MpvPlayer> target = player();
    // The services' subtitles are drawn by the application, in place of any track of the file.
    if (target)
        target->selectSubtitleTrack(0);
    if (!target || target->hasError()) {
        m_currentSubtitle = subtitle;
        rebuild();
        co_return;
    }
    QString text;
    std::optional<SourceError> error;
    try {
        auto request = m_source->subtitleText(subtitle);
        text = co_await std::move(request);
    } catch (const SourceError &e) {
        error = e;
    } catch (const std::exception &e) {
        error = SourceError(QStringLiteral("Failed to load the subtitle"), QString::fromUtf8(e.what()));
    }
    if (!ticket || target != player()) {
        qCDebug(lcPlayer) << "dropped a subtitle file that is no longer current";
        co_return;
    }
    m_currentSubtitle = subtitle;
    const WebVttFile file = error ? WebVttFile() : parseWebVtt(text);
    target->setSubtitles(file.cues);
    if (error)
        subtitleFailed(subtitle, error->text(), error->detail());
    else if (!file.valid)
        subtitleFailed(subtitle, QStringLiteral("Failed to load the subtitle"), {});
    else {
        m_failedSubtitles.removeAll(subtitle);
        rebuild();
    }
}

// Only the entry is marked: the row stays a list to pick another subtitle from (or this one again).
void PlayerPageState::subtitleFailed(const Subtitle &subtitle, const QString &text, const QString &detail)
{
    qCWarning(lcPlayer).noquote() << (detail.isEmpty() ? text : text + QStringLiteral(": ") + detail);
    m_failure = text;
    if (!m_failedSubtitles.contains(subtitle))
        m_failedSubtitles.append(subtitle);
    showPrimaryToast(text);
    rebuild();
}
