#pragma once
#include <QByteArray>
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
