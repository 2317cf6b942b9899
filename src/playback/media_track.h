#pragma once
#include <QList>
#include <QString>

struct mpv_node;

/// One track of the file mpv plays, as its "track-list" reports it.
struct MediaTrack {
    /// mpv's id within the track's type (the value of "aid" or "sid").
    int id = 0;
    /// "audio", "video" or "sub".
    QString type;
    /// Language code as the file gives it ("jpn", "en"); may be empty.
    QString lang;
    QString title;
    /// mpv's codec name ("aac", "ass", "subrip").
    QString codec;
    /// Loaded from a file beside the media rather than from inside it.
    bool external = false;
    bool isDefault = false;
    bool selected = false;

    /// What a selector shows: the language's name and the title ("Japanese · Original"), either
    /// alone when the other is missing, or "Track N".
    [[nodiscard]] QString label() const;
    /// The subtitle format a person knows it by ("ASS", "SRT"); empty for other tracks.
    [[nodiscard]] QString formatName() const;
    bool operator==(const MediaTrack &) const = default;
};

/// The tracks of an mpv "track-list" node; anything of another shape is skipped.
[[nodiscard]] QList<MediaTrack> parseTrackList(const mpv_node &node);
/// The tracks of `type`, in mpv's order.
[[nodiscard]] QList<MediaTrack> tracksOfType(const QList<MediaTrack> &tracks, const QString &type);
/// The id of the selected track of `type`; 0 for none.
[[nodiscard]] int selectedTrackId(const QList<MediaTrack> &tracks, const QString &type);
