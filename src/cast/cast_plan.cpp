/*
 * Orders the ways an episode's candidate streams can be sent to a renderer. Each candidate is
 * checked against the renderer's Sink list through taken, which also gives the MIME type to
 * announce. planCast collects progressive sendings, relay remuxes and manifests in three lists and
 * joins them in that order. Relay sendings are dropped when no relay exists, and a last fallback
 * sends one candidate as it is.
 */
#include "cast/cast_plan.h"
#include "core/web_address.h"

#include <QDir>
#include <QUrl>

namespace {
const QString kHls = QStringLiteral("application/vnd.apple.mpegurl");
const QString kDash = QStringLiteral("application/dash+xml");

// Without a Sink list, any non-empty MIME type counts as taken, as itself. With a list, sinkMatch
// decides and gives the type as the list spells it.
std::optional<QString> taken(const std::optional<QStringList> &sink, const QString &mime)
{
    if (!sink)
        return mime.isEmpty() ? std::nullopt : std::optional(mime);
    return sinkMatch(*sink, mime);
}

CastSending::Via directVia(const CastCandidate &candidate)
{
    return isLocalFile(candidate) ? CastSending::Via::RelayFile : CastSending::Via::Direct;
}

// The remux of `candidate` into the first container the list takes.
std::optional<CastSending> remuxOf(const CastCandidate &candidate, const std::optional<QStringList> &sink)
{
    for (const RemuxFormat format : {RemuxFormat::MpegTs, RemuxFormat::Matroska, RemuxFormat::FragmentedMp4}) {
        if (const auto mime = taken(sink, QString::fromLatin1(remuxMime(format))))
            return CastSending{candidate, CastSending::Via::RelayRemux, format, *mime, true};
    }
    // None when the list takes none of the three containers.
    return std::nullopt;
}
}

bool isManifest(const CastCandidate &candidate)
{
    const QString mime = streamMime(candidate);
    return mime == kHls || mime == kDash;
}

bool isLocalFile(const CastCandidate &candidate)
{
    const QUrl url(candidate.url);
    // A bare absolute path counts as local unless isWebAddress claims it.
    return url.isLocalFile() || (QDir::isAbsolutePath(candidate.url) && !isWebAddress(candidate.url));
}

QString localPath(const CastCandidate &candidate)
{
    const QUrl url(candidate.url);
    return url.isLocalFile() ? url.toLocalFile() : candidate.url;
}

QList<CastSending> planCast(const QList<CastCandidate> &candidates, const std::optional<QStringList> &sink, bool relay)
{
    QList<CastSending> progressive;
    QList<CastSending> remuxes;
    QList<CastSending> manifests;
    for (const CastCandidate &candidate : candidates) {
        if (!isWebAddress(candidate.url) && !isLocalFile(candidate))
            continue;
        const auto asItIs = taken(sink, streamMime(candidate));
        if (asItIs && isManifest(candidate))
            manifests.append({candidate, CastSending::Via::Direct, {}, *asItIs, true});
        else if (asItIs)
            progressive.append({candidate, directVia(candidate), {}, *asItIs, true});
        // A manifest taken as it is still gets a remux sending, which lands before all manifests.
        // A progressive stream taken as it is gets none.
        if (!asItIs || isManifest(candidate)) {
            if (auto remux = remuxOf(candidate, sink))
                remuxes.append(*remux);
        }
    }
    QList<CastSending> out = progressive + remuxes + manifests;
    if (!relay)
        out.removeIf([](const CastSending &s) { return s.via != CastSending::Via::Direct; });
    // Fallback: the first candidate that can be sent at all, as it is, with its own MIME type and
    // fits false. Local files qualify only with a relay.
    if (out.isEmpty()) {
        for (const CastCandidate &candidate : candidates) {
            if (isWebAddress(candidate.url) || (relay && isLocalFile(candidate)))
                return {{candidate, directVia(candidate), {}, streamMime(candidate), false}};
        }
    }
    return out;
}
