/*
 * Builds the requests to the Enime, Kaguya, stream-link and update services, and turns their
 * failed answers into text for the screen. Each request joins a configured base address with an
 * escaped path or query and goes through getFrom. When the base is empty, getFrom answers an empty
 * string without asking. failureText tells that case apart from the others by reading the same
 * setting again.
 */
#include "api/episode_api.h"
#include "core/app_config.h"
#include "net/net_utils.h"
#include "core/toast.h"

#include <QUrl>

namespace {
// Already escaped, so that it stays exactly as the database expects it.
constexpr auto kKaguyaSelect = "select=*%2Cepisodes%3Akaguya_episodes%28*%2Csource%3Akaguya_sources%28*%29%29";

// A value escaped as one path segment or query component: "/", "?", "&" and "#" cannot
// change which request is sent.
QString escaped(const QString &value)
{
    // With no exception characters given, toPercentEncoding escapes everything except unreserved
    // characters, so a slug "a/b" is sent as "a%2Fb" inside a single path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

NetUtils::Headers kaguyaHeaders()
{
    return {{"accept-profile", "public"}, {"apikey", AppConfig::text(QStringLiteral("kaguyaAnonKey")).toUtf8()}};
}

// A request whose service has no address fails as a request without an answer does, quietly:
// the feature is off, AppConfig logged the empty setting once and the screen says so.
QCoro::Task<QJsonValue> getFrom(QString base, QString rest, NetUtils::Headers headers = {})
{
    // The empty-string answer looks just like an answer that never arrived, so callers handle both
    // the same way. failureText separates them only by checking the setting.
    if (base.isEmpty())
        co_return QJsonValue(QString());
    co_return co_await NetUtils::get(base + rest, std::move(headers));
}

QString enime()
{
    return AppConfig::baseUrl(QStringLiteral("enimeBaseUrl"));
}
}

namespace EpisodeApi {

QCoro::Task<QJsonValue> getRecent(int page)
{
    // The page size is fixed at 20 and only Japanese-language episodes are asked for.
    return getFrom(enime(), QStringLiteral("/recent?page=%1&perPage=%2&language=JP").arg(page).arg(20));
}

QCoro::Task<QJsonValue> getEpisodes(int number, QString slug)
{
    return getFrom(enime(), QStringLiteral("/view/") + escaped(slug) + u'/' + QString::number(number));
}

QCoro::Task<QJsonValue> getSource(QString id)
{
    return getFrom(enime(), QStringLiteral("/source/") + escaped(id));
}

QCoro::Task<QJsonValue> getEpisodesFromKaguya(QString mediaId)
{
    const QString rest = QStringLiteral("/rest/v1/kaguya_anime_source?") + QLatin1String(kKaguyaSelect)
                         + QStringLiteral("&mediaId=eq.") + escaped(mediaId);
    return getFrom(AppConfig::baseUrl(QStringLiteral("kaguyaDatabaseUrl")), rest, kaguyaHeaders());
}

QCoro::Task<QJsonValue> getSourcesFromKaguya(QString sourceEpisodeId, QString sourceMediaId, QString sourceId)
{
    const QString rest = QStringLiteral("/server/source?episode_id=") + escaped(sourceEpisodeId)
                         + QStringLiteral("&source_media_id=") + escaped(sourceMediaId) + QStringLiteral("&source_id=")
                         + escaped(sourceId);
    return getFrom(AppConfig::baseUrl(QStringLiteral("kaguyaServerUrl")), rest, kaguyaHeaders());
}

QCoro::Task<QJsonValue> getStreamLink(QString sourceUrl)
{
    return getFrom(AppConfig::baseUrl(QStringLiteral("streamLinkBaseUrl")), QStringLiteral("/generate?url=") + escaped(sourceUrl));
}

QCoro::Task<QJsonValue> checkAppUpdateApi()
{
    // The update address is read as plain text, not through baseUrl, and is used whole with
    // nothing appended.
    return getFrom(AppConfig::text(QStringLiteral("updateMetadataUrl")), QString());
}

QString notConfiguredMessage(const QString &key)
{
    return QStringLiteral("No episode service is configured (setting \"%1\")").arg(key);
}

QString notConfiguredMessage(bool enime)
{
    const QString key = enime ? QStringLiteral("enimeBaseUrl") : QStringLiteral("kaguyaDatabaseUrl");
    // The setting is trimmed, so one holding only spaces counts as unset and gives the message; a
    // configured one gives empty text.
    return AppConfig::value(key).toString().trimmed().isEmpty() ? notConfiguredMessage(key) : QString();
}

QString failureText(const QJsonValue &answer, const QString &key)
{
    // The setting is checked before the answer, because an unset service also answers an empty
    // string, which would otherwise be reported as unreachable.
    if (AppConfig::value(key).toString().trimmed().isEmpty())
        return notConfiguredMessage(key);
    if (answer.isNull())
        return QStringLiteral("The episode service answered with an error");
    if (answer == QJsonValue(QString()))
        return QStringLiteral("Cannot reach the episode service");
    // Any other value lands here, for example an object that lacks the expected field.
    return QStringLiteral("The episode service's answer has no \"data\"");
}

}
