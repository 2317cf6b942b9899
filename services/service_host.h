#pragma once
#include <QByteArray>
#include <QFile>
#include <QHttpServer>
#include <QList>
#include <QString>
#include <functional>

/// One answer of a local service.
struct ServiceResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;

    static ServiceResponse json(const QByteArray &body, int status = 200);
    static ServiceResponse text(const QByteArray &body, int status = 200, const QByteArray &type = "text/plain");
    static ServiceResponse notFound();
};

/// What a handler sees of a request.
struct ServiceRequest {
    QByteArray method;
    QString path;         // percent-decoded
    QString encodedPath;  // as sent
    QString query;        // as sent, without "?"
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] QString queryValue(const QString &key) const;
};

using ServiceHandler = std::function<ServiceResponse(const ServiceRequest &)>;

/// An HTTP server on 127.0.0.1 that logs every request as one JSON line and dispatches by
/// path prefix; whatever no handler takes is served from the data directory (with ranges).
class ServiceHost
{
public:
    ServiceHost(const QString &dataDir, const QString &logPath);
    /// Handles every path that starts with `prefix` (the longest prefix wins).
    void handle(const QString &prefix, ServiceHandler handler);
    /// Listens on 127.0.0.1; 0 picks a free port. Answers the port, or 0 on failure.
    quint16 listen(quint16 port);
    [[nodiscard]] QString dataDir() const { return m_dataDir; }
    [[nodiscard]] QString baseUrl() const { return m_baseUrl; }

private:
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void log(const ServiceRequest &request);

    QHttpServer m_server;
    QString m_dataDir;
    QString m_baseUrl;
    QFile m_log;
    QList<std::pair<QString, ServiceHandler>> m_handlers;
};
