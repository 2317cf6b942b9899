/*
 * Sends GET requests through one shared HttpClient and turns each answer into a QJsonValue. A
 * network failure is logged and toasted and yields an empty text; a status of 200 to 399 goes
 * through decodeSuccessBody; any other status shows its decoded body as a toast and yields null.
 * decodeSuccessBody decodes WebVTT strictly as UTF-8. Other bodies are decoded by the Content-Type
 * charset, then parsed as JSON when they can be, else kept as text.
 */
#include "net/net_utils.h"
#include "core/guard.h"
#include "core/log.h"
#include "net/bounded_request.h"
#include "core/toast.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUrl>

namespace {
// Returns the unquoted charset parameter, so `text/html; Charset="ISO-8859-1"` gives `ISO-8859-1`;
// empty when the type names none.
QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // Starts at 1 because part 0 is the media type itself.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        if (part.toLower().startsWith("charset=")) {
            // mid(8) skips the eight characters of "charset=".
            QByteArray name = part.mid(8).trimmed();
            // Quotes are stripped only in pairs; a lone leading quote stays in the name.
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            return name;
        }
    }
    return {};
}

// JSON of any kind, scalars included: the text is wrapped in a list of exactly one element.
std::optional<QJsonValue> parseJson(const QString &text)
{
    QJsonParseError error{};
    // QJsonDocument only parses an array or object at top level, so wrapping lets scalars such as
    // `42` or `"x"` through.
    const QJsonDocument doc = QJsonDocument::fromJson((u'[' + text + u']').toUtf8(), &error);
    // The size check rejects text that is several values, such as `1,2`, which the wrapping would
    // turn into the valid `[1,2]`.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

void reportNetworkFailure(const QString &error)
{
    qCWarning(lcNet).noquote() << "Network Error " + error;
    // Only the too-large failure is shown as it is; every other failure text goes to the log and
    // the toast says "Http Error".
    showPrimaryToast(error == BoundedRequest::kTooLarge ? error : QStringLiteral("Http Error"));
}
}

HttpClient &NetUtils::httpClient()
{
    // Made on the first call and kept for the rest of the process; the client below is built on
    // it.
    static QNetworkAccessManager *manager = new QNetworkAccessManager();
    static HttpClient client(manager);
    return client;
}

QString NetUtils::decodeText(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (charset.isEmpty())
        return QString::fromUtf8(body);  // JSON is UTF-8 unless the answer says otherwise
    QStringDecoder decoder(charset.constData());
    // An unknown charset name leaves the decoder invalid; Latin-1 maps each byte to one character,
    // so this fallback cannot fail.
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}

QJsonValue NetUtils::decodeSuccessBody(const QByteArray &body, const QByteArray &contentType)
{
    // contains() also matches types with parameters, such as `text/vtt; charset=utf-8`.
    if (contentType.contains("text/vtt")) {
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = strict.decode(body);
        // One bad byte fails the whole body rather than being replaced.
        if (strict.hasError())
            throw KetraError(QStringLiteral("FormatException: Invalid UTF-8 byte in WebVTT answer"));
        // WebVTT is never tried as JSON, so a body such as `123` stays text.
        return text;
    }
    const QString text = decodeText(body, contentType);
    // For example `{"a":1}` gives an object, while `hello` fails to parse and comes back as the
    // text "hello".
    if (auto json = parseJson(text))
        return *json;
    return text;
}

QCoro::Task<QJsonValue> NetUtils::get(QString url, Headers headers)
{
    qCInfo(lcNet).noquote() << "http GET " + url + " null";
    const QUrl parsed(url, QUrl::StrictMode);
    // Relative URLs such as `/api` parse but have no scheme or host, so they are refused here
    // before any request.
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty()) {
        reportNetworkFailure(QStringLiteral("Invalid URL: ") + url);
        co_return QJsonValue(QString());
    }
    QNetworkRequest request(parsed);
    // setRawHeader replaces an existing header, so for a repeated name the last pair wins.
    for (const auto &[name, value] : std::as_const(headers))
        request.setRawHeader(name, value);
    const HttpAnswer answer = co_await httpClient().send(request);
    if (!answer.answered()) {
        reportNetworkFailure(answer.failure);
        co_return QJsonValue(QString());
    }
    // Redirect statuses 3xx count as success here and their bodies are decoded.
    if (answer.status >= 200 && answer.status < 400)
        co_return decodeSuccessBody(answer.body, answer.contentType);
    showPrimaryToast(decodeText(answer.body, answer.contentType));
    co_return QJsonValue(QJsonValue::Null);
}
