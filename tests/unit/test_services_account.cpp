// The AniList account stand-in of ketra-services: sign-in pages, token checks, lists and their
// mutations, the rate limit, and the request log's redaction.
#include "support/services_http.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

namespace {
// Drives the account side of a ketra-services process started as a member, over HTTP at its base
// address. initTestCase turns off redirect following so that a 302 and its Location header can be
// read, and records the lowest media id for the list tests. Each test first sets the service up
// through a /test/anilist/ control address (client registration, list size, rate limit) and then
// posts the GraphQL documents held in these constants to /graphql. Tokens come either from the
// control address or from the fragment of the authorize redirect. The rate-limit test restores a
// limit of 1000 before it ends, so that later requests are not refused.
const QString kViewer = QStringLiteral("query { Viewer { id name avatar { large } mediaListOptions { scoreFormat } } }");
// perChunk is fixed at 500, which is why 1200 entries are expected to come back as chunks of 500,
// 500 and 200.
const QString kCollection = QStringLiteral(
    "query ($chunk: Int) { MediaListCollection(userId: 5001, type: ANIME, chunk: $chunk, perChunk: 500) {"
    " hasNextChunk lists { name status entries { id mediaId status progress score media { id episodes } } } } }");
// The alias raw asks for score a second time in POINT_100, so one answer holds both the viewer's
// display scale and the stored hundred-point value.
const QString kSave = QStringLiteral(
    "mutation ($id: Int, $mediaId: Int, $status: MediaListStatus, $score: Float, $progress: Int) {"
    " SaveMediaListEntry(id: $id, mediaId: $mediaId, status: $status, score: $score, progress: $progress) {"
    " id mediaId status score progress raw: score(format: POINT_100) } }");
const QString kDelete = QStringLiteral("mutation ($id: Int) { DeleteMediaListEntry(id: $id) { deleted } }");
// mediaListEntry belongs to the viewer named by the token, so the same query answers null when no
// token is sent.
const QString kEntry = QStringLiteral("query ($id: Int) { Media(id: $id) { id mediaListEntry { id status progress } } }");

// Parses the fragment, the part after '#', as a query string. For example
// "...callback#access_token=abc" gives "abc", and the result is empty when the item is absent.
QString fragmentToken(const QByteArray &location)
{
    return QUrlQuery(QUrl(QString::fromUtf8(location)).fragment()).queryItemValue(QStringLiteral("access_token"));
}
}

class TestServicesAccount : public QObject
{
    Q_OBJECT

    ServicesProcess m_services;
    // Built from m_services' base URL, so m_services must stay declared, and therefore
    // constructed, before this member.
    ServicesHttp m_http{m_services.baseUrl()};

    // The control address answers with the bare token as its body, which callers pass as the
    // bearer value.
    QByteArray token() { return m_http.send(QStringLiteral("/test/anilist/token")).body; }
    // Set by initTestCase to the first media id in ID order; 0 means the catalogue answered
    // nothing.
    int m_mediaId = 0;

    QJsonObject data(const QString &document, const QJsonObject &variables, const QByteArray &token)
    {
        const HttpAnswer answer = m_http.query(document, variables, {}, token);
        // QCOMPARE expands to a bare return on failure, which cannot compile in a function
        // returning QJsonObject. The lambda records the failure while data() still returns, with
        // an empty object if data is missing.
        [&] { QCOMPARE(answer.status, 200); }();
        return answer.object().value(u"data").toObject();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.isRunning(), "ketra-services did not start");
        m_http.setFollowRedirects(false);
        // Any missing step in this chain yields toInt() == 0, which the QVERIFY below rejects.
        m_mediaId = m_http.query(QStringLiteral("{ Page(perPage: 1) { media(sort: ID) { id } } }"), {})
                        .object()[u"data"][u"Page"][u"media"][0][u"id"].toInt();
        QVERIFY(m_mediaId > 0);
    }

    void authorizeFormRedirectsWithTheToken()
    {
        // This address is never contacted, because redirects are not followed; only the Location
        // prefix is compared.
        const QString redirect = QStringLiteral("http://127.0.0.1:9/callback");
        // Registers client 77 with that redirect. Percent-encoding keeps the redirect's ':' and
        // '/' inside a single query value.
        m_http.send(QStringLiteral("/test/anilist/client?id=77&redirect=") + QUrl::toPercentEncoding(redirect));
        const QString authorize = QStringLiteral("/api/v2/oauth/authorize?client_id=77&response_type=token");
        const HttpAnswer form = m_http.send(authorize);
        QCOMPARE(form.status, 200);
        QVERIFY(form.body.contains("Authorize"));
        QVERIFY(form.body.contains("<form method=\"post\""));

        // Posting to the same address grants access. The answer is a 302 whose Location fragment
        // carries the token.
        const HttpAnswer granted = m_http.send(authorize, "POST");
        QCOMPARE(granted.status, 302);
        const QByteArray location = granted.header("Location");
        QVERIFY2(location.startsWith(redirect.toUtf8() + "#access_token="), location.constData());
        const QString issued = fragmentToken(location);
        // Viewer must accept the issued token, which shows that the redirect hands out a working
        // token.
        QCOMPARE(data(kViewer, {}, issued.toUtf8())[u"Viewer"][u"name"].toString(), QStringLiteral("Demo Viewer"));

        // A client without a registered redirect lands on the pin page, which shows the token.
        const HttpAnswer pin = m_http.send(QStringLiteral("/api/v2/oauth/authorize?client_id=other&response_type=token"), "POST");
        QVERIFY(pin.header("Location").startsWith((m_services.baseUrl() + QStringLiteral("/api/v2/oauth/pin#access_token=")).toUtf8()));
        QVERIFY(m_http.send(QStringLiteral("/api/v2/oauth/pin")).body.contains("access_token"));
        // Without response_type=token the authorize page refuses the request with 400.
        QCOMPARE(m_http.send(QStringLiteral("/api/v2/oauth/authorize?client_id=77")).status, 400);
    }

    // Each row holds the Authorization value, the expected status and the first error message. An
    // empty value sends no header at all, which gives 401 instead of 400.
    void refusesTokensItDidNotHandOut_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown token") << QByteArray("Bearer nope") << 400 << QStringLiteral("Invalid token");
        QTest::newRow("not a bearer token") << QByteArray("Basic abc") << 400 << QStringLiteral("Invalid token");
        QTest::newRow("no token for Viewer") << QByteArray() << 401 << QStringLiteral("Unauthorized.");
    }

    void refusesTokensItDidNotHandOut()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(int, status);
        QFETCH(QString, message);
        // The request is built by hand so that Authorization can carry any scheme or be left out.
        QList<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        const HttpAnswer answer = m_http.send(QStringLiteral("/graphql"), "POST",
                                              QJsonDocument(QJsonObject{{"query", kViewer}}).toJson(), headers);
        QCOMPARE(answer.status, status);
        QCOMPARE(answer.object()[u"errors"][0][u"message"].toString(), message);
    }

    void listsComeInChunksOf500()
    {
        const QByteArray bearer = token();
        m_http.send(QStringLiteral("/test/anilist/list?count=1200"));
        QList<int> sizes;
        QSet<int> ids;
        for (int chunk = 1; chunk <= 3; ++chunk) {
            const QJsonObject collection = data(kCollection, {{"chunk", chunk}}, bearer)[u"MediaListCollection"].toObject();
            int size = 0;
            for (const QJsonValue &list : collection[u"lists"].toArray()) {
                for (const QJsonValue &entry : list[u"entries"].toArray()) {
                    // An entry must sit under the list whose status matches its own.
                    QCOMPARE(entry[u"status"].toString(), list[u"status"].toString());
                    QCOMPARE(entry[u"media"][u"id"].toInt(), entry[u"mediaId"].toInt());
                    // The filler keeps progress within a title's episodes.
                    const QJsonValue episodes = entry[u"media"][u"episodes"];
                    QVERIFY(episodes.isNull() || entry[u"progress"].toInt() <= episodes.toInt());
                    // Ids are gathered across all three chunks; 1200 distinct ids shows that no
                    // entry repeats between chunks.
                    ids.insert(entry[u"id"].toInt());
                    ++size;
                }
            }
            sizes.append(size);
            QCOMPARE(collection[u"hasNextChunk"].toBool(), chunk < 3);
        }
        QCOMPARE(sizes, (QList<int>{500, 500, 200}));
        QCOMPARE(ids.size(), 1200);
    }

    void savesAndDeletesWithAniListsMeanings()
    {
        const QByteArray bearer = token();
        // Empties the list so that the next save creates a new entry rather than updating one.
        m_http.send(QStringLiteral("/test/anilist/list?count=0"));
        // The demo viewer scores on the ten-point scale: 7.5 is stored as 75 of 100 and shown as 8.
        const QJsonObject created = data(kSave, {{"mediaId", m_mediaId}, {"status", "CURRENT"}, {"progress", 3}, {"score", 7.5}}, bearer)[u"SaveMediaListEntry"].toObject();
        QCOMPARE(created[u"status"].toString(), QStringLiteral("CURRENT"));
        QCOMPARE(created[u"progress"].toInt(), 3);
        QCOMPARE(created[u"score"].toDouble(), 8.0);
        // raw stays at 75 of 100 while score is the rounded ten-point view.
        QCOMPARE(created[u"raw"].toDouble(), 75.0);
        const int id = created[u"id"].toInt();

        // Saving by media again changes the same entry; fields not sent stay.
        const QJsonObject changed = data(kSave, {{"mediaId", m_mediaId}, {"progress", 5}}, bearer)[u"SaveMediaListEntry"].toObject();
        // The id is unchanged, and status and raw carry over from the first save, although only
        // progress was sent.
        QCOMPARE(changed[u"id"].toInt(), id);
        QCOMPARE(changed[u"status"].toString(), QStringLiteral("CURRENT"));
        QCOMPARE(changed[u"raw"].toDouble(), 75.0);
        QCOMPARE(data(kEntry, {{"id", m_mediaId}}, bearer)[u"Media"][u"mediaListEntry"][u"progress"].toInt(), 5);
        // Without a token the media has no list entry.
        QVERIFY(data(kEntry, {{"id", m_mediaId}}, {})[u"Media"][u"mediaListEntry"].isNull());

        QCOMPARE(data(kDelete, {{"id", id}}, bearer)[u"DeleteMediaListEntry"][u"deleted"].toBool(), true);
        // The entry is already gone, so the second delete reports false rather than failing.
        QCOMPARE(data(kDelete, {{"id", id}}, bearer)[u"DeleteMediaListEntry"][u"deleted"].toBool(), false);
        QVERIFY(data(kEntry, {{"id", m_mediaId}}, bearer)[u"Media"][u"mediaListEntry"].isNull());
    }

    void busyAnswers429WithRetryAfterAndTheLimitHeaders()
    {
        // With busy=1 the next request is answered 429 and does not use up the limit of 3. The
        // three after it count Remaining down 2, 1, 0, and a fourth is refused.
        m_http.send(QStringLiteral("/test/anilist/rate-limit?limit=3&busy=1&retryAfter=20"));
        const HttpAnswer busy = m_http.query(kViewer, {});
        QCOMPARE(busy.status, 429);
        QCOMPARE(busy.header("Retry-After"), QByteArray("20"));
        QCOMPARE(busy.header("X-RateLimit-Limit"), QByteArray("3"));
        QList<QByteArray> remaining;
        for (int i = 0; i < 3; ++i)
            remaining.append(m_http.query(kViewer, {}).header("X-RateLimit-Remaining"));
        QCOMPARE(remaining, (QList<QByteArray>{"2", "1", "0"}));
        QCOMPARE(m_http.query(kViewer, {}).status, 429);  // past the limit of the minute
        // Puts back a large limit so that the tests run after this one are not refused.
        m_http.send(QStringLiteral("/test/anilist/rate-limit?limit=1000"));
    }

    void logSaysRedactedForTheToken()
    {
        // Clearing first makes the token call and this single Viewer query the only requests, so
        // exactly one /graphql entry is expected.
        m_services.clearLog();
        const QByteArray bearer = token();
        data(kViewer, {}, bearer);
        const QList<QJsonObject> logged = m_services.requestsTo(QStringLiteral("/graphql"));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first()[u"headers"][u"authorization"].toString(), QStringLiteral("redacted"));
        // The token must appear nowhere in any logged request, not only in the authorization
        // field.
        for (const QJsonObject &line : m_services.requests())
            QVERIFY(!QJsonDocument(line).toJson().contains(bearer));
    }
};

KETRA_TEST_MAIN(TestServicesAccount)

#include "test_services_account.moc"
