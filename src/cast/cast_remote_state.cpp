#include "cast/cast_remote_state.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

#include <QPointer>

CastRemoteState::CastRemoteState(QObject *parent)
    : QObject(parent)
{
    m_pollTimer.setInterval(m_pollInterval);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        if (!m_polling && active())
            spawn(poll(m_session));
    });
}

void CastRemoteState::begin(DlnaDevicePtr device, QList<CastCandidate> candidates, const CastResult &sent, QString title)
{
    ++m_session;
    m_device = std::move(device);
    m_candidates = std::move(candidates);
    m_tried = {sent.choice.stream.url};
    m_sent = sent.choice;
    m_title = std::move(title);
    m_status = TransportStatus{QStringLiteral("TRANSITIONING"), -1, -1};
    m_stall.reset();
    m_polling = false;
    m_clock.start();
    m_pollTimer.start();
    emit activeChanged();
    emit statusChanged();
}

void CastRemoteState::release()
{
    if (!active())
        return;
    ++m_session;
    m_pollTimer.stop();
    m_device.reset();
    m_status = {};
    m_stall.reset();
    emit activeChanged();
    emit statusChanged();
}

void CastRemoteState::end(const QString &error)
{
    qCWarning(lcCast).noquote() << "dlna cast ended:" << error;
    showPrimaryToast(QStringLiteral("Casting ended: \"%1\"").arg(error));
    release();
}

QCoro::Task<> CastRemoteState::poll(quint64 session)
{
    QPointer<CastRemoteState> self(this);
    const DlnaDevicePtr device = m_device;
    m_polling = true;
    TransportStatus status;
    QString error;
    try {
        status = co_await device->status(pollTimeout);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || session != m_session)
        co_return;
    m_polling = false;
    if (!error.isEmpty())
        end(error);
    else
        applyStatus(status);
}

void CastRemoteState::applyStatus(const TransportStatus &status)
{
    m_status = status;
    m_stall.update(status.state, status.position, now());
    emit statusChanged();
}

void CastRemoteState::togglePlay()
{
    if (active())
        spawn(send(playing() ? QStringLiteral("Pause") : QStringLiteral("Play"), m_session));
}

void CastRemoteState::stop()
{
    if (active())
        spawn(send(QStringLiteral("Stop"), m_session));
}

void CastRemoteState::seek(double seconds)
{
    if (!active())
        return;
    m_status.position = qint64(std::max(0.0, seconds) * 1000);
    m_stall.reset();
    emit statusChanged();
    spawn(send(QStringLiteral("Seek"), m_session));
}

QCoro::Task<> CastRemoteState::send(QString action, quint64 session)
{
    QPointer<CastRemoteState> self(this);
    const DlnaDevicePtr device = m_device;
    const qint64 target = m_status.position;
    QString error;
    try {
        if (action == QLatin1String("Pause"))
            co_await device->pause();
        else if (action == QLatin1String("Play"))
            co_await device->play();
        else if (action == QLatin1String("Stop"))
            co_await device->stop();
        else
            co_await device->seek(target);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || session != m_session)
        co_return;
    if (!error.isEmpty()) {
        end(error);
    } else if (action == QLatin1String("Stop")) {
        release();
    } else if (action != QLatin1String("Seek")) {
        // Until the next poll tells, the bar shows what was asked.
        m_status.state = action == QLatin1String("Play") ? QStringLiteral("PLAYING") : QStringLiteral("PAUSED_PLAYBACK");
        m_stall.reset();
        emit statusChanged();
    }
}

void CastRemoteState::castAnother()
{
    const QList<CastCandidate> left = untried();
    if (!active() || left.isEmpty())
        return;
    m_status.state = QStringLiteral("TRANSITIONING");
    m_stall.reset();
    emit statusChanged();
    spawn(sendAnother(left, m_session));
}

QCoro::Task<> CastRemoteState::sendAnother(QList<CastCandidate> untried, quint64 session)
{
    QPointer<CastRemoteState> self(this);
    const DlnaDevicePtr device = m_device;
    std::optional<CastResult> result;
    QString error;
    try {
        result = co_await castStream(device, untried, m_title);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || session != m_session)
        co_return;
    if (!result) {
        end(error);
        co_return;
    }
    const QList<QString> tried = m_tried + QList<QString>{result->choice.stream.url};
    begin(device, m_candidates, *result, m_title);
    m_tried = tried;
    emit statusChanged();
}

QList<CastCandidate> CastRemoteState::untried() const
{
    QList<CastCandidate> out;
    for (const CastCandidate &candidate : m_candidates) {
        if (!m_tried.contains(candidate.url))
            out.append(candidate);
    }
    return out;
}

QString CastRemoteState::notice() const
{
    return stalled() ? QStringLiteral("The device accepted the video but is not playing it") : QString();
}

void CastRemoteState::setTimes(std::chrono::milliseconds poll, std::chrono::milliseconds stall)
{
    m_pollInterval = poll;
    m_pollTimer.setInterval(poll);
    m_stall.setLimit(stall);
}
