/*
 * Accepts only a valid http or https URL, in any letter case, with a host.
 */
#include "core/web_address.h"

#include <QUrl>

bool isWebAddress(const QString &address)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
