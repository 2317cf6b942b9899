/*
 * Runs the local HTTP service. Every request that Qt's server routes nowhere else reaches
 * dispatch, which copies it into a ServiceRequest and logs it as one compact JSON line with
 * secrets redacted. The request then goes to the first handler whose prefix it starts with, or
 * else to serveStaticFile. handle keeps the handlers sorted longest prefix first, so the first
 * match is the longest one. The clock is read once per dispatch into m_instant, which now()
 * reports while a handler runs and which is cleared afterwards.
 */
#include "service_host.h"
#include "static_files.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <cstdio>

namespace {
// Sign-in secrets that travel in a query or a form: the log keeps their names, never their values.
const QStringList kSecretFields{QStringLiteral("access_token"), QStringLiteral("refresh_token"), QStringLiteral("code"),
                                QStringLiteral("code_verifier"), QStringLiteral("code_challenge"), QStringLiteral("client_secret")};

// Text holding no secret key comes back unchanged; otherwise it is rebuilt with each secret value
// replaced, e.g. "code=abc&state=x" becomes "code=redacted&state=x".
QString redacted(const QString &form)
{
    QUrlQuery query(form);
    const auto items = query.queryItems(QUrl::FullyEncoded);
    // This first pass only decides whether a rewrite is needed at all.
    bool secret = false;
    for (const auto &[key, value] : items)
        secret = secret || kSecretFields.contains(key);
    if (!secret)
        return form;
    QUrlQuery out;
    for (const auto &[key, value] : items)
        out.addQueryItem(key, kSecretFields.contains(key) ? QStringLiteral("redacted") : value);
    return out.query(QUrl::FullyEncoded);
}
}

ServiceHost::ServiceHost(const QString &dataDir, const QString &logPath)
    : m_dataDir(dataDir)
{
    // With no log path, or a file that failed to open, isOpen stays false and log writes to stderr
    // instead.
    if (!logPath.isEmpty()) {
        m_log.setFileName(logPath);
        m_log.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    // All routing is done in dispatch rather than by Qt's router, so every request is logged the
    // same way.
    m_server.setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        dispatch(request, std::move(responder));
    });
}

void ServiceHost::handle(const QString &prefix, ServiceHandler handler)
{
    m_handlers.append({prefix, std::move(handler)});
    // Sorting after each insert keeps longer prefixes first, e.g. "/anilist/" is tried before
    // "/a".
    std::sort(m_handlers.begin(), m_handlers.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

quint16 ServiceHost::listen(quint16 port)
{
    const quint16 bound = m_server.listen(QHostAddress::LocalHost, port);
    // The base URL is set only on success, so it stays empty when listening failed.
    if (bound)
        m_baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(bound);
    return bound;
}

void ServiceHost::log(const ServiceRequest &request)
{
    QJsonObject headers;
    // Header names are lowercased for the log; a repeated header keeps only its last value,
    // because QJsonObject::insert overwrites.
    for (const auto &[key, value] : request.headers)
        headers.insert(QString::fromLatin1(key).toLower(),
                       // A bearer token is a secret: the log says only that one was sent.
                       key.compare("authorization", Qt::CaseInsensitive) == 0 ? QStringLiteral("redacted")
                                                                               : QString::fromUtf8(value));
    const QJsonObject line{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                           {QStringLiteral("path"), request.encodedPath},
                           {QStringLiteral("query"), redacted(request.query)},
                           {QStringLiteral("headers"), headers},
                           {QStringLiteral("body"), redacted(QString::fromUtf8(request.body))}};
    // One line per request, flushed at once so the file can be read while the service runs.
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    if (m_log.isOpen()) {
        m_log.write(text);
        m_log.flush();
    } else {
        std::fputs(text.constData(), stderr);
    }
}

void ServiceHost::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    ServiceRequest req;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: req.method = "GET"; break;
    case QHttpServerRequest::Method::Post: req.method = "POST"; break;
    case QHttpServerRequest::Method::Head: req.method = "HEAD"; break;
    case QHttpServerRequest::Method::Options: req.method = "OPTIONS"; break;
    case QHttpServerRequest::Method::Patch: req.method = "PATCH"; break;
    case QHttpServerRequest::Method::Delete: req.method = "DELETE"; break;
    // Methods not listed here reach handlers as "OTHER".
    default: req.method = "OTHER"; break;
    }
    req.path = request.url().path(QUrl::FullyDecoded);
    req.encodedPath = request.url().path(QUrl::FullyEncoded);
    req.query = request.url().query(QUrl::FullyEncoded);
    req.headers = request.headers();
    req.body = request.body();
    log(req);

    // Reading the clock once means every now() call made during this handler returns the same
    // instant; the reset afterwards makes now() read the clock live again.
    m_instant = m_clock();
    ServiceResponse response = ServiceResponse::notFound();
    bool handled = false;
    for (const auto &[prefix, handler] : std::as_const(m_handlers)) {
        if (req.path.startsWith(prefix)) {
            response = handler(req);
            handled = true;
            break;
        }
    }
    if (!handled)
        response = serveStaticFile(m_dataDir, req);
    m_instant.reset();

    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    responder.writeHeader("Content-Type", response.contentType);
    // Content-Length is the full body size even for HEAD, where only the body itself is dropped.
    responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    responder.writeHeader("Access-Control-Allow-Origin", "*");
    for (const auto &[name, value] : std::as_const(response.headers))
        responder.writeHeader(name, value);
    responder.writeBody(req.method == "HEAD" ? QByteArray() : response.body);
}
