#pragma once
#include "net/request_gate.h"

#include <QElapsedTimer>
#include <chrono>

/// The gate of a service that allows a number of requests a minute: requests go out at least
/// a minute divided by that number apart, in the order they came.
class SteadyPaceGate : public RequestGate
{
    Q_OBJECT

public:
    explicit SteadyPaceGate(int perMinute, QObject *parent = nullptr);

    QCoro::Task<> admit() override;
    /// The gap kept between two requests.
    [[nodiscard]] std::chrono::milliseconds gap() const { return m_gap; }

private:
    std::chrono::milliseconds m_gap;
    QElapsedTimer m_clock;
    /// When the latest admitted request goes out, on m_clock.
    qint64 m_nextAt = 0;
};
