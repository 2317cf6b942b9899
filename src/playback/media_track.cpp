/*
 * Turns mpv's "track-list" node into MediaTrack values and offers labels and filters over them.
 * parseTrackList walks the array and hands each map entry to trackOf. trackOf reads known keys by
 * name and ignores other keys and values of the wrong format. Only tracks with a positive id and a
 * type are kept. tracksOfType and selectedTrackId filter a parsed list.
 */
#include "playback/media_track.h"

#include <QLocale>
#include <mpv/client.h>

namespace {
QString languageName(const QString &code)
{
    if (code.isEmpty())
        return {};
    // AnyLanguageCode accepts both two- and three-letter ISO 639 codes, so "ja" and "jpn" both
    // give "Japanese".
    const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::AnyLanguageCode);
    // Codes Qt does not know (a typo, "und") are shown as they are.
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code;
    return QLocale::languageToString(language);
}

QString text(const mpv_node &value)
{
    // Any other format gives an empty string, so a field of the wrong type reads as missing.
    return value.format == MPV_FORMAT_STRING ? QString::fromUtf8(value.u.string) : QString();
}

bool flag(const mpv_node &value)
{
    return value.format == MPV_FORMAT_FLAG && value.u.flag;
}

MediaTrack trackOf(const mpv_node_list &map)
{
    MediaTrack track;
    for (int i = 0; i < map.num; ++i) {
        const QByteArray key(map.keys[i]);
        const mpv_node &value = map.values[i];
        // An id in another format leaves 0, which makes parseTrackList drop the track.
        if (key == "id" && value.format == MPV_FORMAT_INT64)
            track.id = int(value.u.int64);
        else if (key == "type")
            track.type = text(value);
        else if (key == "lang")
            track.lang = text(value);
        else if (key == "title")
            track.title = text(value);
        else if (key == "codec")
            track.codec = text(value);
        else if (key == "external")
            track.external = flag(value);
        else if (key == "default")
            track.isDefault = flag(value);
        else if (key == "selected")
            track.selected = flag(value);
    }
    return track;
}
}

QString MediaTrack::label() const
{
    const QString language = languageName(lang);
    // Examples: lang "jpn" and title "Original" give "Japanese · Original"; title "Japanese" gives
    // just "Japanese"; neither gives "Track 3".
    if (!language.isEmpty() && !title.isEmpty() && title != language)
        return language + QStringLiteral(" · ") + title;
    if (!language.isEmpty())
        return language;
    return title.isEmpty() ? QStringLiteral("Track %1").arg(id) : title;
}

QString MediaTrack::formatName() const
{
    if (type != QLatin1String("sub"))
        return {};
    if (codec == QLatin1String("subrip"))
        return QStringLiteral("SRT");
    if (codec == QLatin1String("webvtt"))
        return QStringLiteral("WebVTT");
    // Other codecs are shown upper-cased: "ass" gives "ASS".
    return codec.toUpper();
}

QList<MediaTrack> parseTrackList(const mpv_node &node)
{
    QList<MediaTrack> tracks;
    // A null list pointer is treated as an empty list.
    if (node.format != MPV_FORMAT_NODE_ARRAY || !node.u.list)
        return tracks;
    for (int i = 0; i < node.u.list->num; ++i) {
        const mpv_node &entry = node.u.list->values[i];
        if (entry.format != MPV_FORMAT_NODE_MAP || !entry.u.list)
            continue;
        const MediaTrack track = trackOf(*entry.u.list);
        if (track.id > 0 && !track.type.isEmpty())
            tracks.append(track);
    }
    return tracks;
}

QList<MediaTrack> tracksOfType(const QList<MediaTrack> &tracks, const QString &type)
{
    QList<MediaTrack> out;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(out), [&type](const MediaTrack &t) { return t.type == type; });
    return out;
}

int selectedTrackId(const QList<MediaTrack> &tracks, const QString &type)
{
    for (const MediaTrack &track : tracks) {
        if (track.type == type && track.selected)
            return track.id;
    }
    // Parsed ids are always positive, so 0 cannot be mistaken for a real track.
    return 0;
}
