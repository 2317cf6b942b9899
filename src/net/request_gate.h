#pragma once
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <chrono>

class QNetworkReply;

/// Where the requests to one service wait: before a retry after 429 or 503 with Retry-After, and
/// before sending when the service's own pacing says so. `retryInSeconds` is what a screen line
/// such as "retrying in 20 s" binds to.
class RequestGate : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int retryInSeconds READ retryInSeconds NOTIFY retryInSecondsChanged)

public:
    explicit RequestGate(QObject *parent = nullptr);

    /// Waits until a request may go out. Pacing by a service's rate-limit headers goes here.
    virtual QCoro::Task<> admit();
    /// Sees every answer's headers before its retry is decided (rate-limit headers are read here).
    virtual void observe(const QNetworkReply &reply);
    /// Waits `delay` before sending again; `retryInSeconds` counts down meanwhile.
    QCoro::Task<> waitBeforeRetry(std::chrono::milliseconds delay);

    /// Whole seconds until the latest retry goes out; 0 when none waits.
    [[nodiscard]] int retryInSeconds() const;

signals:
    void retryInSecondsChanged();

private:
    void tick();

    QDeadlineTimer m_retryAt{0};
    QTimer m_countdown;
    int m_shown = 0;
};
