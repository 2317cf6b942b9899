/*
 * Serves a local GraphQL endpoint whose QHttpServer lives on the relay's own thread, so requests
 * are answered while the caller's thread is busy. The constructor blocks until the server listens,
 * which makes `url()` valid once it returns. `answer` runs on the server thread, while
 * `setAnswers`, `exchanges` and `clear` run on the caller's thread, all under `m_mutex`. Each
 * request is recorded as an Exchange carrying its arrival and answer times.
 */
#include "answer_relay.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSemaphore>
#include <chrono>

qint64 steadyNs()
{
    // The steady clock never goes backwards, so differences between stamps are not disturbed by
    // wall-clock changes.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

AnswerRelay::AnswerRelay()
{
    // The thread starts first, so the queued lambda runs on it. The semaphore holds the
    // constructor until `m_port` is set.
    m_thread.start();
    QSemaphore ready;
    auto *server = new QHttpServer;
    server->moveToThread(&m_thread);
    // The server is deleted when the thread finishes, which `quit()` in the destructor brings
    // about.
    QObject::connect(&m_thread, &QThread::finished, server, &QObject::deleteLater);
    QMetaObject::invokeMethod(server, [this, server, &ready] {
        server->route(QStringLiteral("/graphql"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest &request) {
            return QHttpServerResponse("application/json", answer(request.body()));
        });
        m_port = server->listen(QHostAddress::LocalHost, 0);
        ready.release();
    });
    ready.acquire();
}

AnswerRelay::~AnswerRelay()
{
    m_thread.quit();
    m_thread.wait();
}

void AnswerRelay::setAnswers(QByteArray viewer, QList<QByteArray> chunks)
{
    const QMutexLocker lock(&m_mutex);
    m_viewer = std::move(viewer);
    m_chunks = std::move(chunks);
}

QString AnswerRelay::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/graphql").arg(m_port);
}

QList<AnswerRelay::Exchange> AnswerRelay::exchanges() const
{
    const QMutexLocker lock(&m_mutex);
    return m_exchanges;
}

void AnswerRelay::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_exchanges.clear();
}

QByteArray AnswerRelay::answer(const QByteArray &body)
{
    Exchange exchange;
    // Stamped before parsing and stamped again after the answer is chosen, so the span covers the
    // relay's own work.
    exchange.arrivedNs = steadyNs();
    const QJsonObject request = QJsonDocument::fromJson(body).object();
    const QString query = request.value(QStringLiteral("query")).toString();
    // Unknown queries and chunk numbers outside 1 to size are answered with null data.
    QByteArray out = R"({"data":null})";
    const QMutexLocker lock(&m_mutex);
    // Checked first, so a query that names both operations counts as MediaListCollection. A
    // missing `chunk` variable counts as chunk 1.
    if (query.contains(QLatin1String("MediaListCollection"))) {
        exchange.operation = QStringLiteral("MediaListCollection");
        exchange.chunk = request.value(QStringLiteral("variables")).toObject().value(QStringLiteral("chunk")).toInt(1);
        if (exchange.chunk >= 1 && exchange.chunk <= m_chunks.size())
            out = m_chunks.at(exchange.chunk - 1);
    } else if (query.contains(QLatin1String("Viewer"))) {
        exchange.operation = QStringLiteral("Viewer");
        out = m_viewer;
    }
    exchange.answeredNs = steadyNs();
    m_exchanges.append(exchange);
    return out;
}
