#include "net/steady_pace_gate.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

SteadyPaceGate::SteadyPaceGate(int perMinute, QObject *parent)
    : RequestGate(parent)
    , m_gap(std::chrono::milliseconds(60000 / qMax(1, perMinute)))
{
    m_clock.start();
}

QCoro::Task<> SteadyPaceGate::admit()
{
    // The slot is taken before waiting, so that requests queued meanwhile line up behind it.
    const qint64 now = m_clock.elapsed();
    const qint64 at = qMax(now, m_nextAt);
    m_nextAt = at + m_gap.count();
    if (at <= now)
        co_return;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(std::chrono::milliseconds(at - now));
    co_await timer;
}
