// The audio and subtitle tracks of the file played, the subtitle look and the keys of the tracks.
#include "playback/player_tracks.h"
#include "core/guard.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "core/toast.h"
#include "playback/episode_chooser.h"
#include "playback/stream_slot.h"

namespace {
const QString kSubtitleSize = QStringLiteral("subtitleSize");
// One scale per size index, in the order of subtitleSizes: 0.75, 1.0, 1.4.
constexpr double kScales[] = {0.75, 1.0, 1.4};
constexpr int kSizeCount = int(std::size(kScales));
// One delay key press moves the subtitle delay by 0.1 s, that is 100 ms.
constexpr double kDelayStep = 0.1;

/// The track after the one with id `current` (the first after none), wrapping round.
int nextTrackId(const QList<MediaTrack> &tracks, int current)
{
    const auto at = std::find_if(tracks.begin(), tracks.end(), [current](const MediaTrack &t) { return t.id == current; });
    // With ids 2, 5, 9: current 5 gives 9, current 9 wraps to 2, and an unknown id gives 2; an
    // empty list returns 0 without reaching the modulo.
    const qsizetype next = at == tracks.end() ? 0 : (at - tracks.begin() + 1) % tracks.size();
    return tracks.isEmpty() ? 0 : tracks.at(next).id;
}

/// The id of the `index`-th track; 0 (none) out of range.
int trackAt(const QList<MediaTrack> &tracks, int index)
{
    // With three tracks, an index of 3 or -1 gives 0.
    return index >= 0 && index < tracks.size() ? tracks.at(index).id : 0;
}
}

PlayerTracks::PlayerTracks(StreamSlot *slot, EpisodeChooser *chooser, QObject *parent)
    : QObject(parent)
    , m_slot(slot)
    , m_chooser(chooser)
{
    // The saved size, or Medium (1) when none is saved, clamped to a valid index; without
    // Preferences the member keeps its initial value.
    if (Preferences *prefs = Instances::sp())
        m_subtitleSize = std::clamp(prefs->value(kSubtitleSize).toInt(1), 0, kSizeCount - 1);
    // Each change of the slot moves the track-change connection to the slot's stream.
    connect(m_slot, &StreamSlot::changed, this, &PlayerTracks::followStream);
}

MpvPlayer *PlayerTracks::player() const
{
    return m_slot->player();
}

QStringList PlayerTracks::subtitleSizes()
{
    return {QStringLiteral("Small"), QStringLiteral("Medium"), QStringLiteral("Large")};
}

double PlayerTracks::subtitleScale() const
{
    return kScales[m_subtitleSize];
}

void PlayerTracks::setSubtitleSize(int size)
{
    // 5 becomes 2 and -1 becomes 0; an unchanged size returns before saving or emitting
    // subtitleLookChanged.
    size = std::clamp(size, 0, kSizeCount - 1);
    if (size == m_subtitleSize)
        return;
    m_subtitleSize = size;
    // Saved only when a Preferences instance exists; the look is applied to the stream either way.
    if (Preferences *prefs = Instances::sp())
        prefs->setValue(kSubtitleSize, size);
    applySubtitleLook(m_slot->stream());
    emit subtitleLookChanged();
}

void PlayerTracks::applySubtitleLook(MpvPlayer *player) const
{
    if (!player)
        return;
    player->setSubtitleScale(subtitleScale());
    player->setSubtitlesVisible(m_subtitlesVisible);
}

void PlayerTracks::followStream()
{
    MpvPlayer *current = m_slot->stream();
    // The connection moves only when the stream is a different object; with no stream, nothing is
    // followed.
    if (current == m_followed)
        return;
    // The old player's track changes must no longer pick subtitles or announce new tracks.
    if (m_followed)
        disconnect(m_followed, &MpvPlayer::tracksChanged, this, nullptr);
    m_followed = current;
    if (!current)
        return;
    applySubtitleLook(current);
    // Each new track list may satisfy a waiting wish for a file subtitle; tracksChanged then lets
    // listeners rebuild.
    connect(current, &MpvPlayer::tracksChanged, this, [this] {
        pickFileSubtitle();
        emit tracksChanged();
    });
}

QList<MediaTrack> PlayerTracks::tracksOf(const QString &type) const
{
    // Empty when there is no player.
    return player() ? tracksOfType(player()->tracks(), type) : QList<MediaTrack>();
}

int PlayerTracks::fileSubtitle() const
{
    // 0 with no player or no selected track; 0 means no file track, the value changeSubtitle
    // selects to switch file tracks off.
    return player() ? selectedTrackId(player()->tracks(), QStringLiteral("sub")) : 0;
}

QString PlayerTracks::currentSubtitleText() const
{
    // A selected file track is named by its label; if its id is missing from the list, the
    // chooser's current subtitle is used instead.
    if (const int id = fileSubtitle()) {
        for (const MediaTrack &track : tracksOf(QStringLiteral("sub"))) {
            if (track.id == id)
                return track.label();
        }
    }
    return m_chooser->currentSubtitle() ? m_chooser->currentSubtitle()->language : QString();
}

QCoro::Task<> PlayerTracks::changeSubtitle(Subtitle subtitle)
{
    // Held through a QPointer, so a player destroyed during the load reads as null.
    const QPointer<MpvPlayer> target = player();
    // The services' subtitles are drawn by the application, in place of any track of the file.
    if (target)
        target->selectSubtitleTrack(0);
    // With no usable player, the choice is only recorded in the chooser and no text is loaded.
    if (!target || target->hasError()) {
        m_chooser->chooseSubtitle(subtitle);
        co_return;
    }
    QPointer self(this);
    // The callback returns true only while this object and the target both exist and the target is
    // still the slot's player.
    auto request = m_chooser->loadSubtitle(subtitle, [self, target] { return self && target && target == self->player(); });
    const std::optional<WebVttFile> file = co_await std::move(request);
    // Cues are set only when the chooser returns a file.
    if (file)
        target->setSubtitles(file->cues);
}

void PlayerTracks::chooseSubtitleAt(int index)
{
    const QList<Subtitle> services = m_chooser->subtitles().value_or(QList<Subtitle>());
    // Services first, then file tracks: with two service subtitles, index 3 selects the file track
    // in position 1; a negative index does nothing.
    if (index >= 0 && index < services.size())
        spawn(changeSubtitle(services.at(index)));
    else if (index >= 0)
        chooseFileSubtitle(trackAt(tracksOf(QStringLiteral("sub")), index - int(services.size())));
}

void PlayerTracks::chooseAudioAt(int index)
{
    // An index out of range gives id 0.
    if (player())
        player()->selectAudioTrack(trackAt(tracksOf(QStringLiteral("audio")), index));
}

void PlayerTracks::wantFileSubtitle(bool wanted)
{
    // false drops a waiting wish; true tries at once in case the tracks are already listed, and
    // otherwise the next track change does.
    m_wantsFileSubtitle = wanted;
    if (wanted)
        pickFileSubtitle();
}

void PlayerTracks::pickFileSubtitle()
{
    const QList<MediaTrack> subtitles = tracksOf(QStringLiteral("sub"));
    // While no subtitle tracks are listed, the wish stays for the next track change.
    if (!m_wantsFileSubtitle || subtitles.isEmpty())
        return;
    // Cleared before choosing, so later track changes do not replace a track picked afterwards.
    m_wantsFileSubtitle = false;
    // The file's own default, as a player of files would choose.
    const auto preferred = std::find_if(subtitles.begin(), subtitles.end(), [](const MediaTrack &t) { return t.isDefault; });
    chooseFileSubtitle(preferred != subtitles.end() ? preferred->id : subtitles.first().id);
}

void PlayerTracks::chooseFileSubtitle(int id)
{
    MpvPlayer *target = player();
    // With no player, nothing is selected and the chooser's subtitle is left alone.
    if (!target)
        return;
    // A services' subtitle still on its way must not take the place of this one.
    m_chooser->supersedeSubtitle();
    target->selectSubtitleTrack(id);
}

void PlayerTracks::cycleSubtitle()
{
    const std::optional<QList<Subtitle>> &subtitles = m_chooser->subtitles();
    // Indexes cover the services' subtitles first, then the file's tracks.
    const int services = int(subtitles.value_or(QList<Subtitle>()).size());
    const QList<MediaTrack> tracks = tracksOf(QStringLiteral("sub"));
    const int total = services + int(tracks.size());
    if (total == 0)
        return;
    // -1 when nothing is current, so the next index is 0.
    int current = -1;
    if (const int id = fileSubtitle()) {
        // With two service subtitles and the selected file track in position 1, current is 3.
        current = services + int(std::find_if(tracks.begin(), tracks.end(), [id](const MediaTrack &t) { return t.id == id; }) - tracks.begin());
    } else if (m_chooser->currentSubtitle() && subtitles) {
        current = int(subtitles->indexOf(*m_chooser->currentSubtitle()));
    }
    // Wraps round: from 4 of 5 it goes back to 0, the first service subtitle.
    const int next = (current + 1) % total;
    chooseSubtitleAt(next);
    // The name comes from the lists read before the choice, at the same index.
    const QString name = next < services ? subtitles->at(next).language : tracks.at(next - services).label();
    showPrimaryToast(QStringLiteral("Subtitle: ") + name);
}

void PlayerTracks::cycleAudio()
{
    const QList<MediaTrack> audio = tracksOf(QStringLiteral("audio"));
    // Fewer than two audio tracks leave nothing to cycle to.
    if (audio.size() < 2)
        return;
    const int next = nextTrackId(audio, selectedTrackId(audio, QStringLiteral("audio")));
    // Tracks come only from a player, so with two or more a player exists; next is an id from this
    // list, so the lookup below finds it.
    player()->selectAudioTrack(next);
    const auto track = std::find_if(audio.begin(), audio.end(), [next](const MediaTrack &t) { return t.id == next; });
    showPrimaryToast(QStringLiteral("Audio: ") + track->label());
}

bool PlayerTracks::handleKey(int key, int modifiers)
{
    const std::optional<PlayerAction> action = PlayerKeys::actionFor(key, Qt::KeyboardModifiers(modifiers));
    // False for keys with no action or with an action this switch does not handle.
    return action && runAction(*action);
}

bool PlayerTracks::runAction(PlayerAction action)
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
        // Works with no player as well: the flag is kept and applied when a stream is followed.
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
        // The toast reads the size after clamping, so Smaller at Small shows "Small" again.
        setSubtitleSize(m_subtitleSize + (action == PlayerAction::SubtitleLarger ? 1 : -1));
        showPrimaryToast(QStringLiteral("Subtitle size: ") + subtitleSizes().at(m_subtitleSize));
        break;
    // Any other action is left unhandled and reported as such.
    default:
        return false;
    }
    return true;
}
