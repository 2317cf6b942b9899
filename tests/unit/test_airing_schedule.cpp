/*
 * Tests the airing schedule page state and the Me page's theme choice. Pure rules are checked
 * under chosen TZ zones: the query window, day indices, weekday titles, grouping, carousel entries
 * and scale. Load tests run against a ketra-services process started once, or against a
 * LocalServer that stands in for the catalogue. init gives each test a new SQLite store and client
 * through freshCatalogue, so a test sees no records stored by another. cleanup puts the TZ value
 * from the start of the run back after every test.
 */
#include "catalogue/catalogue_client.h"
#include "core/app_config.h"
#include "core/date_util.h"
#include "core/guard.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "core/theme_manager.h"
#include "pages/airing_schedule_page_state.h"
#include "pages/carousel_page_state.h"
#include "pages/me_page_state.h"
#include "support/app_records.h"
#include "support/catalogue_answers.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "widgets/carousel_rule.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

using AppRecords::variablesOf;

namespace {
// Parses a UTC text such as "2024-01-29T23:00:00Z" into seconds since the epoch. The assertion
// checks only debug builds.
qint64 utcSeconds(const char *iso)
{
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    Q_ASSERT(at.isValid());
    return at.toSecsSinceEpoch();
}

// Sets the process's local time zone (the schedule counts local days).
void useZone(const QByteArray &zone)
{
    // tzset makes the C library read TZ again; without it, local-time conversions could still
    // follow the previous zone.
    qputenv("TZ", zone);
    tzset();
}

// Each logged request keeps its body as JSON text, so that text is parsed again to reach "query".
// A missing or malformed body gives an empty string.
QString queryOf(const QJsonObject &request)
{
    return QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
        .object()
        .value(QStringLiteral("query"))
        .toString();
}

// What a task threw, or an empty text when it ended.
QString thrownBy(QCoro::Task<> task)
{
    // TestEnv::run needs a task with a value, because std::variant cannot hold void, so the void
    // task is wrapped into one that answers true.
    auto wrap = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    // Any exception the task throws arrives here as text; the true from the wrapper only marks a
    // normal end and is dropped.
    auto result = TestEnv::run(wrap(std::move(task)));
    const auto *error = std::get_if<QString>(&result);
    return error ? *error : QString();
}

// The native title "番組<id>" lets grouping tests identify each record by its media id after it has
// been reordered.
QJsonObject scheduleRecord(qint64 airingAt, int mediaId)
{
    const QJsonObject media{{"id", mediaId},
                            {"title", QJsonObject{{"native", QStringLiteral("番組%1").arg(mediaId)}}},
                            {"coverImage", QJsonObject{{"large", "http://127.0.0.1:1/c.png"}, {"color", "#112233"}}}};
    return {{"airingAt", airingAt}, {"episode", 1}, {"mediaId", mediaId}, {"media", media}};
}

// Reads the top-level title that grouping copies up from "media"; a record without one adds an
// empty string.
QStringList titlesOf(const QJsonArray &records)
{
    QStringList out;
    for (const QJsonValue &record : records)
        out.append(record[QStringLiteral("title")][QStringLiteral("native")].toString());
    return out;
}

}

class TestAiringSchedule : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServicesProcess> m_services;
    // Holds one SQLite file per test, named store-1, store-2 and so on through m_storeCount, so
    // that no store is opened twice.
    std::unique_ptr<QTemporaryDir> m_stores;
    std::unique_ptr<CatalogueClient> m_client;
    int m_storeCount = 0;
    // A null value means TZ was unset at the start, which is different from an empty TZ; cleanup
    // uses this difference to restore the exact state.
    QByteArray m_zone;

    // A catalogue client over a new, empty store at `graphqlUrl` (ketra-services unless given).
    void freshCatalogue(const QString &graphqlUrl = {})
    {
        // The settings point at the services unless a LocalServer address replaces the AniList
        // GraphQL URL.
        QJsonObject settings = TestEnv::settingsFor(m_services->baseUrl());
        if (!graphqlUrl.isEmpty())
            settings.insert(QStringLiteral("anilistGraphqlUrl"), graphqlUrl);
        AppConfig::set(settings);
        // The global instance is cleared before m_client is reassigned, because reassigning
        // destroys the old client and the global would otherwise point at freed memory for a
        // moment.
        GraphQLClient::setInstance(nullptr);
        m_client = CatalogueClient::create(m_stores->filePath(QStringLiteral("store-%1.sqlite").arg(++m_storeCount)));
        GraphQLClient::setInstance(m_client.get());
        // The log is cleared last, so request counts in the test start at zero and leave out
        // anything the setup asked.
        m_services->clearLog();
    }

private slots:
    void initTestCase()
    {
        // TZ is read before any test changes it.
        m_zone = qgetenv("TZ");
        m_services = std::make_unique<ServicesProcess>();
        // A failure here stops the whole test case, because every load test needs the process.
        QVERIFY2(m_services->isRunning(), "ketra-services did not start");
        Instances::init();
        m_stores = std::make_unique<QTemporaryDir>();
    }

    // Runs before each test, so that every test starts from an empty store.
    void init() { freshCatalogue(); }

    void cleanup()
    {
        // Undoes useZone after every test, whether it passed or failed.
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }

    // The window is three local calendar days from today's first second.
    void scheduleWindow_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<qint64>("greater");
        QTest::addColumn<qint64>("lesser");
        // In Berlin in winter (UTC+1), local midnight on 30 January is 29 January 23:00Z. "lesser"
        // is one second before the fourth day (2 February) begins, that is 1 February 23:00Z minus
        // 1.
        QTest::newRow("30 January rolls into February") << QByteArray("Europe/Berlin") << QDate(2024, 1, 30)
                                                        << utcSeconds("2024-01-29T23:00:00Z")
                                                        << utcSeconds("2024-02-01T23:00:00Z") - 1;
        QTest::newRow("30 December rolls into January") << QByteArray("Europe/Berlin") << QDate(2023, 12, 30)
                                                        << utcSeconds("2023-12-29T23:00:00Z")
                                                        << utcSeconds("2024-01-01T23:00:00Z") - 1;
        // Tokyo is UTC+9, so local midnight on 30 January is 29 January 15:00Z.
        QTest::newRow("Tokyo, 30 January") << QByteArray("Asia/Tokyo") << QDate(2024, 1, 30)
                                           << utcSeconds("2024-01-29T15:00:00Z") << utcSeconds("2024-02-01T15:00:00Z") - 1;
        // Clocks go forward on 31 March, so the start is 23:00Z (UTC+1) and the end, midnight on 1
        // April, is 22:00Z (UTC+2).
        QTest::newRow("window over the spring change (71 hours)")
            << QByteArray("Europe/Berlin") << QDate(2024, 3, 30) << utcSeconds("2024-03-29T23:00:00Z")
            << utcSeconds("2024-04-01T22:00:00Z") - 1;
        // Clocks go back on 27 October, so the start is 22:00Z (UTC+2) and the end, midnight on 29
        // October, is 23:00Z (UTC+1).
        QTest::newRow("window over the autumn change (73 hours)")
            << QByteArray("Europe/Berlin") << QDate(2024, 10, 26) << utcSeconds("2024-10-25T22:00:00Z")
            << utcSeconds("2024-10-28T23:00:00Z") - 1;
        // Clocks went from 00:00 to 01:00 that night: the day starts at 01:00.
        QTest::newRow("a day without a midnight") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4)
                                                  << utcSeconds("2018-11-04T03:00:00Z")
                                                  << utcSeconds("2018-11-07T02:00:00Z") - 1;
    }

    // The zone must be set before the call because the window is counted in local days. Comparing
    // the whole object also fails on any extra key.
    void scheduleWindow()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, today);
        QFETCH(qint64, greater);
        QFETCH(qint64, lesser);
        useZone(zone);
        const QJsonObject expected{{"airingAt_greater", greater}, {"airingAt_lesser", lesser}};
        QCOMPARE(AiringSchedulePageState::scheduleVariables(today), expected);
    }

    // Local calendar days, also in a week with a 23- or 25-hour day.
    void dayIndex_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<qint64>("airingAt");
        QTest::addColumn<qint64>("index");
        const QByteArray berlin("Europe/Berlin");
        // In Berlin, 22:59Z is 23:59 local, the last minute of the 30th, so the index is still 0.
        QTest::newRow("23:59 today") << berlin << QDate(2024, 1, 30) << utcSeconds("2024-01-30T22:59:00Z") << qint64(0);
        QTest::newRow("00:01 tomorrow") << berlin << QDate(2024, 1, 30) << utcSeconds("2024-01-30T23:01:00Z") << qint64(1);
        QTest::newRow("00:00 today") << berlin << QDate(2024, 1, 30) << utcSeconds("2024-01-29T23:00:00Z") << qint64(0);
        // Times before today give a negative index rather than being clamped to 0.
        QTest::newRow("23:59 yesterday") << berlin << QDate(2024, 1, 30) << utcSeconds("2024-01-29T22:59:00Z") << qint64(-1);
        QTest::newRow("00:00 in three days") << berlin << QDate(2024, 1, 30) << utcSeconds("2024-02-01T23:00:00Z") << qint64(3);
        // 31 March 2024 has 23 hours: 00:30 on 1 April is only 47.5 hours after 30 March began.
        QTest::newRow("after the short day") << berlin << QDate(2024, 3, 30) << utcSeconds("2024-03-31T22:30:00Z") << qint64(2);
        // 00:59Z on 31 March is 01:59 local, just before the jump, which is still on the second
        // day (index 1).
        QTest::newRow("before the clocks go forward") << berlin << QDate(2024, 3, 30) << utcSeconds("2024-03-31T00:59:00Z")
                                                      << qint64(1);
        // 27 October 2024 has 25 hours: 23:30 that day is 48.5 hours after 26 October began.
        QTest::newRow("last hour of the long day") << berlin << QDate(2024, 10, 26) << utcSeconds("2024-10-27T22:30:00Z")
                                                   << qint64(1);
        // 22:30Z on 28 October is 23:30 local (UTC+1), inside the third day (index 2) even though
        // the window holds 73 hours.
        QTest::newRow("last hour of the window") << berlin << QDate(2024, 10, 26) << utcSeconds("2024-10-28T22:30:00Z")
                                                 << qint64(2);
        // 23:30Z on 31 December is 00:30 local on 1 January, so the count crosses the year
        // boundary to index 1.
        QTest::newRow("New Year") << berlin << QDate(2023, 12, 31) << utcSeconds("2023-12-31T23:30:00Z") << qint64(1);
    }

    void dayIndex()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, today);
        QFETCH(qint64, airingAt);
        QFETCH(qint64, index);
        useZone(zone);
        QCOMPARE(DateUtil::scheduleDayIndex(airingAt, today), index);
    }

    void weekdayTitles_data()
    {
        QTest::addColumn<int>("weekday");
        QTest::addColumn<QStringList>("titles");
        // The weekday follows Qt's numbering (1 is Monday, 7 is Sunday). Each title list starts on
        // that day and wraps around, so Saturday ends on Monday.
        QTest::newRow("Monday") << 1 << QStringList{"Monday", "Tuesday", "Wednesday"};
        QTest::newRow("Tuesday") << 2 << QStringList{"Tuesday", "Wednesday", "Thursday"};
        QTest::newRow("Saturday") << 6 << QStringList{"Saturday", "Sunday", "Monday"};
        QTest::newRow("Sunday") << 7 << QStringList{"Sunday", "Monday", "Tuesday"};
    }

    void weekdayTitles()
    {
        QFETCH(int, weekday);
        QFETCH(QStringList, titles);
        QStringList made;
        // Builds one title per schedule day, offset i from the given weekday.
        for (int i = 0; i < AiringSchedulePageState::kDayCount; ++i)
            made.append(DateUtil::scheduleDayTitle(weekday, i));
        QCOMPARE(made, titles);
        // dayTitle(0) depends on the real current date, so it is checked against the weekday of
        // the day the test runs.
        QCOMPARE(AiringSchedulePageState::dayTitle(0), DateUtil::weekdayName(QDate::currentDate().dayOfWeek()));
    }

    // Records keep the service's order within their day and carry the cover and title of their media.
    void groupingByDay()
    {
        // With today set to 26 October in Berlin, record 2 (00:00 local) and record 4 (23:59
        // local) fall on day 0. Record 1 (23:30 on the 25-hour 27th) falls on day 1, and record 3
        // (23:59 on the 28th) on day 2. Day 0 keeps record 2 before record 4, which is the order
        // the service sent them.
        useZone("Europe/Berlin");
        const QDate today(2024, 10, 26);
        const QJsonArray schedules{scheduleRecord(utcSeconds("2024-10-27T22:30:00Z"), 1),
                                   scheduleRecord(utcSeconds("2024-10-25T22:00:00Z"), 2),
                                   scheduleRecord(utcSeconds("2024-10-28T22:59:00Z"), 3),
                                   scheduleRecord(utcSeconds("2024-10-26T21:59:00Z"), 4)};
        const auto days = AiringSchedulePageState::groupByDay(schedules, today);
        QCOMPARE(titlesOf(days[0]), (QStringList{"番組2", "番組4"}));
        QCOMPARE(titlesOf(days[1]), (QStringList{"番組1"}));
        QCOMPARE(titlesOf(days[2]), (QStringList{"番組3"}));
        // Grouping lifts coverImage and title out of "media" onto the record itself.
        const QJsonObject first = days[0].first().toObject();
        QCOMPARE(first.value("coverImage"), first.value("media").toObject().value("coverImage"));
        QCOMPARE(first.value("title"), first.value("media").toObject().value("title"));
    }

    void groupingFailsOutsideTheWindow_data()
    {
        QTest::addColumn<qint64>("airingAt");
        // 21:59Z is 23:59 local on 25 October, one minute before the window.
        QTest::newRow("yesterday") << utcSeconds("2024-10-25T21:59:00Z");
        // 23:00Z is 00:00 local on 29 October, the first second after the window.
        QTest::newRow("the fourth day") << utcSeconds("2024-10-28T23:00:00Z");
    }

    void groupingFailsOutsideTheWindow()
    {
        QFETCH(qint64, airingAt);
        useZone("Europe/Berlin");
        // A record outside the window throws KetraError rather than being dropped quietly.
        QVERIFY_THROWS_EXCEPTION(KetraError, (void)AiringSchedulePageState::groupByDay({scheduleRecord(airingAt, 1)}, QDate(2024, 10, 26)));
    }

    // Medium 2 is dropped because its banner is null. Medium 3 stays even though its colour is
    // null. Each kept entry gets a top-level "color" taken from coverImage.color.
    void carouselFiltering()
    {
        const QJsonArray media{
            QJsonObject{{"id", 1}, {"bannerImage", "b1"}, {"coverImage", QJsonObject{{"color", "#e4a15d"}}}},
            QJsonObject{{"id", 2}, {"bannerImage", QJsonValue()}, {"coverImage", QJsonObject{{"color", "#000000"}}}},
            QJsonObject{{"id", 3}, {"bannerImage", "b3"}, {"coverImage", QJsonObject{{"color", QJsonValue()}}}},
        };
        const QJsonArray entries = AiringSchedulePageState::carouselEntries(media);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0]["id"].toInt(), 1);
        QCOMPARE(entries[0]["color"].toString(), QStringLiteral("#e4a15d"));
        QCOMPARE(entries[1]["id"].toInt(), 3);
        QVERIFY(entries[1]["color"].isNull());
        // A list with only bannerless media gives no entries at all.
        QCOMPARE(AiringSchedulePageState::carouselEntries({media[1]}).size(), 0);
    }

    // The page of an entry: the banner, the native title and its shadow colour, or a build error.
    void carouselPage_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("shadow");
        QTest::addColumn<bool>("fails");
        const QJsonObject native{{"native", "ネイティブ"}};
        // An opaque shadow is expected from the "#e4a15d" text. A null colour gives an invalid
        // QColor. Both failing rows expect an empty native title alongside the build error.
        QTest::newRow("colour text") << QJsonObject{{"title", native}, {"color", "#e4a15d"}, {"bannerImage", "b"}}
                                     << "ネイティブ" << QColor(0xe4, 0xa1, 0x5d, 0xff) << false;
        QTest::newRow("no colour: the theme's primary") << QJsonObject{{"title", native}, {"color", QJsonValue()}, {"bannerImage", "b"}}
                                                        << "ネイティブ" << QColor() << false;
        QTest::newRow("no native title") << QJsonObject{{"title", QJsonObject{{"native", QJsonValue()}}}, {"bannerImage", "b"}}
                                         << QString() << QColor() << true;
        QTest::newRow("colour that is no hex") << QJsonObject{{"title", native}, {"color", "#zzzzzz"}, {"bannerImage", "b"}}
                                               << QString() << QColor() << true;
    }

    void carouselPage()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, title);
        QFETCH(QColor, shadow);
        QFETCH(bool, fails);
        // The page receives a raw pointer, so the record handle has to outlive the page; the local
        // order here guarantees that.
        const MediaRecordPtr record = MediaRecord::create(entry);
        CarouselPageState page;
        page.setRecord(record.data());
        QCOMPARE(page.nativeTitle(), title);
        QCOMPARE(page.shadowColor(), shadow);
        QCOMPARE(page.buildError().isEmpty(), !fails);
        // Banner and record are compared only when the page was built.
        if (!fails) {
            QCOMPARE(page.banner(), QStringLiteral("b"));
            QCOMPARE(page.record(), record.data());  // what a tap hands the player
        }
    }

    void carouselScale_data()
    {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("low");
        QTest::addColumn<qreal>("high");
        QTest::newRow("centre") << 0.0 << 1.0 << 1.0;
        QTest::newRow("next page") << 1.0 << 0.7 << 0.95;
        QTest::newRow("previous page") << -1.0 << 0.7 << 0.95;
        QTest::newRow("far away") << 5.0 << 0.0 << 0.0;
    }

    void carouselScale()
    {
        QFETCH(qreal, offset);
        QFETCH(qreal, low);
        QFETCH(qreal, high);
        const qreal scale = CarouselRule::scale(offset);
        // The small tolerance allows for floating-point rounding at the bounds of each row.
        QVERIFY2(scale >= low - 1e-9 && scale <= high + 1e-9, qPrintable(QString::number(scale)));
        // Checked on every row: a page half a step from the centre is drawn larger than a page a
        // full step away.
        QVERIFY(CarouselRule::scale(0.5) > CarouselRule::scale(1.0));
    }

    void totalText() { QCOMPARE(AiringSchedulePageState::totalText(7), QStringLiteral("Total 7")); }

    // One load against ketra-services: the exact variables, the carousel and the three days.
    void loadAgainstTheServices()
    {
        // With the fresh store from init, one load sends exactly two GraphQL requests: the
        // carousel media page first, then the airing schedules.
        AiringSchedulePageState page;
        QCOMPARE(thrownBy(page.loadData()), QString());
        QVERIFY(page.loaded());
        const QList<QJsonObject> sent = m_services->requestsTo(QStringLiteral("/graphql"));
        QCOMPARE(sent.size(), 2);
        QVERIFY(queryOf(sent[0]).contains(QStringLiteral("media(")));
        // Comparing against the page's own builder and against literal values catches a change in
        // the builder as well as a mismatch in what is sent.
        QCOMPARE(variablesOf(sent[0]), AiringSchedulePageState::carouselVariables());
        QCOMPARE(variablesOf(sent[0]).value("sort").toArray(), (QJsonArray{"TRENDING_DESC", "SCORE_DESC"}));
        QVERIFY(queryOf(sent[1]).contains(QStringLiteral("airingSchedules(")));
        const QDate today = QDate::currentDate();
        QCOMPARE(variablesOf(sent[1]), AiringSchedulePageState::scheduleVariables(today));
        QCOMPARE(variablesOf(sent[1]).keys(), (QStringList{"airingAt_greater", "airingAt_lesser"}));

        // These are the bounds the test requires for what the services answer: between 1 and 12
        // carousel entries, and between 1 and 50 schedule records over the three days.
        QVERIFY(page.carousel()->count() > 0);
        QVERIFY(page.carousel()->count() <= 12);
        for (const MediaRecordPtr &entry : page.carousel()->records()) {
            QVERIFY(entry->value("bannerImage").isString());
            QCOMPARE(entry->value("color"), entry->value("coverImage").toObject().value("color"));
        }
        int total = 0;
        for (int i = 0; i < AiringSchedulePageState::kDayCount; ++i) {
            for (const MediaRecordPtr &record : page.day(i)->records()) {
                const QJsonObject media = record->value("media").toObject();
                QCOMPARE(record->value("title"), media.value("title"));
                QCOMPARE(record->value("coverImage"), media.value("coverImage"));
                const qint64 at = record->value("airingAt").toInteger();
                // Each record must sit in the day list that scheduleDayIndex computes for it.
                QCOMPARE(DateUtil::scheduleDayIndex(at, today), qint64(i));
            }
            total += page.day(i)->count();
        }
        QVERIFY(total > 0);
        QVERIFY(total <= 50);
        // Only indices 0 to kDayCount-1 have a list; index 3 gives null.
        QCOMPARE(page.day(3), nullptr);

        // Loaded once for the life of the page: a later load asks nothing.
        m_services->clearLog();
        QCOMPARE(thrownBy(page.loadData()), QString());
        QCOMPARE(m_services->requestsTo(QStringLiteral("/graphql")).size(), 0);
    }

    // A view built again while the load runs follows that load; nothing is asked twice.
    void aSecondViewFollowsTheRunningLoad()
    {
        // While a load runs, load() hands back the same PendingLoad, so the second view waits on
        // it instead of sending its own requests.
        AiringSchedulePageState page;
        PendingLoad *first = page.load();
        PendingLoad *second = page.load();
        QCOMPARE(second, first);
        QVERIFY(TestEnv::waitFor([&] { return first->status() != PendingLoad::Loading; }));
        QCOMPARE(first->status(), PendingLoad::Done);
        QCOMPARE(m_services->requestsTo(QStringLiteral("/graphql")).size(), 2);
        PendingLoad *later = page.load();  // a load after the end is a new one, answered at once
        QVERIFY(later != first);
        QVERIFY(TestEnv::waitFor([&] { return later->status() == PendingLoad::Done; }));
        // The later load is Done without any new request, so the count stays at the two requests
        // of the first load.
        QCOMPARE(m_services->requestsTo(QStringLiteral("/graphql")).size(), 2);
    }

    // A failed request fails the load with its reason; nothing counts as loaded, and a retry
    // starts again with the carousel.
    void failedRequestsFailTheLoad()
    {
        LocalServer catalogue;
        // Every GraphQL request gets a 500 with a plain-text body.
        catalogue.answer(QStringLiteral("/graphql"), CannedAnswer{500, "text/plain", "down"});
        freshCatalogue(catalogue.url(QStringLiteral("/graphql")));
        AiringSchedulePageState page;
        QCOMPARE(thrownBy(page.loadData()), QStringLiteral("Cannot reach AniList"));
        QVERIFY(!page.loaded());
        QCOMPARE(page.carousel()->count(), 0);
        // Only one request reaches the server, because the carousel is asked first and its failure
        // stops the load before the schedule is requested.
        QCOMPARE(catalogue.seen().size(), 1);
        PendingLoad *retry = page.load();
        QVERIFY(TestEnv::waitFor([&] { return retry->status() != PendingLoad::Loading; }));
        QCOMPARE(retry->status(), PendingLoad::Failed);
        QCOMPARE(retry->error(), QStringLiteral("Cannot reach AniList"));
        // The retry asks for the carousel once more, which brings the count to 2.
        QCOMPARE(catalogue.seen().size(), 2);
    }

    // A record outside the three days fails the load; loaded stays false and a retry asks again.
    void recordsOutsideTheWindowFailTheLoad_data()
    {
        QTest::addColumn<qint64>("airingAt");
        // These times are computed from the real date when the test runs. One is 60 seconds into
        // the fourth day, the other 60 seconds before today begins.
        QTest::newRow("the fourth day") << QDate::currentDate().addDays(3).startOfDay().toSecsSinceEpoch() + 60;
        QTest::newRow("yesterday") << QDate::currentDate().startOfDay().toSecsSinceEpoch() - 60;
    }

    void recordsOutsideTheWindowFailTheLoad()
    {
        QFETCH(qint64, airingAt);
        LocalServer catalogue;
        // The handler tells the two queries apart by their body. The schedule query gets one
        // airing record at airingAt; any other query gets a media page with one entry that has a
        // banner.
        catalogue.answer(QStringLiteral("/graphql"), [&](const LocalServer::Seen &seen) {
            if (seen.body.contains("airingSchedules"))
                return CatalogueAnswers::page(QStringLiteral("airingSchedules"),
                                              {CatalogueAnswers::airing(airingAt, 1, CatalogueAnswers::media(5, "五", QJsonValue()))});
            return CatalogueAnswers::page(QStringLiteral("media"), {CatalogueAnswers::media(1, "一", "http://127.0.0.1:9/b.png")});
        });
        freshCatalogue(catalogue.url(QStringLiteral("/graphql")));
        AiringSchedulePageState page;
        PendingLoad *load = page.load();
        QVERIFY(TestEnv::waitFor([&] { return load->status() != PendingLoad::Loading; }));
        QCOMPARE(load->status(), PendingLoad::Failed);
        QVERIFY(load->error().contains(QStringLiteral("outside the three days")));
        QVERIFY(!page.loaded());
        // The carousel, loaded before the schedule failed, keeps its one entry, while the day
        // lists stay empty.
        QCOMPARE(page.carousel()->count(), 1);
        for (int i = 0; i < AiringSchedulePageState::kDayCount; ++i)
            QCOMPARE(page.day(i)->count(), 0);
        // The retry (here against a catalogue that answers well) asks for the schedule only.
        LocalServer good;
        // The good server answers every query with an empty schedule page. A carousel query would
        // also get this answer, so the single request seen proves that the retry skipped it.
        good.answer(QStringLiteral("/graphql"), CatalogueAnswers::page(QStringLiteral("airingSchedules"), {}));
        freshCatalogue(good.url(QStringLiteral("/graphql")));
        load = page.load();
        QVERIFY(TestEnv::waitFor([&] { return load->status() != PendingLoad::Loading; }));
        QCOMPARE(load->status(), PendingLoad::Done);
        QVERIFY(page.loaded());
        QCOMPARE(good.seen().size(), 1);
        QVERIFY(good.seen().first().body.contains("airingSchedules"));
    }

    // The theme buttons show the stored choice; a tap stores it in the preferences file.
    void meThemeChoice_data()
    {
        QTest::addColumn<QList<int>>("taps");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QJsonValue>("stored");
        // With no choice stored, System is selected and the "isDark" key is absent (Undefined).
        // Tapping Dark twice stores true just once. Going back to System removes the key.
        QTest::newRow("no stored choice") << QList<int>{} << int(MePageState::SystemButton) << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("dark") << QList<int>{MePageState::DarkButton} << int(MePageState::DarkButton) << QJsonValue(true);
        QTest::newRow("dark twice") << QList<int>{MePageState::DarkButton, MePageState::DarkButton}
                                    << int(MePageState::DarkButton) << QJsonValue(true);
        QTest::newRow("light") << QList<int>{MePageState::LightButton} << int(MePageState::LightButton) << QJsonValue(false);
        QTest::newRow("back to the system") << QList<int>{MePageState::DarkButton, MePageState::SystemButton}
                                            << int(MePageState::SystemButton) << QJsonValue(QJsonValue::Undefined);
    }

    void meThemeChoice()
    {
        QFETCH(QList<int>, taps);
        QFETCH(int, selected);
        QFETCH(QJsonValue, stored);
        // The stored choice lasts across rows within one process, so it is reset before each row.
        ThemeManager::setIsDark({});
        MePageState page;
        for (int tap : taps)
            page.chooseButton(tap);
        QCOMPARE(page.selectedButton(), selected);
        // A new MePageState reads the stored choice back, so a newly built page shows the same
        // button.
        QCOMPARE(MePageState().selectedButton(), selected);  // a sheet opened again shows it too
        Preferences *sp = Instances::sp();
        // The preferences are flushed before the file is read, so the file on disk reflects the
        // taps.
        QVERIFY(sp->flush());
        QFile file(sp->path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject onDisk = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(onDisk.value(QStringLiteral("isDark")), stored);
    }

    void meChoiceFromNull()
    {
        MePageState page;
        // A null variant counts as choosing the system theme, which leaves no valid current
        // choice.
        page.toggleDarkMode(QVariant::fromValue(nullptr));
        QCOMPARE(page.selectedButton(), int(MePageState::SystemButton));
        QVERIFY(!ThemeManager::currentChoice().isValid());
    }

    void cleanupTestCase()
    {
        // The global is cleared before the client is destroyed, and the services process is
        // stopped last.
        GraphQLClient::setInstance(nullptr);
        m_client.reset();
        m_services.reset();
    }
};

// Default Setup: a QGuiApplication, isolated directories, and no keyring or private session bus.
KETRA_TEST_MAIN(TestAiringSchedule)

#include "test_airing_schedule.moc"
