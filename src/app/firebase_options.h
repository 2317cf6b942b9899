#pragma once
#include <QString>
#include <stdexcept>

/// One platform's options of the analytics and crash-report service.
struct FirebaseOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString iosClientId;
    QString iosBundleId;
};

/// The error of a desktop platform for which no options exist: expected, so logged without a stack.
class UnconfiguredPlatform : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

/// The service's options per platform, read from the deployment settings ("firebase").
class DefaultFirebaseOptions
{
public:
    /// Options of the running platform; throws std::logic_error (unsupported operation) where
    /// none are configured.
    [[nodiscard]] static FirebaseOptions currentPlatform();
    /// The same choice for a named platform ("android", "ios", "macos", "windows", "linux", ...).
    [[nodiscard]] static FirebaseOptions forPlatform(const QString &platform);
};
