#pragma once
#include "service_types.h"

#include <QFile>
#include <QHttpServer>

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
