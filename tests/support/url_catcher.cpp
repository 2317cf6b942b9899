/*
 * Registers this object as the desktop handler for http and https addresses for as long as it
 * lives, and records each address that is opened. It passes each address to an optional callback.
 */
#include "support/url_catcher.h"

#include <QDesktopServices>

UrlCatcher::UrlCatcher(std::function<void(const QUrl &)> onUrl)
    : m_onUrl(std::move(onUrl))
{
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void UrlCatcher::open(const QUrl &url)
{
    last = url;
    opened.append(url);
    if (m_onUrl)
        m_onUrl(url);
}
