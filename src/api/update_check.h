#pragma once
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// The installed application's version and build number.
struct AppVersion {
    QString version;
    QString buildNumber;
};

namespace VersionManager {
/// The version of this build.
[[nodiscard]] AppVersion getAppVersion();
/// Above 0 when the published package is newer than `installed`; throws on any failure.
QCoro::Task<int> checkUpdate(AppVersion installed);
}

/// The update check for views: silent at start, with feedback from the Me page.
class UpdateCheck : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static UpdateCheck *instance();
    static UpdateCheck *create(class QQmlEngine *, class QJSEngine *);

    /// Checks without waiting; never fails (failures become the toast "Failed to detect update ").
    Q_INVOKABLE void checkAppUpdate(bool feedback = true);
    /// Runs the check to its end (tests, and the invokable above).
    QCoro::Task<> run(bool feedback, AppVersion installed = VersionManager::getAppVersion());

signals:
    /// A newer package is published: the root shows the update dialog.
    void updateAvailable();

private:
    // Not default-constructible from outside, so that QML takes the one instance from create().
    UpdateCheck() = default;
};
