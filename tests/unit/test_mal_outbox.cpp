// Each tracker's outbox in the one list-change queue: outboxes apart, a queue file from before
// there were outboxes read as AniList's, and MyAnimeList's changes across a kill -9.
#include "account/list_change_queue.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QGuiApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Sets all five fields, including rewatching, which the AniList helper elsewhere never touches.
// Every other field keeps the ListChange default.
ListChange malChange(int animeId, const QString &status, int progress, int score, bool rewatching)
{
    ListChange change;
    change.mediaId = animeId;
    change.status = status;
    change.progress = progress;
    change.score = score;
    change.rewatching = rewatching;
    return change;
}
}

class TestMalOutbox : public QObject
{
    Q_OBJECT

private slots:
    // The same user id and title in both outboxes: neither sees, merges or clears the other's.
    void outboxesStayApart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("queue.sqlite");
        // Both queues open the same file. The one built without an outbox name is the one treated
        // as AniList's.
        ListChangeQueue anilist(path);
        ListChangeQueue mal(path, QStringLiteral("mal"));
        anilist.enqueue(7, malChange(1, "CURRENT", 3, 0, false));
        mal.enqueue(7, malChange(1, "watching", 4, 8, true));
        mal.enqueue(7, malChange(2, "completed", 12, 9, false));
        // User 7 and media 1 appear in both outboxes without being merged: AniList's count stays 1
        // and MyAnimeList's is 2.
        QCOMPARE(anilist.count(7), 1);
        QCOMPARE(mal.count(7), 2);
        QCOMPARE(anilist.pending(7).first().change.progress, std::optional<int>(3));
        QCOMPARE(mal.pending(7).first().change.rewatching, std::optional<bool>(true));
        mal.clear(7);
        QCOMPARE(mal.count(7), 0);
        QCOMPARE(anilist.count(7), 1);
    }

    // A queue written before the outboxes holds AniList's changes: they stay AniList's, in order.
    void olderQueueFileIsAnilists()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("queue.sqlite");
        {
            // Builds a queue file by hand in the older layout: the table has no outbox column and
            // user_version is 1.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("CREATE TABLE list_changes (seq INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
                               " media_id INTEGER NOT NULL, change TEXT NOT NULL)"));
            QVERIFY(query.exec(R"(INSERT INTO list_changes (user_id, media_id, change) VALUES (7, 5, '{"mediaId":5,"progress":2}'))"));
            QVERIFY(query.exec(R"(INSERT INTO list_changes (user_id, media_id, change) VALUES (7, 6, '{"mediaId":6,"progress":9}'))"));
            QVERIFY(query.exec("PRAGMA user_version=1"));
            db.close();
        }
        // The named connection is removed only after its scope has destroyed db. Qt warns if a
        // connection is removed while still in use.
        QSqlDatabase::removeDatabase("old");
        ListChangeQueue anilist(path);
        ListChangeQueue mal(path, QStringLiteral("mal"));
        // The older rows go to the unnamed queue in their sequence order, and the "mal" outbox
        // sees none of them.
        QVERIFY(anilist.isOpen() && mal.isOpen());
        const QList<ListChangeQueue::Item> items = anilist.pending(7);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).change.mediaId, 5);
        QCOMPARE(items.at(1).change.progress, std::optional<int>(9));
        QCOMPARE(mal.count(7), 0);
    }

    void malChangesSurviveKill9()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("queue.sqlite");
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            {
                ListChangeQueue mal(path, QStringLiteral("mal"));
                mal.enqueue(9, malChange(40001, "watching", 3, 0, false));
                mal.enqueue(9, malChange(40002, "on_hold", 5, 6, false));
                mal.enqueue(9, malChange(40001, "watching", 4, 7, true));  // supersedes the first in its place
                raise(SIGKILL);  // no orderly close, no checkpoint
            }
            _exit(0);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ListChangeQueue mal(path, QStringLiteral("mal"));
        const QList<ListChangeQueue::Item> items = mal.pending(9);
        QCOMPARE(items.size(), 2);
        // The merged change for 40001 must equal the third change in full and stay ahead of 40002,
        // as compared by ListChange's operator==.
        QVERIFY(items.at(0).change == malChange(40001, "watching", 4, 7, true));
        QVERIFY(items.at(1).change == malChange(40002, "on_hold", 5, 6, false));
    }
};

KETRA_TEST_MAIN(TestMalOutbox)

#include "test_mal_outbox.moc"
