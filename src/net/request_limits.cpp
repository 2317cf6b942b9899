/*
 * Serves the one process-wide set of limits, made on first use. capFor gives otherCap to a
 * trimmed, lowercased content type starting with a bulk prefix, and jsonCap to any other type.
 */
#include "net/request_limits.h"

RequestLimits &RequestLimits::current()
{
    static RequestLimits limits;
    return limits;
}

qint64 RequestLimits::capFor(const QByteArray &contentType) const
{
    const QByteArray type = contentType.trimmed().toLower();
    static const char *const bulk[] = {"text/vtt", "image/", "video/", "audio/", "application/octet-stream",
                                       "application/vnd.apple.mpegurl", "application/dash+xml"};
    for (const char *prefix : bulk) {
        if (type.startsWith(prefix))
            return otherCap;
    }
    return jsonCap;
}
