#include "net/rate_limit_gate.h"

#include <QCoro/QCoroTimer>
#include <QNetworkReply>
#include <QTimer>

namespace {
constexpr std::chrono::milliseconds kWindow{60000};
// Below this share of the limit left, requests are spaced out instead of sent in a burst.
constexpr double kSpacingShare = 0.2;
}

void RateLimitGate::observe(const QNetworkReply &reply)
{
    bool limitOk = false;
    bool remainingOk = false;
    const int limit = reply.rawHeader("X-RateLimit-Limit").toInt(&limitOk);
    const int remaining = reply.rawHeader("X-RateLimit-Remaining").toInt(&remainingOk);
    if (!limitOk || !remainingOk || limit <= 0)
        return;
    if (m_windowEnd.hasExpired() || remaining > m_remaining)
        m_windowEnd = QDeadlineTimer(kWindow);  // a new minute began at the service
    m_limit = limit;
    m_remaining = remaining;
}

std::chrono::milliseconds RateLimitGate::nextDelay() const
{
    if (m_limit <= 0 || m_remaining < 0 || m_windowEnd.hasExpired())
        return std::chrono::milliseconds(0);
    const auto left = std::chrono::milliseconds(m_windowEnd.remainingTime());
    if (m_remaining == 0)
        return left;
    if (m_remaining >= m_limit * kSpacingShare)
        return std::chrono::milliseconds(0);
    return left / (m_remaining + 1);
}

QCoro::Task<> RateLimitGate::admit()
{
    const std::chrono::milliseconds delay = nextDelay();
    if (m_remaining > 0)
        --m_remaining;  // this request counts before its answer tells
    if (delay.count() <= 0)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}
