/*
 * Implements the text form of the tab enumeration and the process-wide event bus. Its fire methods
 * post each signal emission to a later event-loop turn through a zero-delay timer, and close()
 * stops both new posts and deliveries already posted.
 */
#include "core/event_bus.h"

#include <QQmlEngine>
#include <QTimer>

QString MainStack::text(Value value)
{
    switch (value) {
    case Home:
        return QStringLiteral("MainStack.home");
    case Ugc:
        return QStringLiteral("MainStack.ugc");
    case Post:
        return QStringLiteral("MainStack.post");
    }
    return {};
}

EventBus::EventBus(QObject *parent)
    : QObject(parent)
{
}

EventBus *EventBus::instance()
{
    // The bus is created on first use and deleted nowhere here; create() marks it C++-owned, so
    // the QML engine never deletes it either.
    static EventBus *bus = new EventBus();
    return bus;
}

EventBus *EventBus::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

template<typename F>
void EventBus::deliverLater(F &&f)
{
    if (m_closed)
        return;
    QTimer::singleShot(0, this, [this, f = std::forward<F>(f)]() {
        // This is checked again at delivery, so a close() between posting and the timer firing
        // still drops the event.
        if (!m_closed)
            f();
    });
}

void EventBus::fireChangeTheme(const QVariant &isDark)
{
    deliverLater([this, isDark] { emit changeTheme(isDark); });
}

void EventBus::fireMainButtonNavDoubleClickToTop(int stack)
{
    deliverLater([this, stack] { emit mainButtonNavDoubleClickToTop(stack); });
}

void EventBus::close()
{
    m_closed = true;
}
