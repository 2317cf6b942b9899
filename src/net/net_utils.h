#pragma once
#include "net/http_client.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonValue>
#include <QList>
#include <utility>

/// The one way plain REST requests are sent.
namespace NetUtils {
using Headers = QList<std::pair<QByteArray, QByteArray>>;

/// GET with the fixed headers. Answers the decoded JSON for a status 200..399 (the body text when
/// it is no JSON or is WebVTT), an empty text after a network failure ("Http Error" toast), or
/// null after any other status (the body shown as a toast). A WebVTT body that is not UTF-8 throws.
QCoro::Task<QJsonValue> get(QString url, Headers headers = {});

/// The shared client, made on first use.
HttpClient &httpClient();

/// Decodes a success body as `get` does (exposed for tests and fuzzing).
[[nodiscard]] QJsonValue decodeSuccessBody(const QByteArray &body, const QByteArray &contentType);
/// The body as text by the content type's charset; UTF-8 when none is named.
[[nodiscard]] QString decodeText(const QByteArray &body, const QByteArray &contentType);
}
