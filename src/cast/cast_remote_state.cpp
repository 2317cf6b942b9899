/*
 * Drives the remote side of one cast at a time. cast and begin set the plan and the tried list,
 * then started opens a session: the counter rises and the poll timer starts. Each coroutine
 * carries the session it began in and discards its result once drop or a later started has moved
 * on. Polls feed applyStatus, which spots the stream's end and lets watchStart prove playback or
 * move through untried sendings via sendNext. User actions go through send, and any device error
 * ends the cast through end and release.
 */
#include "cast/cast_remote_state.h"
#include "core/guard.h"
#include "core/log.h"
#include "core/toast.h"

#include <QPointer>
#include <utility>

CastRemoteState::CastRemoteState(QObject *parent)
    : QObject(parent)
{
    m_pollTimer.setInterval(m_pollInterval);
    // A poll starts only when none is in flight, so a slow device never gets overlapping status
    // requests.
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        if (!m_polling && active())
            spawn(poll(m_session));
    });
}

CastRemoteState::~CastRemoteState() = default;

void CastRemoteState::begin(DlnaDevicePtr device, QList<CastCandidate> candidates, const CastResult &sent, QString title)
{
    QList<CastSending> plan = sent.plan;
    // A cast started elsewhere may come without a plan. One is built with no Sink list and no
    // relay, so it holds only Direct sendings, and the sending already made goes first.
    if (plan.isEmpty()) {
        plan = planCast(candidates, std::nullopt, false);
        plan.prepend(sent.sending);
    }
    m_plan = plan;
    m_tried.clear();
    m_title = std::move(title);
    m_start = {};
    m_offsetMs = 0;
    m_pendingSeekMs = 0;
    started(std::move(device), sent);
}

QCoro::Task<CastResult> CastRemoteState::cast(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title,
                                              CastStart start)
{
    QPointer<CastRemoteState> self(this);
    // Another cast takes over: the local player is not handed the place.
    drop(false);
    // The relay is made before the Sink list is asked, and a null relay makes the plan leave out
    // relay sendings.
    auto relay = CastRelay::forDevice(device->description().urlBase);
    const std::optional<QStringList> sink = co_await device->sinkProtocols();
    if (!self)
        throw KetraError(QStringLiteral("The player has closed"));
    const QList<CastSending> plan = planCast(candidates, sink, relay != nullptr);
    if (plan.isEmpty())
        throw KetraError(QStringLiteral("Only http and https streams can be cast"));
    if (!plan.first().fits)
        showPrimaryToast(QStringLiteral("This device may not play this video"));
    // Members change only once a usable plan exists, and m_relay is set before sendPlanned reads
    // it.
    m_relay = std::move(relay);
    m_plan = plan;
    m_tried.clear();
    m_title = std::move(title);
    m_start = std::move(start);
    const CastSending first = plan.first();
    CastResult result = co_await sendPlanned(device, first);
    if (!self)
        throw KetraError(QStringLiteral("The player has closed"));
    started(device, result);
    co_return result;
}

QCoro::Task<CastResult> CastRemoteState::sendPlanned(DlnaDevicePtr device, CastSending sending)
{
    QPointer<CastRemoteState> self(this);
    // Copied before the await, so the offsets below match the start actually sent.
    const CastStart start = m_start;
    CastResult result = co_await sendCast(device, sending, m_title, m_relay.get(), start);
    if (self) {
        const bool remux = sending.via == CastSending::Via::RelayRemux;
        // A remux starts its track at the cast's start, so that start is added to the device's
        // position. A stream sent as it is starts at 0 and seeks there once it plays. Example: a
        // remux from 90000 ms reporting 5000 ms shows 95 s.
        m_offsetMs = remux ? start.positionMs : 0;
        m_pendingSeekMs = remux ? 0 : start.positionMs;
    }
    co_return result;
}

void CastRemoteState::started(DlnaDevicePtr device, const CastResult &sent)
{
    // A new session voids every poll or action still waiting on an earlier one.
    ++m_session;
    m_device = std::move(device);
    m_sent = sent.choice;
    m_sending = sent.sending;
    // The sending counts as tried, without a duplicate when sendNext has already appended it.
    if (!m_tried.contains(sent.sending))
        m_tried.append(sent.sending);
    m_status = TransportStatus{QStringLiteral("TRANSITIONING"), -1, -1};
    m_stall.reset();
    m_polling = false;
    // The clock starts once and runs across sessions, since m_sentAt and the stall watch are
    // measured on it.
    if (!m_clock.isValid())
        m_clock.start();
    m_sentAt = now();
    m_firstPlayingPosition = -1;
    m_proven = false;
    m_gaveUp = false;
    m_ended = false;
    m_pollTimer.start();
    emit activeChanged();
    emit statusChanged();
}

void CastRemoteState::release()
{
    drop(true);
}

void CastRemoteState::castNext(const QString &url, const QString &type, const QVariantList &candidates,
                               const QString &title)
{
    if (active())
        spawn(castNextTask(m_device, castCandidates({url, type}, candidates), title));
}

QCoro::Task<> CastRemoteState::castNextTask(DlnaDevicePtr device, QList<CastCandidate> candidates, QString title)
{
    QPointer<CastRemoteState> self(this);
    const CastStart fromTheStart;
    QString error;
    try {
        co_await cast(device, candidates, title, fromTheStart);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (self && !error.isEmpty()) {
        qCWarning(lcCast).noquote() << "dlna cast of the next episode failed:" << error;
        showPrimaryToast(QStringLiteral("Casting ended: \"%1\"").arg(error));
    }
}

void CastRemoteState::drop(bool handBack)
{
    if (!active())
        return;
    // Only a cast the device was seen playing hands its position back to the local player.
    handBack = handBack && m_proven;
    // Read before the status and offset are reset, which would zero it.
    const double at = position();
    ++m_session;
    m_pollTimer.stop();
    m_device.reset();
    m_relay.reset();
    m_status = {};
    m_offsetMs = 0;
    m_stall.reset();
    emit activeChanged();
    emit statusChanged();
    if (handBack)
        emit handedBack(at);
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
    // A local copy, because drop may reset m_device while the request waits.
    const DlnaDevicePtr device = m_device;
    m_polling = true;
    TransportStatus status;
    QString error;
    try {
        status = co_await device->status(pollTimeout);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // A stale answer is dropped without touching m_polling, which started clears for the new
    // session.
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
    const TransportStatus before = m_status;
    m_status = status;
    m_stall.update(status.state, status.position, now());
    // The end of the stream: stopped by itself after playing to within seconds of its end.
    if (m_proven && status.state == QLatin1String("STOPPED") && before.state == QLatin1String("PLAYING")
        && before.duration > 0 && before.position >= before.duration - 5000) {
        // Example: duration 600000 ms, last PLAYING position 596000 ms, then STOPPED. The end
        // counts, and the bar snaps to 600 s.
        m_status.position = before.duration;
        m_status.duration = before.duration;
        m_ended = true;
    }
    watchStart(status);
    emit statusChanged();
    // Fires once, on the poll where PLAYING turned to STOPPED. Later polls no longer find PLAYING
    // before them.
    if (m_ended && before.state == QLatin1String("PLAYING"))
        emit streamEnded();
}

void CastRemoteState::watchStart(const TransportStatus &status)
{
    if (m_proven)
        return;
    if (status.state == QLatin1String("PLAYING") && status.position >= 0) {
        // The first PLAYING poll with a pending seek spends itself on the seek, and proving starts
        // on the polls after it.
        if (m_pendingSeekMs > 0) {
            // A stream sent as it is starts at 0: it moves to the cast's start once it plays.
            const qint64 target = std::exchange(m_pendingSeekMs, 0);
            m_status.position = target;
            m_stall.reset();
            spawn(send(QStringLiteral("Seek"), m_session));
            return;
        }
        // Proof takes two PLAYING polls, the later one past the first position seen.
        if (m_firstPlayingPosition < 0)
            m_firstPlayingPosition = status.position;
        else if (status.position > m_firstPlayingPosition)
            m_proven = true;
        if (m_proven) {
            m_gaveUp = false;  // late, but playing: the notice goes
            return;
        }
    }
    // Nothing more happens until the start limit has passed since the last sending. After that,
    // the next untried sending goes out, or, with none left, the notice shows.
    if (m_gaveUp || now() - m_sentAt < m_startLimit)
        return;
    if (untried().isEmpty()) {
        m_gaveUp = true;
        return;
    }
    qCInfo(lcCast).noquote() << "dlna device did not play" << m_sent.mime << "in time; trying the next";
    spawn(sendNext(m_session));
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
    // Read now from m_status.position, which seek and watchStart set just before spawning this.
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
        // A successful Stop releases the cast, handing back the position when the device had
        // played.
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
    if (!active() || untried().isEmpty())
        return;
    // The bar shows the change at once, and a standing notice is cleared before the next sending
    // goes out.
    m_status.state = QStringLiteral("TRANSITIONING");
    m_stall.reset();
    m_gaveUp = false;
    emit statusChanged();
    spawn(sendNext(m_session));
}

QCoro::Task<> CastRemoteState::sendNext(quint64 session)
{
    QPointer<CastRemoteState> self(this);
    const DlnaDevicePtr device = m_device;
    const CastSending next = untried().first();
    // Counted as tried at once: a poll meanwhile does not send it twice.
    m_tried.append(next);
    // The start limit counts again from this sending.
    m_sentAt = now();
    std::optional<CastResult> result;
    QString error;
    try {
        result = co_await sendPlanned(device, next);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self || session != m_session)
        co_return;
    // A failed sending ends the whole cast with the device's error.
    if (!result) {
        end(error);
        co_return;
    }
    started(device, *result);
}

QList<CastSending> CastRemoteState::untried() const
{
    QList<CastSending> out;
    for (const CastSending &sending : m_plan) {
        // Equality covers every field of CastSending, so one stream remuxed and the same stream
        // sent as it is count as different sendings.
        if (!m_tried.contains(sending))
            out.append(sending);
    }
    return out;
}

QString CastRemoteState::notice() const
{
    return stalled() || m_gaveUp ? QStringLiteral("The device accepted the video but is not playing it") : QString();
}

void CastRemoteState::setTimes(std::chrono::milliseconds poll, std::chrono::milliseconds stall)
{
    m_pollInterval = poll;
    m_pollTimer.setInterval(poll);
    m_stall.setLimit(stall);
}
