/*
 * Holds the process-wide services in one function-local state. The preferences store is created
 * once by init() unless one was already set, for example by a test. The version text is filled by
 * init() on a later event-loop turn and announced through the QML singleton's change signal.
 */
#include "core/instances.h"
#include "core/event_bus.h"
#include "core/preferences.h"
#include "core/version_text.h"

#include <QQmlEngine>
#include <QTimer>

namespace {
struct State {
    Preferences *sp = nullptr;
    QString versionText;
};
State &state()
{
    static State s;
    return s;
}
}

void Instances::init(const QString &preferencesPath)
{
    State &s = state();
    // A store set earlier through setPreferences is kept, and a second init() creates no second
    // store.
    if (!s.sp)
        s.sp = new Preferences(preferencesPath.isEmpty() ? Preferences::defaultPath() : preferencesPath);
    // The package information arrives after start-up has gone on, as on every platform.
    QTimer::singleShot(0, [] { setVersionText(buildVersionText(QStringLiteral(KETRA_VERSION), QStringLiteral(KETRA_BUILD_NUMBER))); });
}

Preferences *Instances::sp()
{
    return state().sp;
}

void Instances::setPreferences(Preferences *preferences)
{
    state().sp = preferences;
}

EventBus *Instances::eventBus()
{
    return EventBus::instance();
}

QString Instances::versionText()
{
    return state().versionText;
}

void Instances::setVersionText(const QString &text)
{
    state().versionText = text;
    // The signal lets QML bindings on versionText refresh, since Instances itself is not a
    // QObject.
    emit InstancesInfo::instance()->versionTextChanged();
}

InstancesInfo *InstancesInfo::instance()
{
    static InstancesInfo *info = new InstancesInfo();
    return info;
}

InstancesInfo *InstancesInfo::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}
