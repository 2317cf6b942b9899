#pragma once
#include <QAbstractNetworkCache>
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QString>

class QQmlEngine;

/// The network managers of the QML engine: every picture goes through one disk cache in the XDG
/// cache directory and, once there, is read from it without asking the server again.
class ImageCacheFactory : public QQmlNetworkAccessManagerFactory
{
public:
    /// Largest size of the disk cache, in bytes.
    static constexpr qint64 kMaximumCacheSize = 256LL * 1024 * 1024;
    /// How long a stored picture counts as fresh when its server named no lifetime.
    static constexpr int kFreshDays = 30;

    /// Called by the engine, possibly on its image loading threads.
    QNetworkAccessManager *create(QObject *parent) override;
    /// "images" in the application's cache directory.
    [[nodiscard]] static QString cacheDirectory();
};

/// A manager whose GET requests prefer the disk cache: covers never change at an address.
class CachePreferringManager : public QNetworkAccessManager
{
public:
    explicit CachePreferringManager(QObject *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

/// One manager's view of the process-wide disk cache. A disk cache directory may only have one
/// QNetworkDiskCache, while the engine makes a manager per thread, so every call goes to one
/// shared store under a lock. Pictures stored without a lifetime are kept fresh for 30 days.
class SharedDiskCache : public QAbstractNetworkCache
{
public:
    explicit SharedDiskCache(QObject *parent = nullptr);
    QNetworkCacheMetaData metaData(const QUrl &url) override;
    void updateMetaData(const QNetworkCacheMetaData &metaData) override;
    QIODevice *data(const QUrl &url) override;
    bool remove(const QUrl &url) override;
    [[nodiscard]] qint64 cacheSize() const override;
    QIODevice *prepare(const QNetworkCacheMetaData &metaData) override;
    void insert(QIODevice *device) override;
    void clear() override;
};

/// Installs the factory on `engine`; call before anything is loaded.
void installImageCache(QQmlEngine *engine);
