/*
 * Counts requests in one-minute windows and answers 429 once the count reaches the limit, or while
 * the busy count set by configure lasts. admit is called once for each request, and its refusals
 * carry the same headers that decorate adds.
 */
#include "rate_limit.h"

#include <chrono>

void RateLimit::rollWindow()
{
    // The initial QDeadlineTimer(0) has already expired, so the first request opens a window; a
    // window that is still running keeps its count.
    if (!m_window.hasExpired())
        return;
    m_window = QDeadlineTimer(std::chrono::minutes(1));
    m_used = 0;
}

std::optional<ServiceResponse> RateLimit::admit()
{
    rollWindow();
    // Busy refusals use up no quota. Example: with limit 2, the first two requests are counted and
    // the third gets 429 with Remaining 0.
    if (m_busy == 0 && m_used < m_limit) {
        ++m_used;
        return std::nullopt;
    }
    if (m_busy > 0)
        --m_busy;
    ServiceResponse response = ServiceResponse::json(R"({"errors":[{"message":"Too Many Requests.","status":429}],"data":null})", 429);
    response.headers.append({"Retry-After", QByteArray::number(m_retryAfter)});
    decorate(response);
    return response;
}

void RateLimit::decorate(ServiceResponse &response) const
{
    response.headers.append({"X-RateLimit-Limit", QByteArray::number(m_limit)});
    response.headers.append({"X-RateLimit-Remaining", QByteArray::number(std::max(0, m_limit - m_used))});
}

void RateLimit::configure(const ServiceRequest &request)
{
    bool ok = false;
    if (const int limit = request.queryValue(QStringLiteral("limit")).toInt(&ok); ok)
        m_limit = std::max(1, limit);
    m_busy = std::max(0, request.queryValue(QStringLiteral("busy")).toInt());
    if (const int after = request.queryValue(QStringLiteral("retryAfter")).toInt(&ok); ok)
        m_retryAfter = after;
    // An expired window makes the next admit start a fresh minute with the count at zero.
    m_window = QDeadlineTimer(0);
}

void registerRateLimitControl(ServiceHost &host, RateLimit &limit)
{
    RateLimit *self = &limit;
    host.handle(QStringLiteral("/test/anilist/rate-limit"), [self](const ServiceRequest &request) {
        self->configure(request);
        return ServiceResponse::json("{}");
    });
}
