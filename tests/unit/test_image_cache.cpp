/*
 * Tests the network managers made by ImageCacheFactory, which all share one disk cache under the
 * XDG cache directory. A picture served by a LocalServer is fetched once. Later requests are
 * answered from the cache, even through a new manager. A 404 answer is not kept. A picture that
 * trickles in is cut off at the image deadline in RequestLimits and is not kept either. fetch runs
 * one GET to its end and reports the body and whether the cache answered it.
 */
#include "net/image_cache.h"
#include "net/request_limits.h"
#include "support/local_server.h"
#include "support/raw_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QCoro/QCoroNetworkReply>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QNetworkReply>
#include <QTest>

namespace {
// A real PNG of fixed size filled with one colour, so a body can be compared byte for byte with
// what the server sent.
QByteArray pngOf(QColor colour)
{
    QImage image(46, 65, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct Fetched {
    QByteArray body;
    bool fromCache = false;
};

Fetched fetch(QNetworkAccessManager *manager, const QString &url)
{
    auto task = [](QNetworkAccessManager *m, QString u) -> QCoro::Task<Fetched> {
        QNetworkReply *reply = co_await m->get(QNetworkRequest(QUrl(u)));
        // SourceIsFromCacheAttribute is true only when the cache answered, not the server.
        Fetched out{reply->readAll(), reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool()};
        reply->deleteLater();
        co_return out;
    };
    // Blocks while running the event loop until the coroutine has finished.
    return QCoro::waitFor(task(manager, url));
}
}

class TestImageCache : public QObject
{
    Q_OBJECT

private slots:
    // A picture is fetched once; later requests, also from a new manager (a new engine or run),
    // are answered from the disk cache in the XDG cache directory.
    void picturesComeFromTheDiskCacheAfterTheFirstFetch()
    {
        LocalServer server;
        const QByteArray png = pngOf(Qt::red);
        server.answer(QStringLiteral("/cover/1.png"), CannedAnswer{200, "image/png", png});
        ImageCacheFactory factory;
        QObject owner;

        const Fetched first = fetch(factory.create(&owner), server.url(QStringLiteral("/cover/1.png")));
        QCOMPARE(first.body, png);
        QVERIFY(!first.fromCache);
        const Fetched again = fetch(factory.create(&owner), server.url(QStringLiteral("/cover/1.png")));
        QCOMPARE(again.body, png);
        QVERIFY(again.fromCache);
        // One request reached the server, so the second body came from the cache.
        QCOMPARE(server.seen().size(), 1);
        QVERIFY(ImageCacheFactory::cacheDirectory().startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
        QVERIFY(!QDir(ImageCacheFactory::cacheDirectory()).isEmpty());
    }

    void failedFetchesAreNotKept()
    {
        LocalServer server;
        server.answer(QStringLiteral("/cover/missing.png"), CannedAnswer{404, "text/plain", "Not Found"});
        ImageCacheFactory factory;
        QObject owner;
        // The 404 body is fetched and dropped; the server then answers 200, and a second request
        // reaching it proves the failure was not cached.
        fetch(factory.create(&owner), server.url(QStringLiteral("/cover/missing.png")));
        server.answer(QStringLiteral("/cover/missing.png"), CannedAnswer{200, "image/png", pngOf(Qt::blue)});
        const Fetched later = fetch(factory.create(&owner), server.url(QStringLiteral("/cover/missing.png")));
        QVERIFY(!later.fromCache);
        QCOMPARE(server.seen().size(), 2);
    }

    // A picture that trickles in byte by byte, never idle long enough for the transfer timeout,
    // is ended by its total deadline and not kept.
    void tricklingPictureEndsAtItsDeadline()
    {
        // A copy of the shared limits, restored at the end, because current() is changed in place
        // for this test.
        const auto kept = RequestLimits::current();
        RequestLimits::current().imageDeadline = std::chrono::milliseconds(1500);
        RawServer server;
        server.on(QStringLiteral("/slow.png"), {RawServer::Answer{200, "image/png", pngOf(Qt::green), RawServer::Body::Trickle}});
        ImageCacheFactory factory;
        QObject owner;
        QNetworkReply *reply = factory.create(&owner)->get(QNetworkRequest(QUrl(server.url(QStringLiteral("/slow.png")))));
        QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
        // The deadline aborts the transfer, which shows up as a cancelled reply rather than a
        // timeout.
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        const Fetched again = fetch(factory.create(&owner), server.url(QStringLiteral("/slow.png")));
        // An empty body shows that no part of the cut-off picture is served from the cache.
        QVERIFY(again.body.isEmpty());
        RequestLimits::current() = kept;
    }
};

KETRA_TEST_MAIN(TestImageCache)

#include "test_image_cache.moc"
