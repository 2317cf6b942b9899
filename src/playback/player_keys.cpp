/*
 * Holds the player's one key map and answers two questions from it: which action a pressed key
 * with its modifiers means, and how a row's keys read in the key overlay. The table is built on
 * the first call and kept for the life of the program. actionFor normalises the modifiers first
 * and then scans the rows in order, so the table's order is both the overlay's order and the order
 * of matching.
 */
#include "playback/player_keys.h"

#include <QKeySequence>

namespace {
QKeyCombination shift(Qt::Key key)
{
    return QKeyCombination(Qt::ShiftModifier, key);
}

QKeyCombination ctrl(Qt::Key key)
{
    return QKeyCombination(Qt::ControlModifier, key);
}

bool isLetter(int key)
{
    return key >= Qt::Key_A && key <= Qt::Key_Z;
}
}

namespace PlayerKeys {
const QList<PlayerKeyRow> &table()
{
    using A = PlayerAction;
    // Every action of the enum has one row, and no key combination appears in two rows. A key
    // added to a row that already has another action would never be reached by actionFor, because
    // the first row that matches wins.
    static const QList<PlayerKeyRow> rows{
        {A::PlayPause, {Qt::Key_Space, Qt::Key_K}, QStringLiteral("Play or pause")},
        {A::SeekBack, {Qt::Key_Left}, QStringLiteral("Back 5 s")},
        {A::SeekForward, {Qt::Key_Right}, QStringLiteral("Forward 5 s")},
        {A::VolumeUp, {Qt::Key_Up}, QStringLiteral("Volume up")},
        {A::VolumeDown, {Qt::Key_Down}, QStringLiteral("Volume down")},
        {A::Mute, {Qt::Key_M}, QStringLiteral("Mute or unmute")},
        {A::FullScreen, {Qt::Key_F}, QStringLiteral("Full screen")},
        {A::LeaveFullScreen, {Qt::Key_Escape}, QStringLiteral("Leave full screen")},
        {A::PreviousEpisode, {shift(Qt::Key_P), Qt::Key_Less}, QStringLiteral("Previous episode")},
        {A::NextEpisode, {shift(Qt::Key_N), Qt::Key_Greater}, QStringLiteral("Next episode")},
        {A::Slower, {Qt::Key_BracketLeft}, QStringLiteral("Slower")},
        {A::Faster, {Qt::Key_BracketRight}, QStringLiteral("Faster")},
        {A::NormalSpeed, {Qt::Key_Backspace}, QStringLiteral("Normal speed")},
        {A::FrameBack, {Qt::Key_Comma}, QStringLiteral("Previous frame (paused)")},
        {A::FrameForward, {Qt::Key_Period}, QStringLiteral("Next frame (paused)")},
        {A::SaveFrame, {Qt::Key_S}, QStringLiteral("Save the frame as a picture")},
        {A::CycleAudio, {Qt::Key_NumberSign}, QStringLiteral("Next audio track")},
        {A::CycleSubtitle, {Qt::Key_J}, QStringLiteral("Next subtitle")},
        {A::ToggleSubtitles, {Qt::Key_V}, QStringLiteral("Show or hide subtitles")},
        {A::SubtitleEarlier, {Qt::Key_Z}, QStringLiteral("Subtitles 100 ms earlier")},
        {A::SubtitleLater, {Qt::Key_X}, QStringLiteral("Subtitles 100 ms later")},
        {A::SubtitleSmaller, {shift(Qt::Key_Z)}, QStringLiteral("Smaller subtitles")},
        {A::SubtitleLarger, {shift(Qt::Key_X)}, QStringLiteral("Larger subtitles")},
        {A::MiniPlayer, {ctrl(Qt::Key_M)}, QStringLiteral("Mini player")},
        {A::Skip, {Qt::Key_Return, Qt::Key_Enter}, QStringLiteral("Skip the opening, ending or recap (while its button shows)")},
        {A::MarkSkip, {Qt::Key_I}, QStringLiteral("Mark an opening or ending: its start, then its end")},
        {A::ShowKeys, {Qt::Key_Question, Qt::Key_F1}, QStringLiteral("This list of keys")},
    };
    return rows;
}

std::optional<PlayerAction> actionFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Shift, Ctrl, Alt and Meta are kept, so extra flags such as the keypad one are dropped.
    // Keypad Enter, which arrives with that flag, then matches the plain Qt::Key_Enter in the Skip
    // row.
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Shift+comma arrives as Qt::Key_Less with Shift; dropping Shift makes it the plain "<" of the
    // table. Letters keep it, so Shift+Z (smaller subtitles) stays apart from Z (subtitles
    // earlier), and a bare P or N does nothing.
    if (!isLetter(key))
        modifiers &= ~Qt::ShiftModifier;
    const QKeyCombination pressed(modifiers, Qt::Key(key));
    for (const PlayerKeyRow &row : table()) {
        if (row.keys.contains(pressed))
            return row.action;
    }
    // No row matched, for example Alt+Space or Ctrl+Shift+M; the caller can then let the key go on
    // elsewhere.
    return std::nullopt;
}

QString keysText(const PlayerKeyRow &row)
{
    QStringList out;
    for (const QKeyCombination &key : row.keys)
        out.append(QKeySequence(key).toString(QKeySequence::PortableText));
    return out.join(QStringLiteral(", "));
}
}
