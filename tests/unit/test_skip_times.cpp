/*
 * Tests the skip-times path from service answer to kept record. SkipTimes::fromAnswer turns a
 * status and body into a state and entries; SkipTimesClient asks the bundled ketra-services, or a
 * RawServer, and keeps answers in a SkipTimesStore on an SQLite file. The store reads time from a
 * clock the test moves forward, so expiry is tested without waiting. One services process serves
 * the whole class; init resets AppConfig to its settings and clears its request log, so asked()
 * counts only the current test's requests.
 */
#include "api/skip_times_client.h"
#include "api/skip_times_store.h"
#include "core/app_config.h"
#include "net/request_limits.h"
#include "support/local_server.h"
#include "support/raw_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>

namespace {
using State = SkipTimes::State;
// One hour in milliseconds, the unit of m_now and of the store's clock.
constexpr qint64 kHour = 60LL * 60 * 1000;

/// The MAL ids of the demo titles that have one.
QList<int> demoMalIds(const QString &base)
{
    // Posts a GraphQL query directly for the first fifty anime by id; entries whose idMal is not a
    // number are skipped.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base + QStringLiteral("/graphql")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const QByteArray body = R"({"query":"{ Page(page: 1, perPage: 50) { media(type: ANIME, sort: [ID]) { id idMal } } }"})";
    QNetworkReply *reply = network.post(request, body);
    // The wait result is not checked: if the reply never finishes the list stays short, and
    // initTestCase fails on its idWith checks.
    TestEnv::waitFor([reply] { return reply->isFinished(); }, 30000);
    QList<int> ids;
    const QJsonArray media = QJsonDocument::fromJson(reply->readAll()).object()[u"data"][u"Page"][u"media"].toArray();
    for (const QJsonValue &item : media) {
        if (item[u"idMal"].isDouble())
            ids.append(item[u"idMal"].toInt());
    }
    delete reply;
    return ids;
}

/// "type start-end @length" of each entry.
QStringList rows(const SkipTimes &times)
{
    // Example line: "op 80.5-170 @1420.2" for an opening from 80.5 to 170 measured on 1420.2
    // seconds.
    QStringList out;
    for (const SkipTimesEntry &entry : times.entries)
        out.append(QStringLiteral("%1 %2-%3 @%4").arg(entry.skipType).arg(entry.startTime).arg(entry.endTime).arg(entry.episodeLength));
    return out;
}
}

class TestSkipTimes : public QObject
{
    Q_OBJECT

    ServicesProcess *m_services = nullptr;
    QList<int> m_malIds;
    QTemporaryDir m_dir;
    QNetworkAccessManager m_network;
    // A fixed start time in milliseconds; every store reads m_now through its clock, so adding to
    // it ages what is kept.
    qint64 m_now = 1'800'000'000'000;
    // Counts the stores made without a path, so each one gets its own store-1.sqlite,
    // store-2.sqlite and so on, and no test sees another's answers.
    int m_stores = 0;

    /// A store on a file of its own (or on `path`), on the test's clock.
    std::unique_ptr<SkipTimesStore> store(const QString &path = {})
    {
        return std::make_unique<SkipTimesStore>(path.isEmpty() ? m_dir.filePath(QStringLiteral("store-%1.sqlite").arg(++m_stores)) : path,
                                                [this] { return m_now; });
    }

    // Returns the first MAL id whose remainder mod 4 matches, or 0 when none does; the
    // expectations below show the bundled service choosing its answer by that remainder: 0 plain
    // times at 30 s, 1 recap and mixed times, 2 times measured at 1420 s, 3 nothing known.
    int idWith(int remainder) const
    {
        for (int id : m_malIds) {
            if (id % 4 == remainder)
                return id;
        }
        return 0;
    }

    // The number of logged /skip-times/ requests; the log is cleared in init, so this counts only
    // the current test.
    qsizetype asked() { return m_services->requestsBeforeMark(QStringLiteral("/skip-times/")).size(); }

private slots:
    void initTestCase()
    {
        // Created once for the whole class and deleted in cleanupTestCase.
        m_services = new ServicesProcess();
        QVERIFY(m_services->isRunning());
        m_malIds = demoMalIds(m_services->baseUrl());
        // Every remainder is needed, because the tests below ask for one title of each kind of
        // answer.
        for (int remainder = 0; remainder < 4; ++remainder)
            QVERIFY2(idWith(remainder) > 0, "the demo catalogue has a title of each kind of answer");
    }

    void init()
    {
        // Tests change skipTimesUrl and other settings, so each one starts again from the settings
        // that point at the services process.
        AppConfig::set(TestEnv::settingsFor(m_services->baseUrl()));
        m_services->clearLog();
    }

    void cleanupTestCase() { delete m_services; }

    void answersAreRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("entries");
        const QByteArray op = R"({"interval":{"startTime":80.5,"endTime":170},"skipType":"op","skipId":"a","episodeLength":1420.2})";
        const QByteArray mixedEd = R"({"interval":{"startTime":1300,"endTime":1390},"skipType":"mixed-ed","skipId":"b","episodeLength":1420})";
        // Entries keep their order, type, times and episodeLength.
        QTest::newRow("found") << 200 << QByteArray(R"({"found":true,"results":[)" + op + "," + mixedEd + "]}") << int(State::Known)
                               << QStringList{"op 80.5-170 @1420.2", "mixed-ed 1300-1390 @1420"};
        QTest::newRow("nothing found") << 200 << QByteArray(R"({"found":false,"results":[]})") << int(State::NothingKnown) << QStringList();
        // A 404 counts as nothing known with or without a body, while a 500 is unavailable even
        // with a body saying found: the status decides before the body.
        QTest::newRow("404") << 404 << QByteArray(R"({"found":false})") << int(State::NothingKnown) << QStringList();
        QTest::newRow("404 without a body") << 404 << QByteArray() << int(State::NothingKnown) << QStringList();
        QTest::newRow("server error") << 500 << QByteArray(R"({"found":true,"results":[]})") << int(State::Unavailable) << QStringList();
        QTest::newRow("no answer") << 0 << QByteArray() << int(State::Unavailable) << QStringList();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << int(State::Unavailable) << QStringList();
        QTest::newRow("found without results") << 200 << QByteArray(R"({"found":true})") << int(State::Unavailable) << QStringList();
        // Three entries are expected to be dropped: a start given as a string, a start after its
        // end, and the type "credits"; the valid opening remains.
        QTest::newRow("entries of a wrong shape are left out")
            << 200
            << QByteArray(R"({"found":true,"results":[{"interval":{"startTime":"80","endTime":170},"skipType":"op"},)"
                          R"({"interval":{"startTime":170,"endTime":80},"skipType":"ed"},)"
                          R"({"interval":{"startTime":1,"endTime":2},"skipType":"credits"},)" + op + "]}")
            << int(State::Known) << QStringList{"op 80.5-170 @1420.2"};
        // When found is true but every entry is dropped, the state is NothingKnown rather than
        // Known with no entries.
        QTest::newRow("found, but every entry wrong") << 200 << QByteArray(R"({"found":true,"results":[{"skipType":"op"}]})")
                                                      << int(State::NothingKnown) << QStringList();
    }

    void answersAreRead()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, state);
        QFETCH(QStringList, entries);
        const SkipTimes times = SkipTimes::fromAnswer(status, body);
        QCOMPARE(int(times.state), state);
        QCOMPARE(rows(times), entries);
    }

    void theBundledServiceAnswersForDemoTitles()
    {
        auto kept = store();
        SkipTimesClient client(*kept, m_network);
        // The arguments are MAL id, episode and episode length; the sent path and query below show
        // them as /skip-times/<id>/1 and episodeLength=30.000.
        const SkipTimes matching = TestEnv::awaited(client.fetch(idWith(0), 1, 30));
        QCOMPARE(int(matching.state), int(State::Known));
        QCOMPARE(rows(matching), QStringList({"op 3-10 @30", "ed 21-30 @30"}));
        QCOMPARE(rows(TestEnv::awaited(client.fetch(idWith(1), 2, 30))), QStringList({"recap 0-3 @30", "mixed-op 3-10 @30", "mixed-ed 21-30 @30"}));
        QCOMPARE(rows(TestEnv::awaited(client.fetch(idWith(2), 1, 30))), QStringList({"op 4-11 @1420", "ed 20-27 @1420"}));
        QCOMPARE(int(TestEnv::awaited(client.fetch(idWith(3), 1, 30)).state), int(State::NothingKnown));
        QCOMPARE(int(TestEnv::awaited(client.fetch(1, 1, 30)).state), int(State::NothingKnown));

        const QList<QJsonObject> sent = m_services->requestsBeforeMark(QStringLiteral("/skip-times/"));
        // Five fetches of five different keys on one store give five requests, with none answered
        // from the store.
        QCOMPARE(sent.size(), 5);
        QCOMPARE(sent.first().value(QStringLiteral("path")).toString(), QStringLiteral("/skip-times/%1/1").arg(idWith(0)));
        // Every request lists all five types and the length with three decimals.
        QCOMPARE(sent.first().value(QStringLiteral("query")).toString(),
                 QStringLiteral("types=op&types=ed&types=mixed-op&types=mixed-ed&types=recap&episodeLength=30.000"));
    }

    void nothingIsAskedWithoutAnIdOrAnAddress()
    {
        auto kept = store();
        SkipTimesClient client(*kept, m_network);
        // Id 0 gives Unavailable, and so does an empty skipTimesUrl; asked() being 0 shows that
        // neither sent a request.
        QCOMPARE(int(TestEnv::awaited(client.fetch(0, 1, 30)).state), int(State::Unavailable));
        QJsonObject settings = TestEnv::settingsFor(m_services->baseUrl());
        settings.insert(QStringLiteral("skipTimesUrl"), QString());
        AppConfig::set(settings);
        QCOMPARE(int(TestEnv::awaited(client.fetch(idWith(0), 1, 30)).state), int(State::Unavailable));
        QCOMPARE(asked(), 0);
    }

    void answersAreKeptAcrossARestart()
    {
        const QString path = m_dir.filePath(QStringLiteral("restart.sqlite"));
        {
            auto kept = store(path);
            SkipTimesClient client(*kept, m_network);
            QCOMPARE(TestEnv::awaited(client.fetch(idWith(0), 1, 30)).cached, false);
            QCOMPARE(int(TestEnv::awaited(client.fetch(idWith(3), 1, 30)).state), int(State::NothingKnown));
        }
        QCOMPARE(asked(), 2);
        // 23 hours is under a day, so both the times and the nothing-known answer should still
        // come from the file, with no new request.
        m_now += 23 * kHour;
        auto reopened = store(path);
        SkipTimesClient client(*reopened, m_network);
        const SkipTimes again = TestEnv::awaited(client.fetch(idWith(0), 1, 30));
        QVERIFY(again.cached);
        QCOMPARE(rows(again), QStringList({"op 3-10 @30", "ed 21-30 @30"}));
        QVERIFY(TestEnv::awaited(client.fetch(idWith(3), 1, 30)).cached);
        QCOMPARE(asked(), 2);
    }

    void keptAnswersExpire_data()
    {
        QTest::addColumn<int>("remainder");
        QTest::addColumn<qint64>("later");
        QTest::addColumn<bool>("askedAgain");
        // The rows put nothing-known answers at under 24 hours and times at under 168 hours, a
        // week; at exactly 24 or 168 hours a new request goes out.
        QTest::newRow("nothing known, within a day") << 3 << 23 * kHour << false;
        QTest::newRow("nothing known, after a day") << 3 << 24 * kHour << true;
        QTest::newRow("times, after a day") << 0 << 25 * kHour << false;
        QTest::newRow("times, within a week") << 0 << 167 * kHour << false;
        QTest::newRow("times, after a week") << 0 << 168 * kHour << true;
    }

    void keptAnswersExpire()
    {
        QFETCH(int, remainder);
        QFETCH(qint64, later);
        QFETCH(bool, askedAgain);
        auto kept = store();
        SkipTimesClient client(*kept, m_network);
        (void)TestEnv::awaited(client.fetch(idWith(remainder), 1, 30));
        m_now += later;
        QCOMPARE(TestEnv::awaited(client.fetch(idWith(remainder), 1, 30)).cached, !askedAgain);
        // One request for the first fetch, plus one more when the kept answer had expired.
        QCOMPARE(asked(), askedAgain ? 2 : 1);
    }

    void aFailingOrStalledServiceIsNotKept_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::newRow("server error") << 500 << false;
        QTest::newRow("too many requests, no Retry-After") << 429 << false;
        QTest::newRow("stalled") << 200 << true;
    }

    void aFailingOrStalledServiceIsNotKept()
    {
        QFETCH(int, status);
        QFETCH(bool, stall);
        RawServer server;
        // Every row answers /skip-times/7/1 with a found body; the stalled row relies on the 300
        // ms transfer timeout set below to end the request.
        server.on(QStringLiteral("/skip-times/7/1"), {RawServer::Answer(status, "application/json", R"({"found":true,"results":[]})",
                                                                       stall ? RawServer::Body::Stall : RawServer::Body::Whole)});
        QJsonObject settings = TestEnv::settingsFor(m_services->baseUrl());
        settings.insert(QStringLiteral("skipTimesUrl"), server.url(QString()));
        AppConfig::set(settings);
        // RequestLimits::current() is shared state changed by reference, so its old value is saved
        // here and put back at the end.
        const RequestLimits saved = RequestLimits::current();
        RequestLimits::current().transferTimeout = std::chrono::milliseconds(300);
        auto kept = store();
        SkipTimesClient client(*kept, m_network);
        QCOMPARE(int(TestEnv::awaited(client.fetch(7, 1, 30)).state), int(State::Unavailable));
        // A failed or stalled answer leaves nothing in the store under (7, 1), so a later fetch
        // asks again.
        QCOMPARE(kept->find(7, 1).has_value(), false);
        RequestLimits::current() = saved;
    }
};

KETRA_TEST_MAIN(TestSkipTimes, .coreOnly = true)

#include "test_skip_times.moc"
