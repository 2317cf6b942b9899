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
    if (QDeadlineTimer(delay) > m_retryAt)
        m_retryAt = QDeadlineTimer(delay);
    tick();
    m_countdown.start();
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    tick();
}

int RequestGate::retryInSeconds() const
{
    return int(std::ceil(double(m_retryAt.remainingTime()) / 1000.0));
}

void RequestGate::tick()
{
    const int now = retryInSeconds();
    if (now <= 0)
        m_countdown.stop();
    if (now == m_shown)
        return;
    m_shown = now;
    emit retryInSecondsChanged();
}
