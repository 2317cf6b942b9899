#include "account/loopback_redirect.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <array>

namespace {
// A browser does not send an address's fragment to the server, so this script reads it and posts
// it; when there is no fragment it posts the query, where a code flow's fields come.
const QByteArray kCallbackPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Ketra</title></head>
<body><p id="state">Signing in…</p><script>
fetch('/callback', {method: 'POST', headers: {'Content-Type': 'application/x-www-form-urlencoded'},
                    body: location.hash.slice(1) || location.search.slice(1)})
  .then(function () { document.getElementById('state').textContent = 'Signed in. You can close this page.'; });
</script></body></html>)";

// 128 random bits, in a form that needs no escaping in an address.
QString randomState()
{
    // Four 32-bit words from the system generator, hex-encoded into 32 characters.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->generate(words.begin(), words.end());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), sizeof words).toHex());
}

void answer(QHttpServerResponder &responder, QHttpServerResponder::StatusCode status, const QByteArray &type,
            const QByteArray &body)
{
    responder.write(body, type, status);
}
}

LoopbackRedirect::LoopbackRedirect(QObject *parent)
    : QObject(parent)
{
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(kTimeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        close();
        emit failed(QStringLiteral("%1 sign-in timed out").arg(m_serviceName));
    });
}

LoopbackRedirect::~LoopbackRedirect() = default;

bool LoopbackRedirect::listen(quint16 port)
{
    // A repeated listen drops the previous server, timer and state first.
    close();
    m_server = std::make_unique<QHttpServer>();
    m_server->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        dispatch(request, std::move(responder));
    });
    // QHttpServer::listen returns the bound port, or 0 when binding failed.
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    if (!m_port) {
        m_server.reset();
        return false;
    }
    m_state = randomState();
    m_timeout.start();
    return true;
}

void LoopbackRedirect::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    // Every request comes here through the missing handler, so paths and methods are told apart by
    // hand.
    if (request.url().path() != QLatin1String("/callback")) {
        answer(responder, QHttpServerResponder::StatusCode::NotFound, "text/plain", "Not Found");
        return;
    }
    if (request.method() == QHttpServerRequest::Method::Get) {
        answer(responder, QHttpServerResponder::StatusCode::Ok, "text/html; charset=utf-8", kCallbackPage);
        return;
    }
    // Only the callback page itself may post: another site's page would carry its own origin.
    const QByteArray origin = request.value("Origin");
    if (request.method() != QHttpServerRequest::Method::Post
        || origin != QStringLiteral("http://127.0.0.1:%1").arg(m_port).toLatin1()) {
        answer(responder, QHttpServerResponder::StatusCode::Forbidden, "text/plain", "Forbidden");
        return;
    }
    const QUrlQuery fields(QString::fromUtf8(request.body()));
    // A wrong state is refused without closing, so the listener keeps waiting for the right post
    // until the timeout.
    if (fields.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != m_state) {
        answer(responder, QHttpServerResponder::StatusCode::Forbidden, "text/plain", "Forbidden");
        return;
    }
    const QString token = fields.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
    const QString code = fields.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    answer(responder, QHttpServerResponder::StatusCode::Ok, "text/plain", "OK");
    // The server goes after this answer has left.
    QMetaObject::invokeMethod(this, [this, token, code] {
        const QString service = m_serviceName;
        close();
        // When a post carries both, the code wins over the token.
        if (!code.isEmpty())
            emit codeReceived(code);
        else if (token.isEmpty())
            emit failed(QStringLiteral("%1 sent no token").arg(service));
        else
            emit tokenReceived(token);
    }, Qt::QueuedConnection);
}

void LoopbackRedirect::close()
{
    m_timeout.stop();
    // The server is released and deleted from the event loop, because close can run while one of
    // its own requests is still being handled.
    if (m_server)
        m_server.release()->deleteLater();
    m_port = 0;
    m_state.clear();
}
