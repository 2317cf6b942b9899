#pragma once
#include "net/http_answer.h"
#include "net/request_gate.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

/// The system's HTTP client: the platform client with four fixed headers set on every request,
/// replacing the caller's headers of the same names (compared without regard to case), and the
/// bounds of BoundedRequest.
class HttpClient
{
public:
    explicit HttpClient(QNetworkAccessManager *manager);
    /// Sets the fixed headers and sends the request as a GET.
    QCoro::Task<HttpAnswer> send(QNetworkRequest request);
    /// Adds the fixed headers to a request.
    static void applyFixedHeaders(QNetworkRequest &request);
    [[nodiscard]] QNetworkAccessManager *manager() const { return m_manager; }
    /// Where the REST requests wait before a retry.
    [[nodiscard]] RequestGate &gate() { return m_gate; }

private:
    QNetworkAccessManager *m_manager;
    RequestGate m_gate;
};
