// The audio and subtitle tracks of the file played, the subtitle look and the keys of the tracks.
#include "core/instances.h"
#include "core/preferences.h"
#include "core/toast.h"
#include "playback/player_page_state.h"

namespace {
const QString kSubtitleSize = QStringLiteral("subtitleSize");
// One scale per size index 0..2, in the order of subtitleSizes: Small 0.75, Medium 1.0, Large 1.4.
constexpr double kScales[] = {0.75, 1.0, 1.4};
constexpr int kSizeCount = int(std::size(kScales));
// Each delay key press moves the subtitle delay by 0.1 s, that is 100 ms.
constexpr double kDelayStep = 0.1;

/// The track after the one with id `current` (the first after none), wrapping round.
int nextTrackId(const QList<MediaTrack> &tracks, int current)
{
    const auto at = std::find_if(tracks.begin(), tracks.end(), [current](const MediaTrack &t) { return t.id == current; });
    // With ids 1, 2, 3 and current 3, the position wraps to 0, giving id 1; an id not in the list
    // gives the first; an empty list never reaches the modulo and returns 0.
    const qsizetype next = at == tracks.end() ? 0 : (at - tracks.begin() + 1) % tracks.size();
    return tracks.isEmpty() ? 0 : tracks.at(next).id;
}
}

QStringList PlayerPageState::subtitleSizes()
{
    return {QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")};
}

double PlayerPageState::subtitleScale() const
{
    // m_subtitleSize indexes kScales directly; setSubtitleSize keeps it within 0..2.
    return kScales[m_subtitleSize];
}

void PlayerPageState::setSubtitleSize(int size)
{
    // 5 becomes 2 and -1 becomes 0; an unchanged size returns before saving or signalling.
    size = std::clamp(size, 0, kSizeCount - 1);
    if (size == m_subtitleSize)
        return;
    m_subtitleSize = size;
    // Saved only when a Preferences instance exists; the look is applied to the current stream
    // either way.
    if (Preferences *prefs = Instances::sp())
        prefs->setValue(kSubtitleSize, size);
    applySubtitleLook(stream());
    emit subtitleLookChanged();
}

void PlayerPageState::applySubtitleLook(MpvPlayer *player) const
{
    if (!player)
        return;
    player->setSubtitleScale(subtitleScale());
    player->setSubtitlesVisible(m_subtitlesVisible);
}

void PlayerPageState::followStream()
{
    MpvPlayer *current = stream();
    // The connection moves only when the stream is a different object; with no stream left,
    // nothing is followed.
    if (current == m_followed)
        return;
    // The old player's track changes must no longer choose subtitles or rebuild the sheets.
    if (m_followed)
        disconnect(m_followed, &MpvPlayer::tracksChanged, this, nullptr);
    m_followed = current;
    if (!current)
        return;
    applySubtitleLook(current);
    // Each new track list may let a wanted file subtitle be chosen, and the sheets are rebuilt to
    // show it.
    connect(current, &MpvPlayer::tracksChanged, this, [this] {
        pickFileSubtitle();
        refreshSelectors();
    });
}

void PlayerPageState::pickFileSubtitle()
{
    const QList<MediaTrack> subtitles = playerTracks(QStringLiteral("sub"));
    // Runs on every track change; while the file has listed no subtitle tracks yet, it returns and
    // keeps the want.
    if (!m_wantsFileSubtitle || subtitles.isEmpty())
        return;
    // Cleared before choosing, so later track changes do not replace a track the user picks
    // afterwards.
    m_wantsFileSubtitle = false;
    // The file's own default, as a player of files would choose.
    const auto preferred = std::find_if(subtitles.begin(), subtitles.end(), [](const MediaTrack &t) { return t.isDefault; });
    chooseFileSubtitle(preferred != subtitles.end() ? preferred->id : subtitles.first().id);
}

void PlayerPageState::chooseFileSubtitle(int id)
{
    MpvPlayer *target = player();
    if (!target)
        return;
    // A services' subtitle still on its way must not take the place of this one.
    [[maybe_unused]] const LatestAnswer::Ticket superseded = m_subtitleAnswer.take();
    clearFailedStep(Subtitles);
    target->selectSubtitleTrack(id);
}

void PlayerPageState::cycleSubtitle()
{
    // Indexes run over the services' subtitles first, then the file's tracks.
    const int services = int(m_subtitles.value_or(QList<Subtitle>()).size());
    const int total = services + int(playerTracks(QStringLiteral("sub")).size());
    if (total == 0)
        return;
    // -1 when nothing is current, so the next index is 0.
    int current = -1;
    if (const int id = fileSubtitle()) {
        const QList<MediaTrack> tracks = playerTracks(QStringLiteral("sub"));
        // With two service subtitles and the selected file track in position 1, current is 3; with
        // five in all, next is 4.
        current = services + int(std::find_if(tracks.begin(), tracks.end(), [id](const MediaTrack &t) { return t.id == id; }) - tracks.begin());
    } else if (m_currentSubtitle && m_subtitles) {
        // indexOf gives -1 for a subtitle not in the list, which also leads to index 0.
        current = int(m_subtitles->indexOf(*m_currentSubtitle));
    }
    // Wraps past the end: from 4 of 5 it goes back to 0, the first service subtitle.
    const int next = (current + 1) % total;
    choose(Subtitles, next);
    const QString name = next < services ? m_subtitles->at(next).language : playerTracks(QStringLiteral("sub")).at(next - services).label();
    showPrimaryToast(QStringLiteral("Subtitle: ") + name);
}

void PlayerPageState::cycleAudio()
{
    const QList<MediaTrack> audio = playerTracks(QStringLiteral("audio"));
    // Fewer than two audio tracks leave nothing to cycle to.
    if (audio.size() < 2)
        return;
    const int next = nextTrackId(audio, selectedTrackId(audio, QStringLiteral("audio")));
    // Tracks come only from a player, so with two or more a player exists here; next is an id from
    // this list, so the lookup below finds it.
    player()->selectAudioTrack(next);
    const auto track = std::find_if(audio.begin(), audio.end(), [next](const MediaTrack &t) { return t.id == next; });
    showPrimaryToast(QStringLiteral("Audio: ") + track->label());
}

bool PlayerPageState::handleTrackKey(int key, int modifiers)
{
    const std::optional<PlayerAction> action = PlayerKeys::actionFor(key, Qt::KeyboardModifiers(modifiers));
    // False for keys with no action or with an action this switch does not handle, so the caller
    // can deal with them.
    return action && runTrackAction(*action);
}

bool PlayerPageState::runTrackAction(PlayerAction action)
{
    MpvPlayer *target = player();
    switch (action) {
    case PlayerAction::CycleAudio:
        cycleAudio();
        break;
    case PlayerAction::CycleSubtitle:
        cycleSubtitle();
        break;
    case PlayerAction::ToggleSubtitles:
        // Also works with no player: the flag is kept and applied once a stream is followed.
        m_subtitlesVisible = !m_subtitlesVisible;
        applySubtitleLook(target);
        showPrimaryToast(m_subtitlesVisible ? QStringLiteral("Subtitles shown") : QStringLiteral("Subtitles hidden"));
        break;
    case PlayerAction::SubtitleEarlier:
    case PlayerAction::SubtitleLater:
        if (target) {
            // Earlier uses -0.1 s; the toast shows the delay in whole milliseconds.
            const double step = action == PlayerAction::SubtitleLater ? kDelayStep : -kDelayStep;
            target->changeSubtitleDelay(step);
            showPrimaryToast(QStringLiteral("Subtitle delay: %1 ms").arg(std::lround((target->subtitleDelay() + step) * 1000)));
        }
        break;
    case PlayerAction::SubtitleSmaller:
    case PlayerAction::SubtitleLarger:
        // The toast reads the size after clamping, so pressing Larger at Large shows "Large"
        // again.
        setSubtitleSize(m_subtitleSize + (action == PlayerAction::SubtitleLarger ? 1 : -1));
        showPrimaryToast(QStringLiteral("Subtitle size: ") + subtitleSizes().at(m_subtitleSize));
        break;
    // Any other action is not a track action and is reported as not handled.
    default:
        return false;
    }
    return true;
}
