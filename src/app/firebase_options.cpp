/*
 * Reads the analytics service's options for a platform from the "firebase" settings object, keyed
 * by platform name. Android and iOS read their entry. The desktop platforms throw
 * UnconfiguredPlatform, and any other name throws std::logic_error.
 */
#include "app/firebase_options.h"
#include "core/app_config.h"

#include <QJsonObject>
#include <QSysInfo>

namespace {
FirebaseOptions fromSettings(const QString &platform)
{
    // A missing platform entry or key gives empty strings rather than an error.
    const QJsonObject o = AppConfig::value(QStringLiteral("firebase")).toObject().value(platform).toObject();
    auto text = [&o](const char *key) { return o.value(QLatin1String(key)).toString(); };
    return {text("apiKey"),        text("appId"),       text("messagingSenderId"), text("projectId"),
            text("storageBucket"), text("iosClientId"), text("iosBundleId")};
}

QString runningPlatform()
{
#if defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    // Other systems pass QSysInfo's product name, which forPlatform rejects unless it equals one
    // of the names it checks.
    return QSysInfo::productType();
#endif
}
}

FirebaseOptions DefaultFirebaseOptions::currentPlatform()
{
    return forPlatform(runningPlatform());
}

FirebaseOptions DefaultFirebaseOptions::forPlatform(const QString &platform)
{
    if (platform == QLatin1String("android") || platform == QLatin1String("ios"))
        return fromSettings(platform);
    if (platform == QLatin1String("macos") || platform == QLatin1String("windows") || platform == QLatin1String("linux"))
        throw UnconfiguredPlatform(QStringLiteral("DefaultFirebaseOptions have not been configured for %1 - "
                                              "you can reconfigure this by running the configuration tool again.")
                                   .arg(platform)
                                   .toStdString());
    throw std::logic_error("DefaultFirebaseOptions are not supported for this platform.");
}
