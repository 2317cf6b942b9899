/*
 * Maps the track keys to their actions through one fixed table. actionFor searches that table for
 * a key press, and descriptions turns the same table into {keys, description} maps. Because both
 * read the same table in the same order, the key list and the key handling always agree.
 */
#include "playback/track_keys.h"

#include <QVariantMap>

const QList<TrackKey> &TrackKeys::all()
{
    static const QList<TrackKey> keys = {
        {Qt::Key_NumberSign, false, QStringLiteral("#"), QStringLiteral("Next audio track"), TrackAction::CycleAudio},
        {Qt::Key_J, false, QStringLiteral("J"), QStringLiteral("Next subtitle"), TrackAction::CycleSubtitle},
        {Qt::Key_V, false, QStringLiteral("V"), QStringLiteral("Show or hide subtitles"), TrackAction::ToggleSubtitles},
        {Qt::Key_Z, false, QStringLiteral("Z"), QStringLiteral("Subtitles 100 ms earlier"), TrackAction::SubtitleEarlier},
        {Qt::Key_X, false, QStringLiteral("X"), QStringLiteral("Subtitles 100 ms later"), TrackAction::SubtitleLater},
        {Qt::Key_Z, true, QStringLiteral("Shift+Z"), QStringLiteral("Smaller subtitles"), TrackAction::SubtitleSmaller},
        {Qt::Key_X, true, QStringLiteral("Shift+X"), QStringLiteral("Larger subtitles"), TrackAction::SubtitleLarger},
    };
    return keys;
}

std::optional<TrackAction> TrackKeys::actionFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Any Control, Alt or Meta press is refused before the table is searched, so Ctrl+J gives
    // none. Shift is compared entry by entry: for example, Shift+Z fails the plain Z entry, whose
    // shift is false, and matches the SubtitleSmaller entry.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const bool shift = modifiers & Qt::ShiftModifier;
    for (const TrackKey &entry : all()) {
        // "#" needs Shift on many layouts: only letters tell Shift apart.
        if (entry.key == key && (entry.shift == shift || entry.key == Qt::Key_NumberSign))
            return entry.action;
    }
    return std::nullopt;
}

QVariantList TrackKeys::descriptions()
{
    QVariantList out;
    for (const TrackKey &entry : all())
        out.append(QVariantMap{{QStringLiteral("keys"), entry.shown}, {QStringLiteral("description"), entry.description}});
    return out;
}
