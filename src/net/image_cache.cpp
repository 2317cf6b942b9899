/*
 * Gives the QML engine network managers that prefer a cached picture over the network and bound
 * each picture's size and time. Each manager the factory makes holds its own SharedDiskCache.
 * Every one of those forwards, under one mutex, to a single process-wide disk cache, so managers
 * on different threads share the stored pictures.
 */
#include "net/image_cache.h"
#include "net/request_limits.h"

#include <QDateTime>
#include <QMutex>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTimer>

namespace {
QMutex &storeLock()
{
    // A function-local static is initialized only once, even when several threads make the first
    // call together.
    static QMutex lock;
    return lock;
}

// Made on first use and kept for the run; only touched under storeLock().
QNetworkDiskCache *store()
{
    static QNetworkDiskCache *cache = [] {
        auto *c = new QNetworkDiskCache();
        c->setCacheDirectory(ImageCacheFactory::cacheDirectory());
        c->setMaximumCacheSize(ImageCacheFactory::kMaximumCacheSize);
        return c;
    }();
    return cache;
}

QNetworkCacheMetaData keptFresh(QNetworkCacheMetaData metaData)
{
    // Only a missing expiry is filled in. A picture stored now without a lifetime stays fresh for
    // 30 days, and an expiry the server gave is kept.
    if (!metaData.expirationDate().isValid())
        metaData.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(ImageCacheFactory::kFreshDays));
    return metaData;
}
}

QString ImageCacheFactory::cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

QNetworkAccessManager *ImageCacheFactory::create(QObject *parent)
{
    auto *manager = new CachePreferringManager(parent);
    manager->setCache(new SharedDiskCache(manager));
    return manager;
}

CachePreferringManager::CachePreferringManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
}

QNetworkReply *CachePreferringManager::createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData)
{
    // Only GET requests get the cache preference and the bounds; other operations pass through
    // unchanged.
    if (op != GetOperation)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    const RequestLimits &limits = RequestLimits::current();
    QNetworkRequest cached(request);
    cached.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    cached.setTransferTimeout(int(limits.transferTimeout.count()));
    QNetworkReply *reply = QNetworkAccessManager::createRequest(op, cached, outgoingData);
    // The picture view reads the whole answer: one that passes the cap is stopped, not held.
    const qint64 cap = limits.otherCap;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64 total) {
        // total is -1 while the size is unknown, so then only the bytes received count. The abort
        // is queued so that it runs outside the progress signal.
        if (received > cap || total > cap)
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    // A picture that trickles in is ended all the same: the transfer timeout only bounds the gaps.
    QTimer::singleShot(limits.imageDeadline, reply, [reply] {
        if (!reply->isFinished())
            reply->abort();
    });
    return reply;
}

SharedDiskCache::SharedDiskCache(QObject *parent)
    : QAbstractNetworkCache(parent)
{
}

QNetworkCacheMetaData SharedDiskCache::metaData(const QUrl &url)
{
    // Every forwarding method takes this same lock, so two managers never use the shared store at
    // once.
    QMutexLocker locker(&storeLock());
    return store()->metaData(url);
}

void SharedDiskCache::updateMetaData(const QNetworkCacheMetaData &metaData)
{
    QMutexLocker locker(&storeLock());
    store()->updateMetaData(keptFresh(metaData));
}

QIODevice *SharedDiskCache::data(const QUrl &url)
{
    QMutexLocker locker(&storeLock());
    return store()->data(url);
}

bool SharedDiskCache::remove(const QUrl &url)
{
    QMutexLocker locker(&storeLock());
    return store()->remove(url);
}

qint64 SharedDiskCache::cacheSize() const
{
    QMutexLocker locker(&storeLock());
    return store()->cacheSize();
}

QIODevice *SharedDiskCache::prepare(const QNetworkCacheMetaData &metaData)
{
    QMutexLocker locker(&storeLock());
    return store()->prepare(keptFresh(metaData));
}

void SharedDiskCache::insert(QIODevice *device)
{
    QMutexLocker locker(&storeLock());
    store()->insert(device);
}

void SharedDiskCache::clear()
{
    QMutexLocker locker(&storeLock());
    store()->clear();
}

void installImageCache(QQmlEngine *engine)
{
    // The engine keeps only a pointer to its factory, so the factory is a static that lives for
    // the whole run.
    static ImageCacheFactory factory;
    engine->setNetworkAccessManagerFactory(&factory);
}
