/*
 * Holds one service's retry deadline and publishes the whole seconds left through
 * retryInSecondsChanged, re-checked every 250 ms while a retry waits. The base admit and observe
 * do nothing. waitBeforeRetry only moves the deadline later, so with overlapping retries the
 * countdown shows the last one. A waiter clears it after its wait only if no later retry has
 * replaced it.
 */
#include "net/request_gate.h"

#include <QCoro/QCoroTimer>
#include <cmath>

RequestGate::RequestGate(QObject *parent)
    : QObject(parent)
{
    m_countdown.setInterval(250);
    connect(&m_countdown, &QTimer::timeout, this, &RequestGate::tick);
}

QCoro::Task<> RequestGate::admit()
{
    co_return;
}

void RequestGate::observe(const QNetworkReply &)
{
}

QCoro::Task<> RequestGate::waitBeforeRetry(std::chrono::milliseconds delay)
{
    const QDeadlineTimer retryAt(delay, Qt::PreciseTimer);
    if (retryAt > m_retryAt)
        m_retryAt = retryAt;
    tick();
    m_countdown.start();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    if (!(m_retryAt > retryAt))
        m_retryAt = QDeadlineTimer(0);  // this was the latest retry, and it goes out now
    tick();
}

int RequestGate::retryInSeconds() const
{
    // Rounds up, so 1200 ms left reads as 2; an expired deadline gives 0.
    return int(std::ceil(double(m_retryAt.remainingTime()) / 1000.0));
}

void RequestGate::tick()
{
    const int now = retryInSeconds();
    if (now <= 0)
        m_countdown.stop();
    // Emits only when the shown whole second changes, not on every 250 ms tick.
    if (now == m_shown)
        return;
    m_shown = now;
    emit retryInSecondsChanged();
}
