#pragma once
#include "service_types.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServer>
#include <functional>
#include <optional>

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
    /// The clock in seconds since the epoch; the system's unless set.
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    /// The instant of the request being answered, the clock read once as it came, so that one
    /// answer is of one instant as a real service's is; between requests, the clock itself.
    [[nodiscard]] qint64 now() const { return m_instant ? *m_instant : m_clock(); }

private:
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    void log(const ServiceRequest &request);

    QHttpServer m_server;
    QString m_dataDir;
    QString m_baseUrl;
    QFile m_log;
    QList<std::pair<QString, ServiceHandler>> m_handlers;
    std::function<qint64()> m_clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    std::optional<qint64> m_instant;
};
