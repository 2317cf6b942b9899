#pragma once
#include "cast/remux.h"
#include "cast/stream_choice.h"

#include <QList>
#include <optional>

/// One way of sending a stream of the episode to a renderer.
struct CastSending {
    enum class Via {
        Direct,     ///< the http(s) address as it is
        RelayFile,  ///< a local file, served as it is by the relay
        RelayRemux, ///< remuxed by the relay into `format`
    };
    CastCandidate source;
    Via via = Via::Direct;
    RemuxFormat format = RemuxFormat::MpegTs;
    /// The MIME type the metadata and the relay name, as the renderer's Sink list spells it.
    QString mime;
    /// False when the Sink list names none of the episode's types (sent all the same).
    bool fits = true;
    friend bool operator==(const CastSending &, const CastSending &) = default;
};

/// True for an HLS or DASH stream.
[[nodiscard]] bool isManifest(const CastCandidate &candidate);
/// True for a local file (an absolute path or a file: URL), which only the relay may serve.
[[nodiscard]] bool isLocalFile(const CastCandidate &candidate);
/// The local path of a local file candidate.
[[nodiscard]] QString localPath(const CastCandidate &candidate);

/// What to try, in order: each progressive stream the Sink list takes, as it is (a local file
/// through the relay); then each stream the relay can remux into a container the list takes
/// (MPEG-TS before Matroska before MP4); then the manifests the list takes as they are. Without
/// a Sink list every type counts as taken. When the list takes nothing, the first candidate as
/// it is, with `fits` false. Without `relay`, only addresses sent as they are count.
[[nodiscard]] QList<CastSending> planCast(const QList<CastCandidate> &candidates, const std::optional<QStringList> &sink,
                                          bool relay = true);
