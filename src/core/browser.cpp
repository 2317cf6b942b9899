/*
 * Checks an address and hands it to the platform's default browser through QDesktopServices. Every
 * failure becomes one logged warning and a false result, never an exception.
 */
#include "core/browser.h"
#include "core/log.h"

#include <QDesktopServices>
#include <QUrl>

QCoro::Task<bool> openChromeSafariBrowser(QString url)
{
    // StrictMode rejects invalid characters instead of repairing them, and trimming first keeps
    // surrounding blanks from failing the check.
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    QString error;
    if (!address.isValid())
        error = QStringLiteral("invalid address ") + url;
    else if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))
        error = QStringLiteral("unsupported scheme ") + address.scheme();
    else if (!QDesktopServices::openUrl(address))
        error = QStringLiteral("the platform could not open ") + address.toString();
    if (!error.isEmpty()) {
        qCWarning(lcApp).noquote() << "openChromeSafariBrowser error:" << error;
        co_return false;
    }
    co_return true;
}
