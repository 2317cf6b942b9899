// The MyAnimeList stand-in of ketra-services: the authorize page and the token endpoint's PKCE
// checks and refresh, the API's token checks, the list's paging and changes, failures on request,
// and the request log's redaction.
#include "support/local_server.h"
#include "support/services_http.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

namespace {
// Tests the MyAnimeList service of ketra-services. First the authorize page and its redirect with
// a code, then the token endpoint's checks of verifier, client and redirect, and single-use codes
// and refresh tokens. Then API access with a bearer token or a client id, list paging and status
// edits, injected failures, and redaction in the request log. Helpers build the flow:
// `authorizePath` gives the query, `code` POSTs it and reads the redirect, and `exchange` trades
// the code for tokens. `accessToken` chains these steps into one call. `init` resets the injected
// failures and the list before every test, so each test starts from 12 entries.
const QByteArray kForm = "application/x-www-form-urlencoded";
const QString kRedirect = QStringLiteral("http://127.0.0.1:9/callback");
// With the plain method the challenge and verifier are the same string. Its 64 characters lie
// between the refused lengths of 42 and 129.
const QString kVerifier = QString(64, u'v');

QByteArray form(const QList<std::pair<QString, QString>> &fields)
{
    // Each value is percent-encoded before it is added, so characters such as `&`, `=` or `:` in a
    // value stay inside its own field.
    QUrlQuery query;
    for (const auto &[key, value] : fields)
        query.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
    return query.query(QUrl::FullyEncoded).toUtf8();
}
}

class TestServicesMal : public QObject
{
    Q_OBJECT

    ServicesProcess m_services;
    ServicesHttp m_http{m_services.baseUrl()};

    // Parameters for a plain-method authorization request, with the state defaulting to `s1`.
    QString authorizePath(const QString &challenge, const QString &state = QStringLiteral("s1"))
    {
        QUrlQuery query;
        query.addQueryItem("response_type", "code");
        query.addQueryItem("client_id", "ketra-test");
        query.addQueryItem("code_challenge", challenge);
        query.addQueryItem("code_challenge_method", "plain");
        query.addQueryItem("state", state);
        query.addQueryItem("redirect_uri", QString::fromUtf8(QUrl::toPercentEncoding(kRedirect)));
        return "/mal/v1/oauth2/authorize?" + query.query(QUrl::FullyEncoded);
    }

    // The code the Allow button sends the browser back with.
    QString code(const QString &challenge = kVerifier)
    {
        // The POST plays the Allow button. With redirects off (see `initTestCase`), the `Location`
        // header can be read instead of being followed to the callback.
        const QUrl location(QString::fromUtf8(m_http.send(authorizePath(challenge), "POST").header("Location")));
        return QUrlQuery(location).queryItemValue("code");
    }

    HttpAnswer token(const QList<std::pair<QString, QString>> &fields)
    {
        // The token endpoint reads a form body, so every call sends the form content type.
        return m_http.send("/mal/v1/oauth2/token", "POST", form(fields), {{"Content-Type", kForm}});
    }

    HttpAnswer exchange(const QString &code, const QString &verifier = kVerifier)
    {
        return token({{"client_id", "ketra-test"}, {"grant_type", "authorization_code"}, {"code", code},
                      {"code_verifier", verifier}, {"redirect_uri", kRedirect}});
    }

    // Runs the whole flow (authorize, Allow, exchange), so each caller gets a fresh, unexpired
    // token.
    QByteArray accessToken()
    {
        return exchange(code()).object().value("access_token").toString().toUtf8();
    }

    HttpAnswer api(const QString &path, const QByteArray &token, const QByteArray &method = "GET", const QByteArray &body = {})
    {
        // The bearer header is always sent. The form content type is added only when a body is
        // sent, as for a PATCH.
        QList<std::pair<QByteArray, QByteArray>> headers{{"Authorization", "Bearer " + token}};
        if (!body.isEmpty())
            headers.append({"Content-Type", kForm});
        return m_http.send("/mal/v2" + path, method, body, headers);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.isRunning(), "ketra-services did not start");
        // Without this, the POST in `code()` would chase the callback on port 9 instead of
        // returning its `Location`.
        m_http.setFollowRedirects(false);
    }

    void init()
    {
        // Clears any failures that an earlier test injected.
        m_http.send("/test/mal/fail?status=0&count=0");
        m_http.send("/test/mal/list?count=12&unmapped=2");
    }

    void authorizePageRedirectsWithCodeAndState()
    {
        // A GET only shows the consent page. The code is issued by the POST that follows.
        const HttpAnswer page = m_http.send(authorizePath(kVerifier));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.contains("id=\"authorize\""));
        const QUrl location(QString::fromUtf8(m_http.send(authorizePath(kVerifier, "x y&z"), "POST").header("Location")));
        QCOMPARE(location.toString(QUrl::RemoveQuery), kRedirect);
        // A state with a space and `&` must return intact once fully decoded, so the redirect
        // escapes it.
        QCOMPARE(QUrlQuery(location).queryItemValue("state", QUrl::FullyDecoded), QStringLiteral("x y&z"));
        QVERIFY(!QUrlQuery(location).queryItemValue("code").isEmpty());
    }

    void authorizeRefusesWhatPkceForbids_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("challenge too short") << authorizePath(QString(42, u'v'));
        QTest::newRow("challenge too long") << authorizePath(QString(129, u'v'));
        // The path is built with plain first and then rewritten, so each row differs from a valid
        // request in one parameter only.
        QTest::newRow("method S256") << authorizePath(kVerifier).replace("method=plain", "method=S256");
        QTest::newRow("implicit grant") << authorizePath(kVerifier).replace("response_type=code", "response_type=token");
        QTest::newRow("redirect elsewhere") << authorizePath(kVerifier).replace("127.0.0.1", "example.org");
    }

    void authorizeRefusesWhatPkceForbids()
    {
        QFETCH(QString, path);
        QCOMPARE(m_http.send(path).status, 400);
    }

    void tokenChecksTheVerifierAndSpendsTheCode_data()
    {
        QTest::addColumn<QString>("verifier");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the challenge itself") << kVerifier << "ketra-test" << kRedirect << true;
        QTest::newRow("another verifier") << QString(64, u'w') << "ketra-test" << kRedirect << false;
        QTest::newRow("no verifier") << QString() << "ketra-test" << kRedirect << false;
        QTest::newRow("another client") << kVerifier << "other" << kRedirect << false;
        QTest::newRow("another redirect") << kVerifier << "ketra-test" << "http://127.0.0.1:10/callback" << false;
    }

    void tokenChecksTheVerifierAndSpendsTheCode()
    {
        QFETCH(QString, verifier);
        QFETCH(QString, client);
        QFETCH(QString, redirect);
        QFETCH(bool, accepted);
        const QString issued = code();
        const QList<std::pair<QString, QString>> fields{{"client_id", client}, {"grant_type", "authorization_code"},
                                                        {"code", issued}, {"code_verifier", verifier}, {"redirect_uri", redirect}};
        const HttpAnswer first = token(fields);
        // The fields match the issued code only in the first row. Every other row differs from it
        // in one field.
        QCOMPARE(first.status, accepted ? 200 : 400);
        if (accepted) {
            QCOMPARE(first.object().value("token_type").toString(), QStringLiteral("Bearer"));
            QVERIFY(first.object().value("expires_in").toInt() > 0);
            QVERIFY(!first.object().value("refresh_token").toString().isEmpty());
        }
        // The second use fails even when the first was refused, so a rejected exchange also spends
        // the code.
        QCOMPARE(token(fields).status, 400);  // a code is good once, right or wrong
    }

    void refreshIssuesANewPairAndSpendsTheOld()
    {
        const QJsonObject pair = exchange(code()).object();
        const QString refresh = pair.value("refresh_token").toString();
        // A refresh needs only the client id and the refresh token, with no verifier or redirect.
        const HttpAnswer renewed = token({{"client_id", "ketra-test"}, {"grant_type", "refresh_token"}, {"refresh_token", refresh}});
        QCOMPARE(renewed.status, 200);
        const QByteArray access = renewed.object().value("access_token").toString().toUtf8();
        QVERIFY(access != pair.value("access_token").toString().toUtf8());
        QCOMPARE(api("/users/@me", access).status, 200);
        // The old refresh token is spent once used, so a second refresh with it gives 400.
        QCOMPARE(token({{"client_id", "ketra-test"}, {"grant_type", "refresh_token"}, {"refresh_token", refresh}}).status, 400);
    }

    void apiChecksTokensAndPublicReadsTakeTheClientId()
    {
        const QByteArray access = accessToken();
        const HttpAnswer me = api("/users/@me", access);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.object().value("name").toString(), QStringLiteral("ketra_mal"));
        QCOMPARE(api("/users/@me", "forged").status, 401);
        // Invalidates tokens already issued, so the token that just worked must now get 401.
        m_http.send("/test/mal/expire");
        QCOMPARE(api("/users/@me", access).status, 401);

        const int id = m_http.send("/test/mal/entries").array().first()[u"node"][u"id"].toInt();
        // Without a token or a client id, even a plain read of a title gets 401.
        QCOMPARE(m_http.send(QStringLiteral("/mal/v2/anime/%1").arg(id)).status, 401);
        const HttpAnswer publicRead = m_http.send(QStringLiteral("/mal/v2/anime/%1").arg(id), "GET", {}, {{"X-MAL-CLIENT-ID", "ketra-test"}});
        QCOMPARE(publicRead.status, 200);
        QCOMPARE(publicRead.object().value("id").toInt(), id);
        QVERIFY(!publicRead.object().contains("my_list_status"));  // nobody's list without a token
        // Changes are never public.
        QCOMPARE(m_http.send(QStringLiteral("/mal/v2/anime/%1/my_list_status").arg(id), "PATCH", "score=3",
                             {{"X-MAL-CLIENT-ID", "ketra-test"}, {"Content-Type", kForm}}).status, 401);
    }

    void animelistPagesByNext()
    {
        // Replaces the list that `init` set up: 25 entries plus 5 unmapped, and the paging below
        // counts 30 items.
        m_http.send("/test/mal/list?count=25&unmapped=5");
        const QByteArray access = accessToken();
        QList<int> ids;
        QString next = "/users/@me/animelist?fields=list_status&limit=7";
        int pages = 0;
        while (!next.isEmpty()) {
            const HttpAnswer page = api(next, access);
            QCOMPARE(page.status, 200);
            for (const QJsonValue &item : page.object().value("data").toArray()) {
                ids.append(item["node"]["id"].toInt());
                QVERIFY(item["list_status"]["status"].isString());
                QVERIFY(item["list_status"]["num_episodes_watched"].isDouble());
            }
            next = page.object().value("paging").toObject().value("next").toString();
            QVERIFY(next.isEmpty() || next.startsWith(m_http.base() + "/mal/v2/"));
            // `next` is absolute, but `api()` adds the base and `/mal/v2` itself. Removing them
            // leaves a path it can use.
            next.remove(m_http.base() + "/mal/v2");
            ++pages;
        }
        // 30 items at 7 a page gives pages of 7, 7, 7, 7 and 2, so 5 pages. The last `next` is
        // empty and ends the loop.
        QCOMPARE(pages, 5);
        QCOMPARE(ids.size(), 30);
        QCOMPARE(QSet<int>(ids.begin(), ids.end()).size(), 30);
    }

    void listStatusPatchAndDelete()
    {
        const QByteArray access = accessToken();
        const int id = m_http.send("/test/mal/entries").array().first()[u"node"][u"id"].toInt();
        const QString path = QStringLiteral("/anime/%1/my_list_status").arg(id);
        const HttpAnswer saved = api(path, access, "PATCH", "status=watching&score=8&num_watched_episodes=5&is_rewatching=true");
        QCOMPARE(saved.status, 200);
        QCOMPARE(saved.object().value("status").toString(), QStringLiteral("watching"));
        QCOMPARE(saved.object().value("score").toInt(), 8);
        QCOMPARE(saved.object().value("num_episodes_watched").toInt(), 5);
        QCOMPARE(saved.object().value("is_rewatching").toBool(), true);
        // Only what a PATCH names changes.
        QCOMPARE(api(path, access, "PATCH", "score=2").object().value("num_episodes_watched").toInt(), 5);
        QCOMPARE(api(QStringLiteral("/anime/%1?fields=my_list_status").arg(id), access).object()[u"my_list_status"][u"score"].toInt(), 2);
        // An unknown status, a score above 10, a negative episode count and a non-boolean flag are
        // each refused with 400.
        for (const QByteArray &bad : {QByteArray("status=reading"), QByteArray("score=11"), QByteArray("num_watched_episodes=-1"),
                                      QByteArray("is_rewatching=yes")})
            QCOMPARE(api(path, access, "PATCH", bad).status, 400);
        QCOMPARE(api(path, access, "DELETE").status, 200);
        // Deleting spends the entry, so a second DELETE finds nothing and gives 404.
        QCOMPARE(api(path, access, "DELETE").status, 404);
    }

    void answersFailuresOnRequest_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("429") << 429;
        QTest::newRow("500") << 500;
        QTest::newRow("503") << 503;
    }

    void answersFailuresOnRequest()
    {
        QFETCH(int, status);
        // The token is taken before failures are injected, so the exchange itself is not one of
        // the failed requests.
        const QByteArray access = accessToken();
        // The next two requests fail with the chosen status, and the third gets through with 200.
        m_http.send(QStringLiteral("/test/mal/fail?status=%1&count=2").arg(status));
        QCOMPARE(api("/users/@me", access).status, status);
        QCOMPARE(api("/users/@me", access).status, status);
        QCOMPARE(api("/users/@me", access).status, 200);
    }

    void logRedactsTokensCodesAndVerifiers()
    {
        m_services.clearLog();
        const QString issued = code();
        const QJsonObject pair = exchange(issued).object();
        const QByteArray access = pair.value("access_token").toString().toUtf8();
        token({{"client_id", "ketra-test"}, {"grant_type", "refresh_token"}, {"refresh_token", pair.value("refresh_token").toString()}});
        api("/users/@me", access);
        QByteArray log;
        // The log is joined into compact JSON text, so a secret anywhere in any field would show
        // up as a substring.
        for (const QJsonObject &line : m_services.requests())
            log += QJsonDocument(line).toJson(QJsonDocument::Compact);
        QVERIFY(log.contains("/mal/v1/oauth2/token"));
        QVERIFY(log.contains("grant_type=refresh_token"));
        // The token path and the grant type must show, but the verifier, the code, the refresh
        // token and the access token must not.
        for (const QString &secret : {kVerifier, issued, pair.value("refresh_token").toString(), QString::fromUtf8(access)})
            QVERIFY2(!log.contains(secret.toUtf8()), qPrintable(secret));
    }
};

KETRA_TEST_MAIN(TestServicesMal)

#include "test_services_mal.moc"
