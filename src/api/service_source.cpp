/*
 * Holds what the web-based sources share: fetching a subtitle file and reading answer fields as
 * text.
 */
#include "api/service_source.h"
#include "core/history_service.h"
#include "core/web_address.h"
#include "net/net_utils.h"

QCoro::Task<QString> ServiceSource::subtitleText(Subtitle subtitle)
{
    // A non-http address is refused before any request is sent.
    if (!isWebAddress(subtitle.file))
        throw SourceError(QStringLiteral("Failed to load the subtitle"), QStringLiteral("not an http or https address: ") + subtitle.file);
    auto request = NetUtils::get(subtitle.file);
    const QJsonValue answer = co_await std::move(request);
    // An answer that is not a string gives empty subtitle text.
    co_return answer.toString();
}

QString ServiceSource::text(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isNull() || value.isUndefined() ? QString() : HistoryService::idText(value);
}
