/*
 * Sends GET requests through a platform manager. Each request first gets the fixed headers, then
 * goes to BoundedRequest with this client's own gate.
 */
#include "net/http_client.h"
#include "net/bounded_request.h"

#include <QNetworkReply>

namespace {
const std::pair<QByteArray, QByteArray> kFixedHeaders[] = {
    {"x-origin", "none"},
    {"x-referer", "none"},
    {"Content-Type", "application/json; charset=utf-8"},
    {"user-agent", "Mozilla/5.0 (Linux; Android 10; SM-J810F) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/84.0.4147.125 Mobile Safari/537.36"},
};
}

HttpClient::HttpClient(QNetworkAccessManager *manager)
    : m_manager(manager)
{
}

void HttpClient::applyFixedHeaders(QNetworkRequest &request)
{
    for (const auto &[name, value] : kFixedHeaders) {
        const QList<QByteArray> present = request.rawHeaderList();
        // A header already present under the same name in another case is emptied before the fixed
        // value is set. The fixed value then replaces it instead of sitting beside it.
        for (const QByteArray &existing : present) {
            if (existing.compare(name, Qt::CaseInsensitive) == 0)
                request.setRawHeader(existing, QByteArray());
        }
        request.setRawHeader(name, value);
    }
}

QCoro::Task<HttpAnswer> HttpClient::send(QNetworkRequest request)
{
    applyFixedHeaders(request);
    return BoundedRequest::send(*m_manager, std::move(request), "GET", {}, m_gate);
}
