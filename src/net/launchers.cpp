/*
 * Opens addresses outside the application from QML. Web addresses and settings go to the desktop's
 * default handler, and the group link is chosen by asking xdg-mime whether a handler for its
 * scheme exists. A single instance, made on first use, is handed to QML and stays owned by C++.
 */
#include "net/launchers.h"
#include "core/app_config.h"
#include "core/log.h"
#include "core/setting_check.h"
#include "core/web_address.h"

#include "core/guard.h"

#include <QCoro/QCoroProcess>
#include <QDesktopServices>
#include <QProcess>
#include <QQmlEngine>
#include <QUrlQuery>

Launchers *Launchers::instance()
{
    static Launchers *launchers = new Launchers();
    return launchers;
}

Launchers *Launchers::create(QQmlEngine *, QJSEngine *)
{
    // Without C++ ownership the QML engine could delete the shared instance when it drops the
    // singleton.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

bool Launchers::openChromeSafariBrowser(const QString &url)
{
    QString text = url;
    // Only leading whitespace is stripped; trailing blanks stay in the address.
    while (!text.isEmpty() && text.front().isSpace())
        text.remove(0, 1);
    const QUrl parsed(text, QUrl::StrictMode);
    QString error;
    // The error names the address as it was passed in, before stripping.
    if (!isWebAddress(text))
        error = QStringLiteral("the browser view accepts only http and https addresses: ") + url;
    else if (!QDesktopServices::openUrl(parsed))
        error = QStringLiteral("the desktop could not open ") + text;
    if (error.isEmpty())
        return true;
    qCWarning(lcUi).noquote() << "openChromeSafariBrowser error: " + error;
    return false;
}

bool Launchers::openSetting(const QString &key)
{
    return requireSetting(key, QStringLiteral("This link")) && openChromeSafariBrowser(AppConfig::text(key));
}

QUrl Launchers::groupCardUrl()
{
    QUrl url(QStringLiteral("mqqapi://card/show_pslcard"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("src_type"), QStringLiteral("internal"));
    query.addQueryItem(QStringLiteral("version"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("uin"), AppConfig::text(QStringLiteral("qqGroupNumber")));
    query.addQueryItem(QStringLiteral("card_type"), QStringLiteral("group"));
    query.addQueryItem(QStringLiteral("source"), QStringLiteral("qrcode"));
    url.setQuery(query);
    return url;
}

QUrl Launchers::joinPageUrl()
{
    QUrl url(AppConfig::text(QStringLiteral("qqJoinPageUrl")));
    // Built from the configured page, so any query the page already carries is kept and the two
    // items are appended to it.
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("_wv"), QStringLiteral("1027"));
    query.addQueryItem(QStringLiteral("k"), AppConfig::text(QStringLiteral("qqJoinKey")));
    url.setQuery(query);
    return url;
}

QCoro::Task<bool> Launchers::hasSchemeHandler(QString scheme)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    // The wait suspends this coroutine, not the event loop. After 3 s the process is killed and
    // given 100 ms to end.
    const bool finished = co_await qCoro(query).waitForFinished(std::chrono::seconds(3));
    if (!finished) {
        query.kill();
        query.waitForFinished(100);
        co_return false;
    }
    // A handler counts only when xdg-mime ran to a zero exit and printed a non-empty name.
    co_return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
}

QCoro::Task<> Launchers::openGroup()
{
    const bool hasHandler = co_await hasSchemeHandler(QStringLiteral("mqqapi"));
    QDesktopServices::openUrl(hasHandler ? groupCardUrl() : joinPageUrl());
}

void Launchers::launchQQ()
{
    for (const QString &key : {QStringLiteral("qqGroupNumber"), QStringLiteral("qqJoinPageUrl"), QStringLiteral("qqJoinKey")}) {
        // Returns at the first missing setting, so at most one is reported and nothing is opened.
        if (!requireSetting(key, QStringLiteral("This link")))
            return;
    }
    spawn(openGroup());
}
