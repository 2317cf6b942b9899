// The episode services of ketra-services: Enime, the stream-link service and Kaguya.
#include "support/services_http.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QUrlQuery>

namespace {
using Headers = QList<std::pair<QByteArray, QByteArray>>;
// Tests the episode services of ketra-services over plain HTTP: the Enime recent feed, episode
// views and sources, the stream-link generator, and the Kaguya rows and server. `initTestCase`
// walks the recent pages once into `m_recent`, and the other tests draw slugs and catalogue ids
// from those records. `verifyAddresses` walks any answer recursively, checking that every http
// address is absolute on the services' base. The Kaguya calls need both headers in
// `kaguyaHeaders`, as `kaguyaNeedsBothHeaders` shows. The `kaguyaSelect` string is already escaped
// and goes into the query as it stands.
const Headers kaguyaHeaders = {{"accept-profile", "public"}, {"apikey", "test-anon-key"}};
const QString kaguyaSelect = QStringLiteral("select=*%2Cepisodes%3Akaguya_episodes%28*%2Csource%3Akaguya_sources%28*%29%29");

QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Each id is percent-encoded on its own, so characters such as `&` or `=` in an id cannot split
// the query into extra fields.
QString streamQuery(const QJsonObject &episode)
{
    return QStringLiteral("/kaguya-server/server/source?episode_id=%1&source_media_id=%2&source_id=%3")
        .arg(encoded(episode[u"sourceEpisodeId"].toString()), encoded(episode[u"sourceMediaId"].toString()),
             encoded(episode[u"sourceId"].toString()));
}
}

class TestServicesEpisodes : public QObject
{
    Q_OBJECT

    ServicesProcess m_services;
    // Members are built in declaration order, so `m_services` exists before its base URL is read
    // here.
    ServicesHttp m_http{m_services.baseUrl()};
    // Filled once by `initTestCase`. Each later test reads it, and several use only its first
    // record.
    QJsonArray m_recent;  // every record of every page

    QJsonArray kaguyaRows(int mediaId)
    {
        // The stored select string and an equality filter on `mediaId` are sent with both Kaguya
        // headers. The body is read as a JSON array of rows.
        const HttpAnswer answer = m_http.send(
            QStringLiteral("/kaguya/rest/v1/kaguya_anime_source?%1&mediaId=eq.%2").arg(kaguyaSelect).arg(mediaId), "GET", {},
            kaguyaHeaders);
        return answer.array();
    }

    QList<int> mediaIdsWithStatus(const QString &status)
    {
        // A GraphQL page of at most 50 titles with the given status. Only the ids are kept, in
        // answer order.
        const HttpAnswer answer = m_http.query(
            QStringLiteral("query ($status: MediaStatus) { Page(perPage: 50) { media(status: $status) { id } } }"),
            {{"status", status}});
        QList<int> ids;
        for (const QJsonValue &media : answer.object()[u"data"][u"Page"][u"media"].toArray())
            ids << media[u"id"].toInt();
        return ids;
    }

    /// Every string in `value` that is an address must be absolute on the services' base.
    void verifyAddresses(const QJsonValue &value)
    {
        // Arrays and objects are walked to every leaf. Only strings beginning with "http" are
        // checked; numbers, booleans and other text give an empty or non-matching `toString()` and
        // pass.
        if (value.isArray()) {
            for (const QJsonValue &item : value.toArray())
                verifyAddresses(item);
        } else if (value.isObject()) {
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it)
                verifyAddresses(*it);
        } else if (value.toString().startsWith(QLatin1String("http"))) {
            QVERIFY2(value.toString().startsWith(m_http.base() + u'/'), qPrintable(value.toString()));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.isRunning(), "ketra-services did not start");
        // Pages 1 through 19 are read at most, stopping at the first empty `data` array. Every
        // page must answer 200 even when it is empty.
        for (int page = 1; page < 20; ++page) {
            const HttpAnswer answer = m_http.send(QStringLiteral("/enime/recent?page=%1&perPage=20&language=JP").arg(page));
            QCOMPARE(answer.status, 200);
            const QJsonArray data = answer.object()[u"data"].toArray();
            if (data.isEmpty())
                break;
            for (const QJsonValue &record : data)
                m_recent.append(record);
        }
    }

    void recentPagesRunOutIntoAnEmptyPage()
    {
        // Sixty records means at least three full pages of 20.
        QVERIFY2(m_recent.size() >= 60, "at least three full pages");
        // A full 19-page walk would hold 19 × 20 = 380 records, so fewer shows an empty page ended
        // the walk first.
        QVERIFY2(m_recent.size() < 19 * 20, "the pages end");
        const HttpAnswer third = m_http.send(QStringLiteral("/enime/recent?page=3&perPage=20&language=JP"));
        QCOMPARE(third.object()[u"data"].toArray().size(), 20);
    }

    void recentRecordsHaveTheEnimeShape()
    {
        QSet<QString> titleShapes;
        bool withoutImage = false;
        QString previous;
        for (const QJsonValue &record : std::as_const(m_recent)) {
            const QString airedAt = record[u"airedAt"].toString();
            QVERIFY2(airedAt.endsWith(u'Z') && QDateTime::fromString(airedAt, Qt::ISODateWithMs).isValid(), qPrintable(airedAt));
            // The stamps are compared as text. For UTC stamps in one fixed ISO form, text order
            // matches time order, so each must be no later than the one before.
            QVERIFY2(previous.isEmpty() || airedAt <= previous, "newest first");
            previous = airedAt;
            QVERIFY(record[u"number"].isDouble() && record[u"number"].toInt() >= 1);
            const QJsonObject anime = record[u"anime"].toObject();
            QVERIFY(anime[u"anilistId"].isDouble());
            QVERIFY(!anime[u"slug"].toString().isEmpty());
            QVERIFY(anime[u"coverImage"].isString());
            QVERIFY(anime[u"year"].isDouble() && anime[u"duration"].isDouble() && anime[u"genre"].isArray());
            QVERIFY(anime[u"title"].isString() || anime[u"title"].isObject());
            // Across all records, `title` must occur as text, as an object and not at all. The
            // comparison below demands all three shapes.
            titleShapes << (record.toObject().contains("title") ? (record[u"title"].isString() ? "text" : "object") : "absent");
            withoutImage = withoutImage || !record.toObject().contains("image");
            verifyAddresses(record);
        }
        QCOMPARE(titleShapes, (QSet<QString>{"text", "object", "absent"}));
        QVERIFY2(withoutImage, "some records leave the picture to the anime's cover");
    }

    void recentAnimeAreCatalogueTitles()
    {
        const int id = m_recent.first()[u"anime"][u"anilistId"].toInt();
        const HttpAnswer answer = m_http.query(QStringLiteral("query ($id: Int) { Media(id: $id) { id } }"), {{"id", id}});
        QCOMPARE(answer.object()[u"data"][u"Media"][u"id"].toInt(), id);
    }

    void episodeViewListsSourcesAndEpisodes()
    {
        bool dubbed = false;
        QSet<QString> slugs;
        for (const QJsonValue &record : std::as_const(m_recent)) {
            const QString slug = record[u"anime"][u"slug"].toString();
            // Each slug's view is fetched only once, even when several of its episodes are among
            // the recent records.
            if (slugs.contains(slug))
                continue;
            slugs << slug;
            const HttpAnswer answer = m_http.send(QStringLiteral("/enime/view/%1/%2").arg(slug).arg(record[u"number"].toInt()));
            QCOMPARE(answer.status, 200);
            const QJsonArray sources = answer.object()[u"sources"].toArray();
            QSet<int> priorities;
            bool zoro = false;
            bool other = false;
            for (const QJsonValue &source : sources) {
                priorities << source[u"priority"].toInt();
                zoro = zoro || source[u"url"].toString().contains(QLatin1String("zoro"));
                other = other || !source[u"url"].toString().contains(QLatin1String("zoro"));
                dubbed = dubbed || source[u"id"].toString().contains(QLatin1String("-dub"));
            }
            // Each view must mix at least one zoro source with one other source, and their
            // priorities together must be exactly 1 and 2.
            QVERIFY(zoro && other);
            QCOMPARE(priorities, (QSet<int>{1, 2}));
            const QJsonArray episodes = answer.object()[u"anime"][u"episodes"].toArray();
            QVERIFY(episodes.size() >= 12);
            QSet<int> numbers;
            for (const QJsonValue &episode : episodes) {
                numbers << episode[u"number"].toInt();
                QVERIFY(episode[u"title"].isString());
            }
            // No two episodes in a view may share a number. For example, 12 episodes must give 12
            // distinct numbers in the set.
            QCOMPARE(numbers.size(), episodes.size());
            verifyAddresses(answer.object());
        }
        // A dub only has to appear somewhere among all views, not in each one.
        QVERIFY2(dubbed, "some source ids mark a dub");
    }

    void unknownEpisodeViewsAreNotFound_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("unknown slug") << "/enime/view/no-such-anime/1";
        QTest::newRow("episode 0") << "/enime/view/%1/0";
        QTest::newRow("episode not out") << "/enime/view/%1/9999";
        QTest::newRow("not a number") << "/enime/view/%1/one";
        QTest::newRow("unknown source") << "/enime/source/no-such-source";
    }

    void unknownEpisodeViewsAreNotFound()
    {
        QFETCH(QString, path);
        const QString slug = m_recent.first()[u"anime"][u"slug"].toString();
        // Rows with `%1` get a slug that exists, so only the episode part is unknown. The
        // unknown-slug and unknown-source rows are sent unchanged.
        QCOMPARE(m_http.send(path.contains(QLatin1String("%1")) ? path.arg(slug) : path).status, 404);
    }

    void sourcesLeadThroughTheStreamLinkToAStream()
    {
        const QJsonObject record = m_recent.first().toObject();
        const HttpAnswer view = m_http.send(
            QStringLiteral("/enime/view/%1/%2").arg(record[u"anime"][u"slug"].toString()).arg(record[u"number"].toInt()));
        for (const QJsonValue &entry : view.object()[u"sources"].toArray()) {
            const HttpAnswer source = m_http.send(QStringLiteral("/enime/source/") + encoded(entry[u"id"].toString()));
            QCOMPARE(source.status, 200);
            const QString url = source.object()[u"url"].toString();
            QVERIFY(!url.isEmpty());
            // Only zoro sources are checked for a subtitle, which must be the services' English
            // VTT address.
            if (entry[u"url"].toString().contains(QLatin1String("zoro")))
                QCOMPARE(source.object()[u"subtitle"].toString(), m_http.base() + QStringLiteral("/subs/en.vtt"));

            // The source url is percent-encoded as the `url` value. The answer is plain text
            // holding one of three playlist addresses under `/media/`.
            const HttpAnswer link = m_http.send(QStringLiteral("/streamlink/generate?url=") + encoded(url));
            QCOMPARE(link.status, 200);
            QVERIFY(link.header("content-type").startsWith("text/plain"));
            QVERIFY2(link.body == (m_http.base() + QStringLiteral("/media/hls/index.m3u8")).toUtf8()
                         || link.body == (m_http.base() + QStringLiteral("/media/dual/index.m3u8")).toUtf8()
                         || link.body == (m_http.base() + QStringLiteral("/media/broken.m3u8")).toUtf8(),
                     link.body.constData());
            // Inserted as it stands, the address loses its own query to the outer one.
            QCOMPARE(m_http.send(QStringLiteral("/streamlink/generate?url=") + url).status, 404);
        }
        // With no `url` parameter at all, the generator answers 400 rather than 404.
        QCOMPARE(m_http.send(QStringLiteral("/streamlink/generate")).status, 400);
    }

    void kaguyaNeedsBothHeaders_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<int>("status");

        // Its `%1` and `%2` are filled in the test body with the select string and the first
        // recent record's catalogue id. The streams path names an episode the services do not
        // know.
        const QString rows = QStringLiteral("/kaguya/rest/v1/kaguya_anime_source?%1&mediaId=eq.%2");
        const QString streams = QStringLiteral("/kaguya-server/server/source?episode_id=x&source_media_id=y&source_id=gogo");
        QTest::newRow("rows without headers") << rows << Headers{} << 401;
        QTest::newRow("rows with the key only") << rows << Headers{{"apikey", "k"}} << 401;
        QTest::newRow("rows with the profile only") << rows << Headers{{"accept-profile", "public"}} << 401;
        QTest::newRow("rows with both") << rows << kaguyaHeaders << 200;
        QTest::newRow("streams without headers") << streams << Headers{} << 401;
        // With both headers the header check passes, so the made-up episode reaches the lookup and
        // gives 404 instead of 401.
        QTest::newRow("streams with both, unknown episode") << streams << kaguyaHeaders << 404;
    }

    void kaguyaNeedsBothHeaders()
    {
        QFETCH(QString, path);
        QFETCH(Headers, headers);
        QFETCH(int, status);
        const QString address = path.contains(QLatin1String("%1"))
            ? path.arg(kaguyaSelect).arg(m_recent.first()[u"anime"][u"anilistId"].toInt()) : path;
        QCOMPARE(m_http.send(address, "GET", {}, headers).status, status);
    }

    void kaguyaRowsCoverEveryProviderCase()
    {
        QSet<QString> kinds;
        QSet<int> seen;
        for (const QJsonValue &record : std::as_const(m_recent)) {
            const int id = record[u"anime"][u"anilistId"].toInt();
            // The ids are distinct, and at most eight titles are asked, which keeps the run short
            // while still covering the required cases.
            if (seen.contains(id) || seen.size() >= 8)
                continue;
            seen << id;
            for (const QJsonValue &row : kaguyaRows(id)) {
                kinds << row[u"sourceId"].toString();
                if (row[u"id"].toString().contains(QLatin1String("-dub")))
                    kinds << "dub";
                // A null `episodes` counts as its own case. `toArray()` on null is empty, so the
                // loop below then checks nothing for that row.
                if (row[u"episodes"].isNull())
                    kinds << "null episodes";
                for (const QJsonValue &episode : row[u"episodes"].toArray()) {
                    QVERIFY(episode[u"episodeNumber"].isDouble() && episode[u"name"].isString());
                    // Each nested episode must repeat its row's `sourceMediaId` and `sourceId`,
                    // because `streamQuery` takes both from the episode alone.
                    QCOMPARE(episode[u"sourceMediaId"], row[u"sourceMediaId"]);
                    QCOMPARE(episode[u"sourceId"], row[u"sourceId"]);
                    QVERIFY(episode[u"source"].isObject());
                }
            }
        }
        // Three source ids (gogo, zoro, haho) and two marks (a dub row and a row with null
        // episodes) must all have been met.
        for (const char *kind : {"gogo", "zoro", "dub", "null episodes", "haho"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
        const QList<int> upcoming = mediaIdsWithStatus(QStringLiteral("NOT_YET_RELEASED"));
        QVERIFY(!upcoming.isEmpty());
        const HttpAnswer none = m_http.send(
            QStringLiteral("/kaguya/rest/v1/kaguya_anime_source?%1&mediaId=eq.%2").arg(kaguyaSelect).arg(upcoming.first()),
            "GET", {}, kaguyaHeaders);
        QCOMPARE(none.status, 200);
        // A title not yet released has no rows: status 200 with an empty JSON array, not 404.
        QCOMPARE(none.body.trimmed(), QByteArray("[]"));
    }

    void kaguyaServerAnswersStreamsAndSubtitles()
    {
        const QJsonArray rows = kaguyaRows(m_recent.first()[u"anime"][u"anilistId"].toInt());
        int checked = 0;
        for (const QJsonValue &row : rows) {
            const QJsonArray episodes = row[u"episodes"].toArray();
            if (episodes.isEmpty())
                continue;
            // Only the first episode of each row with episodes is sent to the server, with both
            // headers.
            const HttpAnswer answer = m_http.send(streamQuery(episodes.first().toObject()), "GET", {}, kaguyaHeaders);
            QCOMPARE(answer.status, 200);
            QSet<QString> types;
            bool unlabelled = false;
            for (const QJsonValue &source : answer.object()[u"sources"].toArray()) {
                QVERIFY(source[u"file"].toString().startsWith(m_http.base() + QStringLiteral("/media/")));
                types << source[u"type"].toString();
                if (source.toObject().contains("label"))
                    QVERIFY(source[u"label"].isString());
                else
                    unlabelled = true;
            }
            // Each answer must offer both hls and dash, and at least one source without a label.
            // Any label given must be a string.
            QVERIFY(types.contains("hls") && types.contains("dash") && unlabelled);
            QSet<QString> languages;
            for (const QJsonValue &subtitle : answer.object()[u"subtitles"].toArray())
                languages << subtitle[u"language"].toString();
            // The subtitle languages must be exactly English and Spanish, no more and no fewer.
            QCOMPARE(languages, (QSet<QString>{"English", "Spanish"}));
            ++checked;
        }
        // At least three rows of the first recent title must have had episodes to check.
        QVERIFY(checked >= 3);
    }
};

KETRA_TEST_MAIN(TestServicesEpisodes)

#include "test_services_episodes.moc"
