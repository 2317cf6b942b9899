#pragma once
#include "service_host.h"

#include <QDeadlineTimer>

/// AniList's rate limit as the demo endpoint applies it: a number of requests a minute told in
/// "X-RateLimit-Limit" and "X-RateLimit-Remaining", and 429 with "Retry-After" past it. Tests
/// set it with "/test/anilist/rate-limit?limit=N&busy=K&retryAfter=S": the next K requests are
/// answered 429 whatever the count.
class RateLimit
{
public:
    /// Counts a request; the 429 answer when it is over the limit.
    std::optional<ServiceResponse> admit();
    /// Adds the rate-limit headers to an answer.
    void decorate(ServiceResponse &response) const;
    void configure(const ServiceRequest &request);

private:
    void rollWindow();

    int m_limit = 1000;  // beyond any test run; tests set AniList's own figures
    int m_used = 0;
    int m_busy = 0;
    int m_retryAfter = 60;
    QDeadlineTimer m_window{0};
};

/// Registers the test control of `limit`.
void registerRateLimitControl(ServiceHost &host, RateLimit &limit);
