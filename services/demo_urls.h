#pragma once
#include <QString>

/// The addresses of the generated pictures and pages; every answer builds them from the
/// host's own base address so that they are absolute.
namespace DemoUrls {
/// Cover sizes: "xl" (extraLarge), "l" (large), "m" (medium).
inline QString cover(const QString &base, int id, const QString &size)
{
    return QStringLiteral("%1/images/cover/%2-%3.png").arg(base).arg(id).arg(size);
}
inline QString banner(const QString &base, int id) { return QStringLiteral("%1/images/banner/%2.png").arg(base).arg(id); }
inline QString character(const QString &base, int id)
{
    return QStringLiteral("%1/images/character/%2.png").arg(base).arg(id);
}
inline QString staff(const QString &base, int id) { return QStringLiteral("%1/images/staff/%2.png").arg(base).arg(id); }
inline QString episode(const QString &base, const QString &slug, int number)
{
    return QStringLiteral("%1/images/episode/%2-%3.png").arg(base, slug).arg(number);
}
inline QString sitePage(const QString &base, int id) { return QStringLiteral("%1/anilist/anime/%2").arg(base).arg(id); }
inline QString hlsStream(const QString &base) { return base + QStringLiteral("/media/hls/index.m3u8"); }
inline QString dashStream(const QString &base) { return base + QStringLiteral("/media/dash/manifest.mpd"); }
inline QString mp4Stream(const QString &base) { return base + QStringLiteral("/media/demo.mp4"); }
/// HLS whose audio comes in two renditions (Japanese, English).
inline QString dualAudioStream(const QString &base) { return base + QStringLiteral("/media/dual/index.m3u8"); }
/// MKV with two titled audio tracks, an ASS and an SRT subtitle track.
inline QString tracksFile(const QString &base) { return base + QStringLiteral("/media/tracks.mkv"); }
inline QString brokenStream(const QString &base) { return base + QStringLiteral("/media/broken.m3u8"); }
inline QString subtitle(const QString &base, const QString &lang) { return QStringLiteral("%1/subs/%2.vtt").arg(base, lang); }
}
