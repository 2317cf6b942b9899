/*
 * Sends GET and SOAP POST requests to devices through one shared client that uses no proxy.
 * requestFor turns off redirects and sets the user agent. finish attaches a deadline and a size
 * bound, waits for the reply and folds the outcome into a DeviceReply. Aborts it caused are
 * reported with their own text; any reply that carries an HTTP status, whatever its value, counts
 * as answered.
 */
#include "cast/device_http.h"
#include "cast/safe_xml.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest request(url);
    // With the manual policy a 3xx reply is handed back as it is and never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(DeviceHttp::userAgent));
    return request;
}

// Shared by the abort handlers and finish, so finish can tell its own aborts from network
// failures.
struct Limits {
    bool timedOut = false;
    bool tooLarge = false;
};

// Aborts the reply when it runs past the deadline or grows past the size bound.
std::shared_ptr<Limits> bound(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    auto limits = std::make_shared<Limits>();
    // Parented to the reply, the timer is deleted with it; its one deadline covers the whole
    // exchange, not each read.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply, limits] {
        limits->timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, deadline, &QTimer::stop);
    deadline->start(timeout);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limits](qint64 received, qint64 total) {
        // Either the bytes received or the announced total can trip the bound; total is -1 when
        // unknown, so it never trips on its own.
        if (received > SafeXmlReader::maxBytes || total > SafeXmlReader::maxBytes) {
            limits->tooLarge = true;
            reply->abort();
        }
    });
    return limits;
}

QCoro::Task<DeviceReply> finish(QNetworkReply *reply, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Limits> limits = bound(reply, timeout);
    co_await reply;
    reply->deleteLater();
    DeviceReply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The limit flags are checked before the status, since an abort after the headers may still
    // leave a status behind.
    if (limits->timedOut) {
        // A timeout of 10000 ms reads "within 10 s".
        out.failure = QStringLiteral("The device did not answer within %1 s").arg(timeout.count() / 1000.0);
    } else if (limits->tooLarge) {
        out.failure = QStringLiteral("The device's answer is larger than %1 KiB").arg(SafeXmlReader::maxBytes / 1024);
    } else if (!status.isValid()) {
        out.failure = reply->errorString();
    } else {
        out.status = status.toInt();
        out.reason = QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        out.body = reply->readAll();
    }
    co_return out;
}
}

QNetworkAccessManager *DeviceHttp::network()
{
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager();
        m->setProxy(QNetworkProxy::NoProxy);  // devices are on the local network
        return m;
    }();
    return manager;
}

QCoro::Task<DeviceReply> DeviceHttp::get(QUrl url, std::chrono::milliseconds timeout)
{
    return finish(network()->get(requestFor(url)), timeout);
}

QCoro::Task<DeviceReply> DeviceHttp::postSoap(QUrl url, QByteArray soapAction, QByteArray body,
                                              std::chrono::milliseconds timeout)
{
    QNetworkRequest request = requestFor(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml; charset=\"utf-8\""));
    request.setRawHeader("SOAPACTION", soapAction);
    return finish(network()->post(request, body), timeout);
}
