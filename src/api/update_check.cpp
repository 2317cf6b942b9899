/*
 * Compares the published package's metadata with the installed version and tells views the result.
 * checkUpdate fetches the metadata and picks the element whose outputFile is the arm64 release
 * package. It compares versionName first and falls back to versionCode minus the installed build
 * number. run adds the configuration check, the signal and the toasts, and turns any exception
 * into a toast.
 */
#include "api/update_check.h"
#include "api/episode_api.h"
#include "core/app_config.h"
#include "core/guard.h"
#include "core/version_util.h"
#include "core/toast.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>

namespace {
const QString kPackage = QStringLiteral("app-arm64-v8a-release.apk");

// Throws when no element names the package, so the failure reaches run's catch instead of
// comparing an empty object.
QJsonObject packageElement(const QJsonValue &metadata)
{
    const QJsonArray elements = metadata.toObject().value(QStringLiteral("elements")).toArray();
    for (const QJsonValue &element : elements) {
        if (element.toObject().value(QStringLiteral("outputFile")).toString() == kPackage)
            return element.toObject();
    }
    throw KetraError(QStringLiteral("Bad state: No element"));
}
}

AppVersion VersionManager::getAppVersion()
{
    return {QStringLiteral(KETRA_VERSION), QStringLiteral(KETRA_BUILD_NUMBER)};
}

QCoro::Task<int> VersionManager::checkUpdate(AppVersion installed)
{
    const QJsonValue metadata = co_await EpisodeApi::checkAppUpdateApi();
    const QJsonObject element = packageElement(metadata);
    // Only equal version names go on to compare build numbers. A non-zero answer decides alone.
    const int result = compare(element.value(QStringLiteral("versionName")).toString(), installed.version);
    if (result != 0)
        co_return result;
    const QJsonValue code = element.value(QStringLiteral("versionCode"));
    // versionCode must be a whole JSON number. For example, versionCode 42 against build "40"
    // answers 2, so an update is offered.
    if (!code.isDouble() || code.toDouble() != double(code.toInteger()))
        throw KetraError(QStringLiteral("type '%1' is not a subtype of type 'int'").arg(code.toVariant().typeName()));
    co_return int(code.toInteger()) - parseInteger(installed.buildNumber);
}

UpdateCheck *UpdateCheck::instance()
{
    // Made once and never deleted. create gives it to QML with C++ ownership, so the engine does
    // not delete it either.
    static UpdateCheck *check = new UpdateCheck();
    return check;
}

UpdateCheck *UpdateCheck::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void UpdateCheck::checkAppUpdate(bool feedback)
{
    spawn(run(feedback));
}

QCoro::Task<> UpdateCheck::run(bool feedback, AppVersion installed)
{
    // Without an address the check is off: silent at start, said in words when asked for.
    if (AppConfig::value(QStringLiteral("updateMetadataUrl")).toString().trimmed().isEmpty()) {
        if (feedback)
            showToast(QStringLiteral("No update address is configured (setting \"updateMetadataUrl\")"));
        co_return;
    }
    try {
        const int result = co_await VersionManager::checkUpdate(installed);
        // Zero or below means the installed build is current; it is only reported when the user
        // asked.
        if (result > 0)
            emit updateAvailable();
        else if (feedback)
            showToast(QStringLiteral("Already the latest version"));
    } catch (const std::exception &e) {
        showToast(QStringLiteral("Failed to detect update ") + QString::fromUtf8(e.what()));
    }
}
