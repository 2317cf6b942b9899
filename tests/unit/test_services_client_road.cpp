// The client's own catalogue client and episode requests, run against ketra-services: the
// demo answers must be complete for the normalised cache and lead each road to a stream.
#include "api/episode_api.h"
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "support/services_http.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Tests the client's own catalogue client and episode requests against a running ketra-services
// process. Catalogue queries are run twice on a fresh cache: the first must reach `/graphql` once
// and yield a non-empty list, and the second must come back equal from the cache alone. The
// episode tests follow each request chain to its end. The Enime chain goes recent → episodes →
// source → stream link, and the Kaguya chain goes rows → sources. The shared `AppConfig` set in
// `initTestCase` must point at the services before any request runs.
QJsonValue fetched(QCoro::Task<QJsonValue> task)
{
    // `TestEnv::run` yields either a thrown message (QString) or the value. `qFatal` ends the
    // whole run, so a throwing request never turns into a quiet failed check.
    const auto result = TestEnv::run(std::move(task));
    if (const auto *error = std::get_if<QString>(&result))
        qFatal("request threw: %s", qPrintable(*error));
    return std::get<QJsonValue>(result);
}

// Seconds since the epoch at local midnight, `daysAhead` days from today. With 0 and 3 the
// schedule window runs from today's midnight to one second before the third midnight, which is
// three whole local days.
qint64 localMidnight(int daysAhead)
{
    return QDateTime(QDate::currentDate().addDays(daysAhead), QTime(0, 0)).toSecsSinceEpoch();
}
}

class TestServicesClientRoad : public QObject
{
    Q_OBJECT

    ServicesProcess m_services;
    // Each client's cache file sits under this temporary directory, so the cache starts empty in
    // every run.
    QTemporaryDir m_dir;

    std::optional<QJsonObject> ask(CatalogueClient &client, const QString &document, const QJsonObject &variables)
    {
        // Same pattern as `fetched`: a thrown message aborts the run. An empty optional is
        // returned as it stands, so the caller can check it.
        const auto result = TestEnv::run(client.query(document, variables));
        if (const auto *error = std::get_if<QString>(&result))
            qFatal("query threw: %s", qPrintable(*error));
        return std::get<std::optional<QJsonObject>>(result);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_services.isRunning(), "ketra-services did not start");
        // Must run before any test body, because `EpisodeApi` and `CatalogueClient` read their
        // service addresses from `AppConfig`.
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
    }

    void catalogueAnswersAreCompleteForTheCache_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QJsonObject>("variables");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("tick");  // seconds the services' clock moves at each reading

        QTest::newRow("season page") << CatalogueQueries::mediaPage()
                                     << QJsonObject{{"type", "ANIME"}, {"size", 20}, {"page", 1}, {"isAdult", false},
                                                    {"sort", QJsonArray{"TRENDING_DESC", "POPULARITY_DESC"}}}
                                     << "media" << 0;
        QTest::newRow("search") << CatalogueQueries::mediaPage()
                                << QJsonObject{{"search", "no"}, {"sort", QJsonArray{"POPULARITY_DESC"}}} << "media" << 0;
        QTest::newRow("airing schedule") << CatalogueQueries::airingSchedule()
                                         << QJsonObject{{"airingAt_greater", localMidnight(0)},
                                                        {"airingAt_lesser", localMidnight(3) - 1}}
                                         << "airingSchedules" << 0;
        // A second passing while the answer is written: it is still of one instant, so each airing
        // entry it holds twice (in the list and as a title's next episode) tells one time until airing.
        QTest::newRow("airing schedule while the clock moves")
            << CatalogueQueries::airingSchedule()
            << QJsonObject{{"airingAt_greater", localMidnight(0)}, {"airingAt_lesser", localMidnight(3) - 1}}
            << "airingSchedules" << 1;
    }

    void catalogueAnswersAreCompleteForTheCache()
    {
        QFETCH(QString, document);
        QFETCH(QJsonObject, variables);
        QFETCH(QString, list);
        QFETCH(int, tick);

        // The cache file is named after the data row, so no row can be answered from an earlier
        // row's cache.
        auto client = CatalogueClient::create(m_dir.filePath(QTest::currentDataTag()));
        ServicesHttp http(m_services.baseUrl());
        // The tick is set first and the log cleared after. The `/graphql` count later then covers
        // only this row's queries.
        QCOMPARE(http.send(QStringLiteral("/test/clock?tick=%1").arg(tick)).status, 200);
        m_services.clearLog();
        const auto first = ask(*client, document, variables);
        // The clock is reset to a standstill before any check can fail and return, so a moving
        // clock never leaks into later rows.
        QCOMPARE(http.send(QStringLiteral("/test/clock?tick=0")).status, 200);
        QVERIFY2(first, "the client took no data from the demo answer");
        QVERIFY(!first->value("Page").toObject().value(list).toArray().isEmpty());
        // Read back whole from the cache: nothing of the answer was missing.
        const auto second = ask(*client, document, variables);
        // A single `/graphql` request across both asks shows the second answer came wholly from
        // the cache.
        QCOMPARE(m_services.requestsTo(QStringLiteral("/graphql")).size(), 1);
        QVERIFY(second == first);
    }

    void characterPagesAreCompleteForTheCache()
    {
        auto client = CatalogueClient::create(m_dir.filePath(QStringLiteral("characters")));
        // A one-item page sorted by ID supplies a real media id, so the character query names a
        // title the services know.
        const auto page = ask(*client, CatalogueQueries::mediaPage(), {{"size", 1}, {"sort", QJsonArray{"ID"}}});
        QVERIFY(page);
        const int id = page->value("Page")[u"media"][0][u"id"].toInt();
        // The log is cleared after the lookup page, so the count below sees only the two character
        // queries.
        m_services.clearLog();
        const QJsonObject variables{{"id", id}, {"page", 1}};
        const auto first = ask(*client, CatalogueQueries::mediaCharacters(), variables);
        QVERIFY(first);
        QCOMPARE(first->value("Media")[u"id"].toInt(), id);
        // Asking again must give the same object without a second request, as the count on the
        // next line checks.
        QVERIFY(ask(*client, CatalogueQueries::mediaCharacters(), variables) == first);
        QCOMPARE(m_services.requestsTo(QStringLiteral("/graphql")).size(), 1);
    }

    void enimeRoadEndsInAStream()
    {
        // Enime chain: the newest recent record's slug gives the episode view. Each source id in
        // it gives a source, whose url is turned into a stream address.
        const QJsonValue recent = fetched(EpisodeApi::getRecent(1));
        const QJsonObject record = recent[u"data"][0].toObject();
        QVERIFY(!record.isEmpty());
        const QJsonValue view = fetched(EpisodeApi::getEpisodes(1, record[u"anime"][u"slug"].toString()));
        const QJsonArray sources = view[u"sources"].toArray();
        QVERIFY(!sources.isEmpty());
        for (const QJsonValue &entry : sources) {
            const QJsonValue source = fetched(EpisodeApi::getSource(entry[u"id"].toString()));
            const QJsonValue address = fetched(EpisodeApi::getStreamLink(source[u"url"].toString()));
            // Each stream address must lie under the services' own `/media/` path. The message
            // shows the address that failed.
            QVERIFY2(address.toString().startsWith(m_services.baseUrl() + QStringLiteral("/media/")),
                     qPrintable(address.toString()));
        }
    }

    void kaguyaRoadEndsInStreams()
    {
        const QJsonValue recent = fetched(EpisodeApi::getRecent(1));
        // The Kaguya chain is keyed by the catalogue id of the newest recent record, not by its
        // slug.
        const int mediaId = recent[u"data"][0][u"anime"][u"anilistId"].toInt();
        const QJsonArray rows = fetched(EpisodeApi::getEpisodesFromKaguya(QString::number(mediaId))).toArray();
        int streams = 0;
        for (const QJsonValue &row : rows) {
            const QJsonArray episodes = row[u"episodes"].toArray();
            // Only the first episode of each row is asked for its sources. A row with no episodes
            // is skipped by looping over an empty array.
            for (const QJsonValue &episode : episodes.isEmpty() ? QJsonArray() : QJsonArray{episodes.first()}) {
                const QJsonValue answer = fetched(EpisodeApi::getSourcesFromKaguya(
                    episode[u"sourceEpisodeId"].toString(), episode[u"sourceMediaId"].toString(), episode[u"sourceId"].toString()));
                QVERIFY2(!answer[u"sources"].toArray().isEmpty(), qPrintable(row[u"id"].toString()));
                ++streams;
            }
        }
        // At least three rows must have yielded streams, so at least three rows held episodes.
        QVERIFY(streams >= 3);
    }
};

KETRA_TEST_MAIN(TestServicesClientRoad)

#include "test_services_client_road.moc"
