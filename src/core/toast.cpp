#include "core/toast.h"

#include <QQmlEngine>

Toasts *Toasts::instance()
{
    static Toasts *toasts = new Toasts();
    return toasts;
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

void showPrimaryToast(const QString &message)
{
    Toasts::instance()->showPrimary(message);
}

void showToast(const QString &message)
{
    Toasts::instance()->showPlain(message);
}
