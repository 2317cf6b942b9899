/*
 * Routes toasts from C++ and QML to the window's overlay through signals on one process-wide
 * Toasts object. Primary and plain toasts are emitted at once; notices wait in a queue until
 * something listens to plainRequested, then come out one at a time, spaced by a single-shot timer.
 */
#include "core/toast.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QQmlEngine>

Toasts *Toasts::instance()
{
    static Toasts *toasts = new Toasts();
    return toasts;
}

Toasts::Toasts()
    : m_noticeGap(this)
{
    // Moving to the application's thread lets notices sent from worker threads run there; the
    // timer, a child, moves with it.
    if (QCoreApplication::instance())
        moveToThread(QCoreApplication::instance()->thread());
    m_noticeGap.setSingleShot(true);
    connect(&m_noticeGap, &QTimer::timeout, this, &Toasts::nextNotice);
}

Toasts *Toasts::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void Toasts::showPrimary(const QString &message)
{
    m_last = message;
    emit primaryRequested(message);
}

void Toasts::showPlain(const QString &message)
{
    m_last = message;
    emit plainRequested(message);
}

void Toasts::showNotice(const QString &message)
{
    m_notices.append(message);
    // With no gap running, the notice shows at once if a listener exists; otherwise it waits for
    // connectNotify or the timer.
    if (!m_noticeGap.isActive())
        nextNotice();
}

void Toasts::connectNotify(const QMetaMethod &signal)
{
    // The window's overlay has come: what was said before it can now be shown.
    if (signal == QMetaMethod::fromSignal(&Toasts::plainRequested) && !m_noticeGap.isActive())
        QMetaObject::invokeMethod(this, &Toasts::nextNotice, Qt::QueuedConnection);
}

void Toasts::nextNotice()
{
    // Three notices made before the overlay connects: the first shows when it connects, the others
    // follow at 2600 ms intervals by default.
    if (m_notices.isEmpty() || m_noticeGap.isActive() || !isSignalConnected(QMetaMethod::fromSignal(&Toasts::plainRequested)))
        return;
    showPlain(m_notices.takeFirst());
    m_noticeGap.start(noticeGap);
}

void showPrimaryToast(const QString &message)
{
    Toasts::instance()->showPrimary(message);
}

void showToast(const QString &message)
{
    Toasts::instance()->showPlain(message);
}

void showNotice(const QString &message)
{
    // Stores open on worker threads too: the notice is queued to the toasts' own thread.
    Toasts *toasts = Toasts::instance();
    // No connection type is given: from another thread the call is queued, and on the toasts' own
    // thread it runs at once.
    QMetaObject::invokeMethod(toasts, [toasts, message] { toasts->showNotice(message); });
}
