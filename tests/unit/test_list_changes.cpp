// The rules of list changes: progress tracked as episodes are watched, how a later change
// supersedes a queued one, the SQLite queue across a restart and a kill -9, and the catalogue's
// pacing by AniList's rate-limit headers and its retry after 429.
#include "account/list_change.h"
#include "account/list_change_queue.h"
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "core/toast.h"
#include "net/rate_limit_gate.h"
#include "net/request_limits.h"
#include "support/services_http.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using Entry = std::optional<ListEntryState>;
using Change = std::optional<ListChange>;
Q_DECLARE_METATYPE(Entry)

namespace {
ListChange save(int mediaId, std::optional<QString> status, std::optional<int> progress, std::optional<double> score = {})
{
    return {mediaId, std::nullopt, false, status, progress, score, std::nullopt};
}
}

class TestListChanges : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the entry before watching, the episode just watched, the episode count, the
    // fraction of that episode watched and the auto-add setting. The test method passes a
    // threshold of 0.85, so 0.84 stays below it and exactly 0.85 counts as watched.
    void progressFollowsWatchedEpisodes_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<int>("episode");
        QTest::addColumn<int>("episodes");  // 0: unknown
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("autoAdd");
        QTest::addColumn<QString>("status");  // "-": no change at all; "": progress only
        QTest::addColumn<int>("progress");

        // The empty optional stands for a title that has no list entry yet.
        const Entry none;
        const Entry planning = ListEntryState{"PLANNING", 0};
        const Entry watching = ListEntryState{"CURRENT", 7};
        const Entry rewatching = ListEntryState{"REPEATING", 2};
        const Entry paused = ListEntryState{"PAUSED", 4};
        // Traced: an entry at progress 7 and episode 8 of 12 at 0.84 is below the threshold, so no
        // change. The next row, at 0.85, gives CURRENT with progress 8.
        QTest::newRow("below the threshold") << watching << 8 << 12 << 0.84 << true << "-" << 0;
        QTest::newRow("past the threshold") << watching << 8 << 12 << 0.85 << true << "CURRENT" << 8;
        // Progress only rises: episode 5 or episode 7 against a progress of 7 yields no change,
        // even when watched in full.
        QTest::newRow("an earlier episode never lowers it") << watching << 5 << 12 << 1.0 << true << "-" << 0;
        QTest::newRow("the same episode again") << watching << 7 << 12 << 1.0 << true << "-" << 0;
        QTest::newRow("a jump forward") << watching << 10 << 12 << 0.9 << true << "CURRENT" << 10;
        QTest::newRow("planning becomes watching") << planning << 1 << 12 << 0.9 << true << "CURRENT" << 1;
        // Adding a new entry or moving one out of PLANNING needs auto-add. Without it, both of
        // those cases give no change at all.
        QTest::newRow("no entry becomes watching") << none << 1 << 12 << 0.9 << true << "CURRENT" << 1;
        QTest::newRow("no entry, auto-add off") << none << 1 << 12 << 0.9 << false << "-" << 0;
        QTest::newRow("planning, auto-add off") << planning << 1 << 12 << 0.9 << false << "-" << 0;
        // An episode equal to the count gives COMPLETED, including a one-episode title that was
        // only planned.
        QTest::newRow("the last episode completes") << watching << 12 << 12 << 0.9 << true << "COMPLETED" << 12;
        QTest::newRow("one episode, planned, completes") << planning << 1 << 1 << 0.9 << true << "COMPLETED" << 1;
        QTest::newRow("unknown count never completes") << watching << 30 << 0 << 0.9 << true << "CURRENT" << 30;
        // A REPEATING entry keeps its status: the change carries progress alone, so the expected
        // status is empty.
        QTest::newRow("rewatching stays rewatching") << rewatching << 3 << 12 << 0.9 << true << "" << 3;
        QTest::newRow("paused is watched again") << paused << 5 << 12 << 0.9 << true << "CURRENT" << 5;
    }

    void progressFollowsWatchedEpisodes()
    {
        QFETCH(Entry, entry);
        QFETCH(int, episode);
        QFETCH(int, episodes);
        QFETCH(double, fraction);
        QFETCH(bool, autoAdd);
        QFETCH(QString, status);
        QFETCH(int, progress);
        // A count of 0 is turned into nullopt, so the function sees an unknown count rather than a
        // count of zero. Media id 21 and the 0.85 threshold are the same for every row.
        const Change change = progressAfterWatching(21, entry, episode, episodes ? std::optional<int>(episodes) : std::nullopt,
                                                    fraction, 0.85, autoAdd);
        if (status == QLatin1String("-")) {
            QVERIFY(!change);
            return;
        }
        QVERIFY(change);
        QCOMPARE(change->mediaId, 21);
        QCOMPARE(change->progress, std::optional<int>(progress));
        // value_or(QString()) makes a change without a status compare equal to the rows that
        // expect "".
        QCOMPARE(change->status.value_or(QString()), status);
        // Watching an episode never carries a score.
        QVERIFY(!change->score);
    }

    void toastTellsProgress()
    {
        QCOMPARE(progressToast(8, 12), QStringLiteral("AniList: 8 / 12"));
        // With an unknown count the toast drops the " / total" part.
        QCOMPARE(progressToast(8, std::nullopt), QStringLiteral("AniList: 8"));
    }

    // Rows are written as the variables() JSON of each change. The merged column is what
    // first.then(later) must produce: progress keeps the higher value (8 then 5 gives 8), status
    // and score take the later one, and fields the later one lacks stay from the first.
    void laterChangeSupersedes_data()
    {
        QTest::addColumn<QJsonObject>("first");
        QTest::addColumn<QJsonObject>("later");
        QTest::addColumn<QJsonObject>("merged");
        QTest::newRow("higher progress wins over a later lower one")
            << save(1, "CURRENT", 8).variables() << save(1, std::nullopt, 5).variables()
            << QJsonObject{{"mediaId", 1}, {"status", "CURRENT"}, {"progress", 8}};
        QTest::newRow("later status and score win")
            << save(1, "CURRENT", 3, 6).variables() << save(1, "PAUSED", 4, 7).variables()
            << QJsonObject{{"mediaId", 1}, {"status", "PAUSED"}, {"progress", 4}, {"score", 7}};
        QTest::newRow("fields of the first stay when the later lacks them")
            << save(1, "PLANNING", std::nullopt, 5).variables() << save(1, std::nullopt, 2).variables()
            << QJsonObject{{"mediaId", 1}, {"status", "PLANNING"}, {"progress", 2}, {"score", 5}};
    }

    void laterChangeSupersedes()
    {
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, later);
        QFETCH(QJsonObject, merged);
        // Rebuilds a change from a row's JSON. Absent keys stay nullopt rather than becoming 0 or
        // "", so the merge sees them as missing.
        auto fromJson = [](const QJsonObject &o) {
            ListChange c{o["mediaId"].toInt(), std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
            if (o.contains("status")) c.status = o["status"].toString();
            if (o.contains("progress")) c.progress = o["progress"].toInt();
            if (o.contains("score")) c.score = o["score"].toDouble();
            return c;
        };
        QCOMPARE(fromJson(first).then(fromJson(later)).variables(), merged);
    }

    void removalSupersedesAndIsSuperseded()
    {
        // A removal: the second field holds an id and the third is set, which makes variables()
        // give only that id.
        const ListChange removal{1, 42, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        // A removal after a save leaves just the removal. A save after a removal leaves just the
        // save, and its progress of 0 is kept as a present value.
        QCOMPARE(save(1, "CURRENT", 9).then(removal).variables(), (QJsonObject{{"id", 42}}));
        QCOMPARE(removal.then(save(1, "PLANNING", 0)).variables(), (QJsonObject{{"mediaId", 1}, {"status", "PLANNING"}, {"progress", 0}}));
    }

    void queueKeepsOrderAndSurvivesARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("queue.sqlite");
        {
            ListChangeQueue queue(path);
            QVERIFY(queue.isOpen());
            queue.enqueue(7, save(1, "CURRENT", 3));
            queue.enqueue(7, save(2, "PLANNING", std::nullopt));
            // It is not merged with account 7's change on the same media; it shows up only in
            // count(8).
            queue.enqueue(8, save(1, "DROPPED", std::nullopt));  // another account's
            // Same account and media as the first change, so it merges into that item in place.
            // Progress stays 3, the higher value, and score 9 is added. The merged item stays
            // ahead of media 2.
            queue.enqueue(7, save(1, std::nullopt, 2, 9));
        }
        ListChangeQueue reopened(path);
        const QList<ListChangeQueue::Item> items = reopened.pending(7);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).change.variables(), (QJsonObject{{"mediaId", 1}, {"status", "CURRENT"}, {"progress", 3}, {"score", 9}}));
        QCOMPARE(items.at(1).change.variables(), (QJsonObject{{"mediaId", 2}, {"status", "PLANNING"}}));
        QCOMPARE(reopened.count(8), 1);
        // remove takes the sequence number of a single item. clear removes every item of one
        // account and leaves account 8's.
        reopened.remove(items.at(0).seq);
        QCOMPARE(reopened.count(7), 1);
        reopened.clear(7);
        QCOMPARE(reopened.count(7), 0);
        QCOMPARE(reopened.count(8), 1);
    }

    void queueSurvivesKill9()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("queue.sqlite");
        // The child process writes the changes and dies, while the parent reopens the file
        // afterwards, so the reopening is a fresh process reading what reached disk.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            {
                ListChangeQueue queue(path);
                queue.enqueue(7, save(5, "CURRENT", 4));
                queue.enqueue(7, save(6, "COMPLETED", 12));
                // Killed while the queue is still open: no orderly close, no checkpoint.
                raise(SIGKILL);
            }
            // _exit is reached only if raise returns. It ends the child without running exit
            // handlers or the rest of the test run.
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        // The child must have died by SIGKILL and not exited, which shows the queue was never
        // closed before the parent reads it.
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ListChangeQueue queue(path);
        const QList<ListChangeQueue::Item> items = queue.pending(7);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).change.mediaId, 5);
        QCOMPARE(items.at(1).change.progress, std::optional<int>(12));
    }

    void unreadableQueueIsMovedAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("queue.sqlite");
        // 4096 bytes of one letter are not an SQLite database. The queue must still open, work,
        // and leave exactly one broken-* copy beside it.
        TestEnv::writeFile(path, QByteArray(4096, 'x'));
        ListChangeQueue queue(path);
        QVERIFY(queue.isOpen());
        queue.enqueue(1, save(1, "CURRENT", 1));
        QCOMPARE(queue.count(1), 1);
        QCOMPARE(QDir(dir.path()).entryList({"queue.sqlite.broken-*"}).size(), 1);
    }

    // A queue damaged in the middle is moved aside, said on screen, and the changes that can
    // still be read are carried over in their order; none is made up.
    void damagedQueueCarriesItsReadableChangesOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("queue.sqlite");
        // Progress uses media % 24, so the rows differ and each can be checked against what was
        // written.
        constexpr int kChanges = 400;  // several pages of rows
        {
            ListChangeQueue queue(path);
            for (int media = 1; media <= kChanges; ++media)
                queue.enqueue(7, save(media, "CURRENT", media % 24));
        }
        // The test requires that no -wal file is left once the queue is destroyed. Only then does
        // the overwritten page lie in the file that the reopened queue reads.
        QVERIFY(!QFileInfo::exists(path + "-wal"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Pages are counted as 4096 bytes, the size the overwrite below assumes.
        const qint64 pages = file.size() / 4096;
        QVERIFY2(pages > 5, "the fixture needs rows on several pages");
        file.seek(4 * 4096);  // the fifth page: rows, not the schema
        // A whole page of one filler byte destroys the rows on it while leaving the schema pages
        // readable.
        file.write(QByteArray(4096, '\xa5'));
        file.close();

        // The spy is attached before the queue is built, so a notice sent while opening is caught.
        QSignalSpy notices(Toasts::instance(), &Toasts::plainRequested);
        ListChangeQueue queue(path);
        QVERIFY(queue.isOpen());
        const QStringList aside = QDir(dir.path()).entryList({"queue.sqlite.broken-*"});
        QCOMPARE(aside.size(), 1);
        // Said once, after any notice of the tests before.
        const QString said = QStringLiteral("Your list changes could not be read; the file was kept as ") + dir.filePath(aside.first());
        // The gap between notices is shortened so the queued notice comes out quickly. waitFor
        // then polls until the spy has seen it exactly once.
        Toasts::noticeGap = std::chrono::milliseconds(50);
        auto saidTimes = [&] {
            return std::count_if(notices.begin(), notices.end(), [&](const QList<QVariant> &args) { return args.first() == said; });
        };
        QVERIFY(TestEnv::waitFor([&] { return saidTimes() == 1; }));
        const QList<ListChangeQueue::Item> items = queue.pending(7);
        // More than half but fewer than all: the rows of the damaged page are lost, the rest are
        // carried over.
        QVERIFY2(items.size() > kChanges / 2 && items.size() < kChanges, qPrintable(QString::number(items.size())));
        int previous = 0;
        for (const ListChangeQueue::Item &item : items) {
            // Strictly rising media ids show that the order is kept and no item is duplicated.
            // Comparing variables shows that no carried change was altered.
            QVERIFY(item.change.mediaId > previous);
            previous = item.change.mediaId;
            QCOMPARE(item.change.variables(), save(item.change.mediaId, "CURRENT", item.change.mediaId % 24).variables());
        }
        // New changes go after the carried ones.
        queue.enqueue(7, save(kChanges + 1, "PLANNING", std::nullopt));
        // The new change lands last, after every carried one.
        QCOMPARE(queue.pending(7).constLast().change.mediaId, kChanges + 1);
    }

    void pacesByTheRateLimitHeaders()
    {
        ServicesProcess services;
        QVERIFY(services.isRunning());
        ServicesHttp http(services.baseUrl());
        // The test endpoint sets the service to allow 10 requests per minute.
        http.send(QStringLiteral("/test/anilist/rate-limit?limit=10"));
        QNetworkAccessManager network;
        RateLimitGate gate;
        QList<qint64> delays;
        for (int i = 0; i < 10; ++i) {
            QNetworkRequest request(QUrl(services.baseUrl() + "/graphql"));
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            QNetworkReply *reply = network.post(request, R"({"query":"{ Viewer { id } }"})");
            // Each reply is awaited before the next post, so the gate observes the headers in
            // order.
            QVERIFY(TestEnv::waitFor([reply] { return reply->isFinished(); }));
            gate.observe(*reply);
            // The delay is counted in milliseconds, as the 55000 to 60000 bounds below show.
            delays.append(gate.nextDelay().count());
            reply->deleteLater();
        }
        // Plenty left: no wait. Few left: spaced over the rest of the minute. None: the minute's end.
        QCOMPARE(delays.first(), 0);
        QVERIFY2(delays.at(8) > 0 && delays.at(8) < delays.at(9), qPrintable(QString::number(delays.at(8))));
        QVERIFY(delays.at(9) > 55000 && delays.at(9) <= 60000);
        // Sets the limit back to 1000 for whatever talks to the service next.
        http.send(QStringLiteral("/test/anilist/rate-limit?limit=1000"));
    }

    void retriesAfter429AndSaysHowLong()
    {
        ServicesProcess services;
        QVERIFY(services.isRunning());
        // The client reads its settings from AppConfig, pointed here at the local services.
        AppConfig::set(TestEnv::settingsFor(services.baseUrl()));
        ServicesHttp http(services.baseUrl());
        // The service answers busy twice, each time asking for a retry after 1 second.
        http.send(QStringLiteral("/test/anilist/rate-limit?busy=2&retryAfter=1"));
        QTemporaryDir dir;
        auto client = CatalogueClient::create(dir.filePath("store.sqlite"));
        int longestShown = 0;
        QObject::connect(client->gate(), &RequestGate::retryInSecondsChanged, client.get(),
                         [&] { longestShown = std::max(longestShown, client->gate()->retryInSeconds()); });
        // The log is cleared so only the query's own requests are counted.
        services.clearLog();
        const auto data = TestEnv::run(client->query(CatalogueQueries::mediaPage(), {{"page", 1}, {"size", 2}, {"type", "ANIME"}}));
        QVERIFY(std::get<std::optional<QJsonObject>>(data).has_value());
        // Two refused attempts plus the one that succeeds make three requests.
        QCOMPARE(services.requestsTo("/graphql").size(), 3);
        QCOMPARE(longestShown, 1);  // "retrying in 1 s" was shown while it waited
        QCOMPARE(client->gate()->retryInSeconds(), 0);
    }
};

KETRA_TEST_MAIN(TestListChanges)

#include "test_list_changes.moc"
