/*
 * Checks that each request to a misbehaving local server ends within a bounded time in one of two
 * ways: the answer, or a single stated failure. This covers plain REST gets through NetUtils and
 * GraphQL queries through CatalogueClient. Both request tests share the rows from
 * misbehaviourRows, run against limits shortened in initTestCase, and count how many requests
 * reached the server to prove the retry rules. Further tests cover the size cap for bulk answers,
 * the parsing of Retry-After values and the countdown RequestGate shows while a retry waits.
 */
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "net/bounded_request.h"
#include "net/net_utils.h"
#include "net/request_gate.h"
#include "net/request_limits.h"
#include "core/toast.h"
#include "support/raw_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Answer = RawServer::Answer;
using Body = RawServer::Body;
// Registering the list type lets QFETCH carry a whole sequence of server answers as one data
// column.
Q_DECLARE_METATYPE(QList<RawServer::Answer>)

namespace {
constexpr qint64 kMiB = 1024 * 1024;
// A valid GraphQL page with no media; the catalogue rows only check whether some object came back,
// so its contents need not matter.
const QByteArray kPage = R"({"data":{"__typename":"Query","Page":{"__typename":"Page","pageInfo":{"__typename":"PageInfo",)"
                         R"("total":0,"perPage":20,"currentPage":1,"lastPage":1,"hasNextPage":false},"media":[]}}})";

// The body doubles as the failure text: when the retry is refused or runs out, the REST test
// expects it as the toast.
Answer retryAfter(int status, QByteArray seconds, QByteArray body = "busy")
{
    return Answer{status, "text/plain", std::move(body), Body::Whole, 0, {{"Retry-After", std::move(seconds)}}};
}

// Every way a service can misbehave, with what the caller must end with: the answer it gives
// ("value"), the toast the user sees, and how many requests reached the server.
void misbehaviourRows(const QByteArray &goodBody)
{
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("hits");

    // In several rows this good answer follows a failing one, so the hit count shows whether the
    // client went on to it; for instance, the 503 without Retry-After lists it but expects one
    // hit.
    const Answer good{200, "application/json", goodBody};
    QTest::newRow("stall after the headers") << QList{Answer{200, "application/json", {}, Body::Stall}} << false
                                             << QStringLiteral("Http Error") << 1;
    QTest::newRow("body trickling in past the total deadline")
        << QList{Answer{200, "application/json", QByteArray(200, ' '), Body::Trickle}} << false
        << QStringLiteral("Http Error") << 1;
    QTest::newRow("endless body") << QList{Answer{200, "application/json", "[1,", Body::Endless}} << false
                                  << QStringLiteral("Answer too large") << 1;
    QTest::newRow("endless body of no named type") << QList{Answer{200, "", "x", Body::Endless}} << false
                                                   << QStringLiteral("Answer too large") << 1;
    QTest::newRow("50 MB of JSON") << QList{Answer{200, "application/json", " ", Body::Repeated, 50 * kMiB}} << false
                                   << QStringLiteral("Answer too large") << 1;
    QTest::newRow("429 then the answer") << QList{retryAfter(429, "1"), good} << true << QString() << 2;
    QTest::newRow("503 with Retry-After as a date in the past")
        << QList{retryAfter(503, "Wed, 21 Oct 2015 07:28:00 GMT"), good} << true << QString() << 2;
    // A single answer in the list serves every request here; four hits are the first request plus
    // three retries, and "0" seconds means no wait between them.
    QTest::newRow("429 for ever: three retries, then the failure")
        << QList{retryAfter(429, "0", "slow down")} << false << QStringLiteral("slow down") << 4;
    QTest::newRow("503 without Retry-After is not retried")
        << QList{Answer{503, "text/plain", "down"}, good} << false << QStringLiteral("down") << 1;
    // 86400 seconds is a full day, so the client gives up after the first hit instead of waiting,
    // and the good answer is never served.
    QTest::newRow("Retry-After longer than anyone waits")
        << QList{retryAfter(429, "86400", "tomorrow"), good} << false << QStringLiteral("tomorrow") << 1;
    QTest::newRow("500 with Retry-After is not retried")
        << QList{retryAfter(500, "0", "broken"), good} << false << QStringLiteral("broken") << 1;
}
}

class TestRequestBounds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // These limits sit far below the 15 s bound checked in the REST test, so the stall and
        // trickle rows end in seconds rather than hanging.
        RequestLimits::current().transferTimeout = std::chrono::milliseconds(1500);
        // A trickled body of 200 bytes takes 20 s; its bytes come well inside the transfer timeout.
        RequestLimits::current().answerDeadline = std::chrono::milliseconds(2000);
    }

    void restRequestsEndInAnAnswerOrAStatedFailure_data() { misbehaviourRows(R"({"ok":true})"); }
    void restRequestsEndInAnAnswerOrAStatedFailure()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, succeeds);
        QFETCH(QString, toast);
        QFETCH(int, hits);

        RawServer server;
        server.on(QStringLiteral("/x"), answers);
        QSignalSpy toasts(Toasts::instance(), &Toasts::primaryRequested);
        QElapsedTimer clock;
        clock.start();
        // The result is a variant, and the test requires the QJsonValue alternative even on
        // failure, so failures still come back as a value plus a toast.
        const auto result = TestEnv::run(NetUtils::get(server.url(QStringLiteral("/x"))));
        QVERIFY(clock.elapsed() < 15000);
        QVERIFY(std::holds_alternative<QJsonValue>(result));
        const QJsonValue value = std::get<QJsonValue>(result);
        if (succeeds) {
            QCOMPARE(value, QJsonValue(QJsonObject{{"ok", true}}));
            QCOMPARE(toasts.count(), 0);
        } else {
            // A failure yields either null or an empty string, never partial data, and exactly one
            // toast with the row's text.
            QVERIFY(value.isNull() || value == QJsonValue(QString()));
            QCOMPARE(toasts.count(), 1);
            QCOMPARE(toasts.first().first().toString(), toast);
        }
        QCOMPARE(server.hits(QStringLiteral("/x")), hits);
    }

    void catalogueRequestsEndInAnAnswerOrNone_data() { misbehaviourRows(kPage); }
    void catalogueRequestsEndInAnAnswerOrNone()
    {
        QFETCH(QList<Answer>, answers);
        QFETCH(bool, succeeds);
        QFETCH(int, hits);

        RawServer server;
        server.on(QStringLiteral("/graphql"), answers);
        // The GraphQL URL comes from the app config, so it is pointed at the local server before
        // the client is created.
        AppConfig::set({{"anilistGraphqlUrl", server.url(QStringLiteral("/graphql"))}});
        QTemporaryDir dir;
        // Each row gets its own store file in a fresh temporary directory, removed when the row
        // ends.
        auto client = CatalogueClient::create(dir.filePath(QStringLiteral("store.sqlite")));
        const auto result = TestEnv::run(client->query(CatalogueQueries::mediaPage(), {{"page", 1}}));
        QVERIFY(std::holds_alternative<std::optional<QJsonObject>>(result));
        // A failure here shows only as an absent object; this test does not fetch the toast
        // column.
        QCOMPARE(std::get<std::optional<QJsonObject>>(result).has_value(), succeeds);
        QCOMPARE(server.hits(QStringLiteral("/graphql")), hits);
    }

    void bulkAnswersHaveTheLargerCap()
    {
        // A subtitle file of 20 MB passes; JSON of that size would not.
        RawServer server;
        server.on(QStringLiteral("/big.vtt"), {Answer{200, "text/vtt", "WEBVTT\n\n", Body::Repeated, 20 * kMiB}});
        server.on(QStringLiteral("/big.json"), {Answer{200, "application/json", " ", Body::Repeated, 20 * kMiB}});
        const auto vtt = TestEnv::run(NetUtils::get(server.url(QStringLiteral("/big.vtt"))));
        // The 20 MiB text body comes back whole as a string, while the same size of JSON comes
        // back as an empty string, meaning it was refused.
        QCOMPARE(std::get<QJsonValue>(vtt).toString().size(), 20 * kMiB);
        const auto json = TestEnv::run(NetUtils::get(server.url(QStringLiteral("/big.json"))));
        QCOMPARE(std::get<QJsonValue>(json), QJsonValue(QString()));
    }

    void invalidUtf8JsonIsStillAnAnswer()
    {
        RawServer server;
        // The bytes 0xFF and 0xFE are not valid UTF-8, yet the object still parses and keeps its
        // key.
        server.on(QStringLiteral("/x"), {Answer{200, "application/json", "{\"t\":\"\xff\xfe\"}"}});
        const auto result = TestEnv::run(NetUtils::get(server.url(QStringLiteral("/x"))));
        QVERIFY(std::get<QJsonValue>(result).toObject().contains(QStringLiteral("t")));
    }

    void retryAfterValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("milliseconds");  // -1: not a valid value
        QTest::newRow("seconds") << QByteArray("20") << qint64(20000);
        QTest::newRow("padded seconds") << QByteArray(" 3 ") << qint64(3000);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(-1);
        // A past date is a valid value meaning "now" (0 ms), unlike the malformed values, which
        // give no delay at all.
        QTest::newRow("date in the past") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << qint64(0);
        QTest::newRow("garbage") << QByteArray("soon") << qint64(-1);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
    }
    void retryAfterValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(qint64, milliseconds);
        const auto delay = BoundedRequest::retryAfter(value);
        // An empty optional maps to -1 so it can be compared against the table's marker.
        QCOMPARE(delay ? qint64(delay->count()) : qint64(-1), milliseconds);
    }

    void futureRetryAfterDateIsItsDistance()
    {
        // RFC 2822 dates carry whole seconds, so truncation and elapsed time allow anything above
        // 8000 ms up to 10000 ms.
        const QByteArray inTen = QDateTime::currentDateTimeUtc().addSecs(10).toString(Qt::RFC2822Date).toLatin1();
        const auto delay = BoundedRequest::retryAfter(inTen);
        QVERIFY(delay && delay->count() > 8000 && delay->count() <= 10000);
    }

    void gateCountsDownWhileARetryWaits()
    {
        RequestGate gate;
        QSignalSpy changes(&gate, &RequestGate::retryInSecondsChanged);
        QCOMPARE(gate.retryInSeconds(), 0);
        // 2200 ms shows as 3 seconds, so the countdown rounds up; it then reaches 2 within two
        // seconds and 0 once the wait ends, giving at least three change signals.
        auto wait = gate.waitBeforeRetry(std::chrono::milliseconds(2200));
        QCOMPARE(gate.retryInSeconds(), 3);
        QVERIFY(TestEnv::waitFor([&] { return gate.retryInSeconds() == 2; }, 2000));
        QCoro::waitFor(std::move(wait));
        QCOMPARE(gate.retryInSeconds(), 0);
        QVERIFY(changes.count() >= 3);
    }
};

KETRA_TEST_MAIN(TestRequestBounds)

#include "test_request_bounds.moc"
