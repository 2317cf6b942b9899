#pragma once
#include <QList>
#include <QString>
#include <QVariantList>
#include <Qt>
#include <optional>

/// What a key of the audio and subtitle tracks does.
enum class TrackAction {
    CycleAudio,
    CycleSubtitle,
    ToggleSubtitles,
    SubtitleEarlier,
    SubtitleLater,
    SubtitleSmaller,
    SubtitleLarger,
};

/// One key of the tracks: the key, whether Shift goes with it, how it is written and what it does.
struct TrackKey {
    Qt::Key key;
    bool shift;
    QString shown;
    QString description;
    TrackAction action;
};

namespace TrackKeys {
/// Every key of the tracks, in the order a key list shows them.
[[nodiscard]] const QList<TrackKey> &all();
/// The action of a key press; none for a key that is not one of them.
[[nodiscard]] std::optional<TrackAction> actionFor(int key, Qt::KeyboardModifiers modifiers);
/// The keys as {keys, description} maps, for a view that lists keys.
[[nodiscard]] QVariantList descriptions();
}
