/*
 * Builds the common answers and looks up a request's headers and query values.
 */
#include "service_types.h"

#include <QUrlQuery>

ServiceResponse ServiceResponse::json(const QByteArray &body, int status)
{
    return {status, "application/json; charset=utf-8", body, {}};
}

ServiceResponse ServiceResponse::text(const QByteArray &body, int status, const QByteArray &type)
{
    return {status, type, body, {}};
}

ServiceResponse ServiceResponse::notFound()
{
    return text("Not Found", 404);
}

QByteArray ServiceRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        // Names compare case-insensitively and the first match wins; a missing header gives an
        // empty array, which looks the same as an empty value.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString ServiceRequest::queryValue(const QString &key) const
{
    // The value comes back percent-decoded; a missing key gives an empty string.
    return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded);
}
