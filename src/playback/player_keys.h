#pragma once
#include <QKeyCombination>
#include <QList>
#include <QString>
#include <optional>

/// What a key of the player does.
enum class PlayerAction {
    PlayPause,
    SeekBack,
    SeekForward,
    VolumeUp,
    VolumeDown,
    Mute,
    FullScreen,
    LeaveFullScreen,
    PreviousEpisode,
    NextEpisode,
    Slower,
    Faster,
    NormalSpeed,
    FrameBack,
    FrameForward,
    SaveFrame,
    CycleAudio,
    CycleSubtitle,
    ToggleSubtitles,
    SubtitleEarlier,
    SubtitleLater,
    SubtitleSmaller,
    SubtitleLarger,
    MiniPlayer,
    Skip,
    MarkSkip,
    ShowKeys,
};

/// One line of the key map: the keys of an action and what the key overlay says of it.
struct PlayerKeyRow {
    PlayerAction action;
    QList<QKeyCombination> keys;
    QString text;
};

/// The player's key map: the one list both the key handler and the key overlay read.
namespace PlayerKeys {
/// Every action with its keys, in the order the overlay shows them.
[[nodiscard]] const QList<PlayerKeyRow> &table();
/// The action of `key` with `modifiers`; Shift counts only with letters (it is what makes "<" or "?").
[[nodiscard]] std::optional<PlayerAction> actionFor(int key, Qt::KeyboardModifiers modifiers);
/// The keys of a row as shown: "Shift+P, <".
[[nodiscard]] QString keysText(const PlayerKeyRow &row);
}
