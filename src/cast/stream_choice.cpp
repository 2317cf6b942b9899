/*
 * Picks which stream of an episode to send to a renderer and which MIME type to name for it.
 * castCandidates gathers castable addresses, the current one first, and streamMime guesses each
 * one's type from its type field or extension. sinkMatch compares that type with the renderer's
 * Sink entries through canonicalMime. chooseStream returns the first match, or else the first
 * candidate marked as not fitting.
 */
#include "cast/stream_choice.h"
#include "core/web_address.h"

#include <QDir>
#include <QUrl>
#include <QVariantMap>

namespace {
const QString kHlsMime = QStringLiteral("application/vnd.apple.mpegurl");

QString mimeOfType(const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("hls") || t == QLatin1String("m3u8"))
        return kHlsMime;
    if (t == QLatin1String("dash") || t == QLatin1String("mpd"))
        return QStringLiteral("application/dash+xml");
    if (t == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    // Any other type holding a slash is taken as a lowercased MIME type; "ts" or "mkv" gives
    // empty, so the extension decides.
    return t.contains(QLatin1Char('/')) ? t : QString();
}

QString mimeOfExtension(const QString &url)
{
    // Only the URL's path is checked, so a query like "?x=.mp4" does not count, while "A.M3U8"
    // matches after lowercasing.
    const QString path = QUrl(url).path().toLower();
    const std::pair<const char *, const char *> kinds[] = {
        {".m3u8", "application/vnd.apple.mpegurl"}, {".mpd", "application/dash+xml"}, {".mp4", "video/mp4"},
        {".m4v", "video/mp4"}, {".mkv", "video/x-matroska"}, {".webm", "video/webm"}, {".ts", "video/mp2t"}};
    for (const auto &[extension, mime] : kinds) {
        if (path.endsWith(QLatin1String(extension)))
            return QLatin1String(mime);
    }
    return {};
}

// HLS goes by two names; renderers list one or the other. GStreamer-based renderers (gmediarender)
// name MP4 by its demuxer's type, QuickTime's, and play MP4 while never listing video/mp4.
QString canonicalMime(const QString &mime)
{
    const QString m = mime.trimmed().toLower();
    if (m == QLatin1String("application/x-mpegurl"))
        return kHlsMime;
    // MPEG-TS and Matroska go by several names too (GStreamer says "video/mpegts").
    if (m == QLatin1String("video/mpegts") || m == QLatin1String("video/vnd.dlna.mpeg-tts"))
        return QStringLiteral("video/mp2t");
    if (m == QLatin1String("video/x-mkv"))
        return QStringLiteral("video/x-matroska");
    return m == QLatin1String("video/quicktime") ? QStringLiteral("video/mp4") : m;
}
}

QString streamMime(const CastCandidate &candidate)
{
    const QString byType = mimeOfType(candidate.type);
    return byType.isEmpty() ? mimeOfExtension(candidate.url) : byType;
}

QStringList sinkProtocols(const QString &sink)
{
    QStringList out;
    for (const QString &entry : sink.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!entry.trimmed().isEmpty())
            out.append(entry.trimmed());
    }
    return out;
}

std::optional<QString> sinkMatch(const QStringList &sink, const QString &mime)
{
    const QString wanted = canonicalMime(mime);
    for (const QString &entry : sink) {
        // Entries without exactly four colon-separated fields are skipped, so one whose fourth
        // field itself holds a colon never matches.
        const QStringList fields = entry.split(QLatin1Char(':'));
        if (fields.size() != 4)
            continue;
        const QString protocol = fields.at(0).trimmed().toLower();
        if (protocol != QLatin1String("http-get") && protocol != QLatin1String("*"))
            continue;
        const QString listed = fields.at(2).trimmed();
        // A wildcard takes even an unknown, empty mime and returns it unchanged.
        if (listed == QLatin1String("*"))
            return mime;
        // HLS is named as the device spells it; MP4 stays MP4 when the device lists QuickTime.
        if (!wanted.isEmpty() && canonicalMime(listed) == wanted)
            return listed.compare(QLatin1String("video/quicktime"), Qt::CaseInsensitive) == 0 ? mime : listed;
    }
    return std::nullopt;
}

QList<CastCandidate> castCandidates(const CastCandidate &current, const QVariantList &others)
{
    // A local file goes only through the relay, which serves that file alone.
    const auto castable = [](const QString &url) { return isWebAddress(url) || QDir::isAbsolutePath(url); };
    QList<CastCandidate> out;
    if (castable(current.url))
        out.append(current);
    for (const QVariant &value : others) {
        const QVariantMap map = value.toMap();
        const CastCandidate candidate{map.value(QStringLiteral("url")).toString(),
                                      map.value(QStringLiteral("type")).toString()};
        // The current address and repeats of an earlier one are skipped, so each URL appears once.
        if (!castable(candidate.url) || candidate.url == current.url)
            continue;
        if (std::none_of(out.cbegin(), out.cend(), [&](const CastCandidate &c) { return c.url == candidate.url; }))
            out.append(candidate);
    }
    return out;
}

std::optional<StreamChoice> chooseStream(const QList<CastCandidate> &candidates, const std::optional<QStringList> &sink)
{
    if (candidates.isEmpty())
        return std::nullopt;
    // With no Sink list nothing can be checked, so the first candidate counts as fitting with its
    // guessed type, which may be empty.
    if (!sink)
        return StreamChoice{candidates.first(), streamMime(candidates.first()), true};
    for (const CastCandidate &candidate : candidates) {
        if (const auto listed = sinkMatch(*sink, streamMime(candidate)))
            return StreamChoice{candidate, *listed, true};
    }
    return StreamChoice{candidates.first(), streamMime(candidates.first()), false};
}
