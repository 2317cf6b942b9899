#pragma once
#include <QNetworkAccessManager>
#include <QNetworkRequest>

class QNetworkReply;

/// The system's HTTP client: the platform client with four fixed headers set on every request,
/// replacing the caller's headers of the same names (compared without regard to case).
class HttpClient
{
public:
    explicit HttpClient(QNetworkAccessManager *manager);
    /// Sets the fixed headers and sends the request as a GET.
    QNetworkReply *send(QNetworkRequest request);
    /// Adds the fixed headers to a request.
    static void applyFixedHeaders(QNetworkRequest &request);
    [[nodiscard]] QNetworkAccessManager *manager() const { return m_manager; }

private:
    QNetworkAccessManager *m_manager;
};
