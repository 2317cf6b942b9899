#pragma once
#include <QByteArray>
#include <chrono>

/// The bounds every request runs under. One process-wide set; tests shorten the times.
struct RequestLimits {
    /// A transfer that makes no progress for this long is aborted.
    std::chrono::milliseconds transferTimeout{20000};
    /// A catalogue or episode-service answer not complete after this long is aborted, however
    /// steadily it trickles in.
    std::chrono::milliseconds answerDeadline{30000};
    /// The same total bound for a picture.
    std::chrono::milliseconds imageDeadline{60000};
    /// Largest answer read as JSON (and anything else that is not a known bulk type).
    qint64 jsonCap = 16LL * 1024 * 1024;
    /// Largest answer of a bulk type (subtitles, pictures, media, octet streams).
    qint64 otherCap = 64LL * 1024 * 1024;
    /// How often a 429 or 503 answer with Retry-After is sent again.
    int maxRetries = 3;
    /// A Retry-After asking for a longer wait than this is not waited for: the failure is shown.
    std::chrono::milliseconds longestRetryWait{60000};

    /// The limits in force.
    [[nodiscard]] static RequestLimits &current();
    /// The size cap for an answer of this content type.
    [[nodiscard]] qint64 capFor(const QByteArray &contentType) const;
};
