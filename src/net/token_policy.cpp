/*
 * Allows a token over https with a host, or over http only to a literal loopback address; a name
 * such as "localhost" parses as a null address and is refused.
 */
#include "net/token_policy.h"

#include <QHostAddress>

bool mayCarryToken(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}
