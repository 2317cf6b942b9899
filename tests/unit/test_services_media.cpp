// Static media with byte ranges, generated pictures and pages of ketra-services.
#include "support/services_http.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QTest>

namespace {
// The query asks for the first fifty titles by id, with every picture address the tests read:
// banner, three cover sizes, and the large image of each character and of each voice actor.
const QString mediaOfSomeTitles = QStringLiteral(
    "{ Page(perPage: 50) { media(sort: ID) { id title { romaji } bannerImage siteUrl"
    " coverImage { extraLarge large medium } characters { edges { node { image { large } }"
    " voiceActorRoles { voiceActor { image { large } } } } } } } }");
}

// Runs against a started ketra-services process; initTestCase fills m_media once, and every later
// test reads its titles and picture addresses from it, so that first step has to pass.
class TestServicesMedia : public QObject
{
    Q_OBJECT

    ServicesProcess m_services;
    // Members are built in declaration order, so m_services has to stay above m_http for baseUrl()
    // to come from an existing process.
    ServicesHttp m_http{m_services.baseUrl()};
    // The fifty titles from mediaOfSomeTitles, in id order, shared read-only by all tests below.
    QJsonArray m_media;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.isRunning(), "ketra-services did not start");
        // Indexing a QJsonValue on a missing key gives an undefined value, so a malformed answer
        // ends as an empty array and the size check fails instead of the test crashing.
        m_media = m_http.query(mediaOfSomeTitles, {}).object()[u"data"][u"Page"][u"media"].toArray();
        QCOMPARE(m_media.size(), 50);
    }

    void answersByteRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first");  // -1: counted from the end
        QTest::addColumn<qint64>("length"); // -1: to the end

        // With no Range header the whole file comes back with 200: start 0 and length -1 make size
        // equal whole.size().
        QTest::newRow("whole file") << QByteArray() << 200 << qint64(0) << qint64(-1);
        QTest::newRow("first hundred bytes") << QByteArray("bytes=0-99") << 206 << qint64(0) << qint64(100);
        QTest::newRow("from an offset to the end") << QByteArray("bytes=1000-") << 206 << qint64(1000) << qint64(-1);
        // A suffix range: first -1 and length 50 make start whole.size() - 50, so a 10000-byte
        // file gives bytes 9950 to 9999.
        QTest::newRow("the last fifty bytes") << QByteArray("bytes=-50") << 206 << qint64(-1) << qint64(50);
        // For the 416 row first and length are unused, because the test returns after checking
        // content-range.
        QTest::newRow("past the end") << QByteArray("bytes=999999999-") << 416 << qint64(0) << qint64(0);
    }

    void answersByteRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, length);

        QFile file(QStringLiteral(KETRA_DEMO_MEDIA_DIR "/media/demo.mp4"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        QList<std::pair<QByteArray, QByteArray>> headers;
        // An empty range column means no Range header is sent at all.
        if (!range.isEmpty())
            headers.append({"Range", range});
        const HttpAnswer answer = m_http.send(QStringLiteral("/media/demo.mp4"), "GET", {}, headers);
        QCOMPARE(answer.status, status);
        if (status == 416) {
            QCOMPARE(answer.header("content-range"), "bytes */" + QByteArray::number(whole.size()));
            return;
        }
        // Worked example on a 10000-byte file: "bytes=1000-" gives start 1000 and size 9000;
        // "bytes=0-99" gives start 0 and size 100.
        const qint64 start = first < 0 ? whole.size() - length : first;
        const qint64 size = length < 0 ? whole.size() - start : length;
        QCOMPARE(answer.body, whole.mid(start, size));
        if (status == 206) {
            // Content-Range gives an inclusive end, hence start + size - 1: the first hundred
            // bytes read "bytes 0-99/10000".
            QCOMPARE(answer.header("content-range"), "bytes " + QByteArray::number(start) + '-' + QByteArray::number(start + size - 1)
                                                         + '/' + QByteArray::number(whole.size()));
        }
    }

    void servesTheStreamsAndSubtitles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("hls") << "/media/hls/index.m3u8" << QByteArray("application/vnd.apple.mpegurl");
        QTest::newRow("dash") << "/media/dash/manifest.mpd" << QByteArray("application/dash+xml");
        // The broken playlist is still expected to be served with 200 and the playlist type; only
        // its contents differ.
        QTest::newRow("broken hls") << "/media/broken.m3u8" << QByteArray("application/vnd.apple.mpegurl");
        QTest::newRow("english subtitles") << "/subs/en.vtt" << QByteArray("text/vtt; charset=utf-8");
        QTest::newRow("spanish subtitles") << "/subs/es.vtt" << QByteArray("text/vtt; charset=utf-8");
        QTest::newRow("web player") << "/play.html" << QByteArray("text/html; charset=utf-8");
    }

    void servesTheStreamsAndSubtitles()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, type);
        const HttpAnswer answer = m_http.send(path);
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.header("content-type"), type);
        QVERIFY(!answer.body.isEmpty());
    }

    void drawsThePicturesItNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QSize>("size");
        QTest::newRow("extra large cover") << "extraLarge" << QSize(460, 650);
        QTest::newRow("large cover") << "large" << QSize(230, 325);
        QTest::newRow("medium cover") << "medium" << QSize(100, 141);
        QTest::newRow("banner") << "banner" << QSize(1280, 320);
        QTest::newRow("character") << "character" << QSize(200, 300);
        QTest::newRow("voice actor") << "staff" << QSize(200, 300);
    }

    void drawsThePicturesItNames()
    {
        QFETCH(QString, key);
        QFETCH(QSize, size);
        QStringList addresses;  // of two different titles
        // Walks titles until two distinct non-empty addresses for the key turn up; titles without
        // that picture, such as a null bannerImage or no characters, give an empty string through
        // toString() and are passed over.
        for (const QJsonValue &media : std::as_const(m_media)) {
            QString address;
            if (key == QLatin1String("banner"))
                address = media[u"bannerImage"].toString();
            else if (key == QLatin1String("character"))
                address = media[u"characters"][u"edges"][0][u"node"][u"image"][u"large"].toString();
            else if (key == QLatin1String("staff"))
                address = media[u"characters"][u"edges"][0][u"voiceActorRoles"][0][u"voiceActor"][u"image"][u"large"].toString();
            else
                address = media[u"coverImage"][key].toString();
            if (!address.isEmpty() && !addresses.contains(address))
                addresses << address;
            if (addresses.size() == 2)
                break;
        }
        QCOMPARE(addresses.size(), 2);
        QList<QImage> images;
        for (const QString &address : std::as_const(addresses)) {
            // Each address has to sit under the same base the tests talk to, so it can be fetched
            // from this server.
            QVERIFY(address.startsWith(m_http.base() + u'/'));
            const HttpAnswer answer = m_http.send(address);
            QCOMPARE(answer.status, 200);
            QCOMPARE(answer.header("content-type"), QByteArray("image/png"));
            images << QImage::fromData(answer.body, "PNG");
            // Every picture is checked at the size named for its key, for example 100x141 for a
            // medium cover.
            QCOMPARE(images.last().size(), size);
        }
        // QImage comparison looks at pixel content, so this requires two titles or people to get
        // different drawings, not merely different addresses.
        QVERIFY2(images.first() != images.last(), "two titles or people get the same picture");
    }

    void picturesOfWhatDoesNotExistAreNotFound()
    {
        // Looks for a title whose bannerImage is null, so its banner path can be asked for
        // directly.
        const auto noBanner = std::find_if(m_media.begin(), m_media.end(), [](const QJsonValue &m) { return m[u"bannerImage"].isNull(); });
        QVERIFY2(noBanner != m_media.end(), "some titles have no banner");
        QCOMPARE(m_http.send(QStringLiteral("/images/banner/%1.png").arg((*noBanner)[u"id"].toInt())).status, 404);
        QCOMPARE(m_http.send(QStringLiteral("/images/cover/1-l.png")).status, 404);
        // A real title id with a size name the service does not draw is expected to be not found.
        QCOMPARE(m_http.send(QStringLiteral("/images/cover/%1-huge.png").arg(m_media.first()[u"id"].toInt())).status, 404);
        QCOMPARE(m_http.send(QStringLiteral("/images/episode/no-such-anime-1.png")).status, 404);
    }

    void siteUrlLeadsToTheTitlesPage()
    {
        const QJsonValue media = m_media.first();
        const HttpAnswer answer = m_http.send(media[u"siteUrl"].toString());
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.header("content-type").startsWith("text/html"));
        // The title is HTML-escaped before searching, because the page is HTML: an ampersand in a
        // romaji title would appear there as &amp;.
        QVERIFY(QString::fromUtf8(answer.body).contains(media[u"title"][u"romaji"].toString().toHtmlEscaped()));
        QCOMPARE(m_http.send(QStringLiteral("/anilist/anime/1")).status, 404);
    }
};

KETRA_TEST_MAIN(TestServicesMedia)

#include "test_services_media.moc"
