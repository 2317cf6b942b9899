#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

/// One stream of the episode that could be sent to a renderer.
struct CastCandidate {
    QString url;
    /// "hls", "dash", "mp4", a MIME type, or empty (then the address's extension tells).
    QString type;
    friend bool operator==(const CastCandidate &, const CastCandidate &) = default;
};

/// The stream to send and the MIME type its metadata names.
struct StreamChoice {
    CastCandidate stream;
    QString mime;
    /// False when the device's Sink list names none of the candidates' types.
    bool fits = true;
};

/// The MIME type of a candidate, by its type, else by its address's extension; empty when unknown.
[[nodiscard]] QString streamMime(const CastCandidate &candidate);

/// The entries of a ConnectionManager Sink list ("http-get:*:video/mp4:*,...").
[[nodiscard]] QStringList sinkProtocols(const QString &sink);

/// The MIME type to name when the Sink list takes `mime` over HTTP: HLS as the list spells it
/// (its two spellings are one type), else `mime` (a listed QuickTime takes MP4, a "*" takes
/// anything); nothing when the list does not take it.
[[nodiscard]] std::optional<QString> sinkMatch(const QStringList &sink, const QString &mime);

/// The candidates of a cast: `current` first, then each QML candidate ({url, type}) of another
/// address, in order; addresses that are neither http(s) nor an absolute local path are left out.
[[nodiscard]] QList<CastCandidate> castCandidates(const CastCandidate &current, const QVariantList &others);

/// The first candidate the Sink list takes, `candidates`' first one preferred; without a Sink
/// list the first one as it is; when none fits, the first one with `fits` false.
[[nodiscard]] std::optional<StreamChoice> chooseStream(const QList<CastCandidate> &candidates,
                                                       const std::optional<QStringList> &sink);
