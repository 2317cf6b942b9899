#pragma once
#include "net/request_gate.h"

#include <QDeadlineTimer>

/// The gate of a service that tells its rate limit in "X-RateLimit-Limit" and
/// "X-RateLimit-Remaining" (AniList): while enough of the minute's requests remain, requests go
/// at once; when few remain they are spaced evenly over the rest of the minute, and when none
/// remain the next one waits for the minute to end.
class RateLimitGate : public RequestGate
{
    Q_OBJECT

public:
    using RequestGate::RequestGate;

    QCoro::Task<> admit() override;
    void observe(const QNetworkReply &reply) override;

    /// The wait before the next request, given what the last answer told (tests).
    [[nodiscard]] std::chrono::milliseconds nextDelay() const;

private:
    int m_limit = 0;
    int m_remaining = -1;
    /// When the minute of the last counted answer ends.
    QDeadlineTimer m_windowEnd{0};
};
