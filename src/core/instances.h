#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Preferences;
class EventBus;

/// The one holder of the process-wide services; nothing else creates them.
class Instances
{
public:
    Instances() = delete;

    /// Fills the preferences store and the version text.
    static void init(const QString &preferencesPath = {});
    [[nodiscard]] static Preferences *sp();
    [[nodiscard]] static EventBus *eventBus();
    /// Version and build number joined by "."; empty until the package information arrived.
    [[nodiscard]] static QString versionText();
    static void setVersionText(const QString &text);
    /// Replaces the preferences store (tests).
    static void setPreferences(Preferences *preferences);
};

/// QML view of the few values of Instances that views show.
class InstancesInfo : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Instances)
    QML_SINGLETON
    Q_PROPERTY(QString versionText READ versionText NOTIFY versionTextChanged)

public:
    static InstancesInfo *instance();
    static InstancesInfo *create(class QQmlEngine *, class QJSEngine *);
    [[nodiscard]] QString versionText() const { return Instances::versionText(); }

signals:
    void versionTextChanged();

private:
    // Not default-constructible from outside, so that QML takes the one instance from create().
    InstancesInfo() = default;
};
