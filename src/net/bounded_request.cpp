/*
 * Sends one HTTP request through a gate, reads its answer under a size cap and a whole-answer
 * deadline, and retries 429 or 503 answers whose Retry-After wait is short enough. send loops over
 * attempts, each waiting on the gate. exchange issues the request, lets a CappedReader gather the
 * body and turns the finished reply into an HttpAnswer. retryDelay decides whether the loop goes
 * round again.
 */
#include "net/bounded_request.h"
#include "core/log.h"
#include "net/request_gate.h"
#include "net/request_limits.h"

#include <QCoro/QCoroNetworkReply>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {
constexpr qint64 kReadChunk = 64 * 1024;

// Reads a reply as it arrives and aborts it as soon as it passes its size cap.
class CappedReader
{
public:
    explicit CappedReader(QNetworkReply *reply)
        : m_reply(reply)
    {
        reply->setReadBufferSize(kReadChunk);
        // Content-Length arrives with the headers, so an answer declared too large is refused
        // before any body is read.
        m_connections[0] = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { checkDeclaredSize(); });
        m_connections[1] = QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { take(); });
        // The transfer timeout only bounds the gaps between bytes; this bounds the whole answer.
        m_deadline.setSingleShot(true);
        m_connections[2] = QObject::connect(&m_deadline, &QTimer::timeout, reply, [this] { expire(); });
        m_deadline.start(RequestLimits::current().answerDeadline);
    }
    // The lambdas capture this, and through deleteLater the reply outlives the reader, so each
    // connection is broken here.
    ~CappedReader()
    {
        for (const auto &connection : m_connections)
            QObject::disconnect(connection);
    }
    CappedReader(const CappedReader &) = delete;
    CappedReader &operator=(const CappedReader &) = delete;

    void take()
    {
        if (m_tooLarge || m_expired || !m_reply->isOpen())  // aborted: nothing more to read
            return;
        m_body += m_reply->readAll();
        // The cap depends on the answer's content type, which is read anew on each check.
        if (m_body.size() > cap())
            refuse();
    }

    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }
    [[nodiscard]] bool expired() const { return m_expired; }
    [[nodiscard]] QByteArray &body() { return m_body; }

private:
    [[nodiscard]] qint64 cap() const
    {
        return RequestLimits::current().capFor(m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    }

    void checkDeclaredSize()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > cap())
            refuse();
    }

    // The abort is queued: it finishes the reply, and that resumes the waiting request, which
    // must not happen inside this reader's own signal handler.
    void refuse()
    {
        if (m_tooLarge)
            return;
        m_tooLarge = true;
        // The partial body is dropped at once, so a refused answer keeps no bytes.
        m_body = QByteArray();
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    void expire()
    {
        if (m_reply->isFinished() || m_tooLarge)
            return;
        m_expired = true;
        m_body = QByteArray();
        QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }

    QNetworkReply *m_reply;
    QTimer m_deadline;
    QMetaObject::Connection m_connections[3];
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_expired = false;
};

QString failureOf(const QNetworkReply &reply, const CappedReader &reader)
{
    // Size is tested first because the queued abort also leaves the reply with a cancel error.
    if (reader.tooLarge())
        return BoundedRequest::kTooLarge;
    // A deadline abort surfaces as a canceled operation, so both it and the transfer timeout read
    // as "Timed out".
    if (reader.expired() || reply.error() == QNetworkReply::OperationCanceledError || reply.error() == QNetworkReply::TimeoutError)
        return QStringLiteral("Timed out");
    return reply.errorString();
}

bool transportFailed(const QNetworkReply &reply)
{
    // Qt numbers its network-layer errors below the proxy errors, so this is true only when no
    // HTTP exchange took place. An answer with an error status such as 404 still counts as
    // answered.
    return reply.error() > QNetworkReply::NoError && reply.error() < QNetworkReply::ProxyConnectionRefusedError;
}

QCoro::Task<HttpAnswer> exchange(QNetworkAccessManager &manager, const QNetworkRequest &request,
                                 const QByteArray &verb, const QByteArray &body, RequestGate &gate)
{
    QNetworkReply *reply = manager.sendCustomRequest(request, verb, body);
    CappedReader reader(reply);
    if (!reply->isFinished())
        co_await reply;
    // Collects the bytes that arrived after the last readyRead; take() does nothing after a
    // refusal or an expiry.
    reader.take();
    // Deferred deletion keeps the reply readable for the rest of this function.
    reply->deleteLater();
    gate.observe(*reply);
    HttpAnswer answer;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status attribute the server never answered, so the answer carries only a failure.
    if (reader.tooLarge() || reader.expired() || !status.isValid() || transportFailed(*reply)) {
        answer.failure = failureOf(*reply, reader);
        co_return answer;
    }
    answer.status = status.toInt();
    answer.body = std::move(reader.body());
    answer.contentType = reply->rawHeader("content-type");
    answer.headers = reply->rawHeaderPairs();
    co_return answer;
}

HttpAnswer canceled()
{
    HttpAnswer answer;
    answer.failure = BoundedRequest::kCanceled;
    return answer;
}

// Only 429 and 503 that say when to come back are retried, and only after a wait worth making.
std::optional<std::chrono::milliseconds> retryDelay(const HttpAnswer &answer)
{
    if (answer.status != 429 && answer.status != 503)
        return std::nullopt;
    const auto delay = BoundedRequest::retryAfter(answer.header("retry-after"));
    if (!delay || *delay > RequestLimits::current().longestRetryWait)
        return std::nullopt;
    return delay;
}
}

std::optional<std::chrono::milliseconds> BoundedRequest::retryAfter(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const qlonglong seconds = text.toLongLong(&isNumber);
    if (isNumber)
        return seconds >= 0 ? std::optional(std::chrono::milliseconds(seconds * 1000)) : std::nullopt;
    // An HTTP date names its zone "GMT", which the RFC 2822 reader does not take.
    QString date = QString::fromLatin1(text);
    if (date.endsWith(QLatin1String(" GMT")))
        date = date.chopped(3) + QLatin1String("+0000");
    const QDateTime at = QDateTime::fromString(date, Qt::RFC2822Date);
    if (!at.isValid())
        return std::nullopt;
    // A date already past gives a zero wait.
    return std::chrono::milliseconds(std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(at)));
}

QCoro::Task<HttpAnswer> BoundedRequest::send(QNetworkAccessManager &manager, QNetworkRequest request,
                                             QByteArray verb, QByteArray body, RequestGate &gate)
{
    const RequestLimits &limits = RequestLimits::current();
    request.setTransferTimeout(int(limits.transferTimeout.count()));
    // The gate may outlive the manager (one gate per service): a request whose manager went
    // while it waited is not sent.
    const QPointer<QNetworkAccessManager> alive(&manager);
    // attempt counts retries, so a maxRetries of 2 allows three sends; the third answer is
    // returned whatever its status.
    for (int attempt = 0;; ++attempt) {
        co_await gate.admit();
        // Checked after each wait, since the manager may have been destroyed while this coroutine
        // was suspended.
        if (!alive)
            co_return canceled();
        HttpAnswer answer = co_await exchange(manager, request, verb, body, gate);
        const auto delay = retryDelay(answer);
        if (!delay || attempt >= limits.maxRetries)
            co_return answer;
        qCInfo(lcNet).noquote() << QStringLiteral("retrying %1 in %2 s after status %3")
                                       .arg(request.url().toDisplayString())
                                       .arg(double(delay->count()) / 1000.0)
                                       .arg(answer.status);
        co_await gate.waitBeforeRetry(*delay);
        if (!alive)
            co_return canceled();
    }
}
