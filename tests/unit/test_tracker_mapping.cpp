// How a list entry reads on AniList and on MyAnimeList: the status table with REPEATING, the
// score table of every AniList format, and whole changes both ways.
#include "account/tracker_mapping.h"

#include <QTest>

// Tests TrackerMapping's static conversions between AniList and MyAnimeList list entries:
// statuses, scores in each AniList score format, and whole ListChange values.
class TestTrackerMapping : public QObject
{
    Q_OBJECT

private slots:
    // MyAnimeList has no status of its own for rewatching. CURRENT and REPEATING both become
    // watching and differ only in the rewatching flag, which the reverse mapping needs to tell
    // them apart.
    void statusesMapBothWays_data()
    {
        QTest::addColumn<QString>("anilist");
        QTest::addColumn<QString>("mal");
        QTest::addColumn<bool>("rewatching");
        QTest::newRow("current") << "CURRENT" << "watching" << false;
        QTest::newRow("repeating") << "REPEATING" << "watching" << true;
        QTest::newRow("completed") << "COMPLETED" << "completed" << false;
        QTest::newRow("paused") << "PAUSED" << "on_hold" << false;
        QTest::newRow("dropped") << "DROPPED" << "dropped" << false;
        QTest::newRow("planning") << "PLANNING" << "plan_to_watch" << false;
    }

    void statusesMapBothWays()
    {
        QFETCH(QString, anilist);
        QFETCH(QString, mal);
        QFETCH(bool, rewatching);
        QCOMPARE(TrackerMapping::malStatus(anilist), mal);
        QCOMPARE(TrackerMapping::malRewatching(anilist), rewatching);
        QCOMPARE(TrackerMapping::anilistStatus(mal, rewatching), anilist);
    }

    // MyAnimeList keeps a rewatched entry under its own status: whichever it is, AniList's is REPEATING.
    void rewatchingIsRepeatingWhateverTheStatus()
    {
        for (const char *status : {"watching", "completed", "on_hold"})
            QCOMPARE(TrackerMapping::anilistStatus(QString::fromLatin1(status), true), QStringLiteral("REPEATING"));
        // An unknown status in either direction maps to an empty string rather than to a guess.
        QCOMPARE(TrackerMapping::anilistStatus(QStringLiteral("reading"), false), QString());
        QCOMPARE(TrackerMapping::malStatus(QStringLiteral("UNKNOWN")), QString());
    }

    // AniList scores go to MyAnimeList's whole 0 to 10 and back, and back differs from anilist
    // where that step loses precision. On POINT_100, 85 is 8.5 and rounds half up to 9, which
    // returns as 90; 84 gives 8 and returns as 80. Zero stays zero as unscored, but a small
    // nonzero score such as 3 or 0.3 becomes 1, not 0.
    void scoresMapBothWays_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("anilist");
        QTest::addColumn<int>("mal");
        QTest::addColumn<double>("back");  // MyAnimeList's score brought back to AniList
        QTest::newRow("100: unscored") << "POINT_100" << 0.0 << 0 << 0.0;
        QTest::newRow("100: 85 rounds half up") << "POINT_100" << 85.0 << 9 << 90.0;
        QTest::newRow("100: 84") << "POINT_100" << 84.0 << 8 << 80.0;
        QTest::newRow("100: 3 is a score, not none") << "POINT_100" << 3.0 << 1 << 10.0;
        QTest::newRow("100: 100") << "POINT_100" << 100.0 << 10 << 100.0;
        QTest::newRow("10 decimal: 7.5") << "POINT_10_DECIMAL" << 7.5 << 8 << 8.0;
        QTest::newRow("10 decimal: 7.4") << "POINT_10_DECIMAL" << 7.4 << 7 << 7.0;
        QTest::newRow("10 decimal: 0.3") << "POINT_10_DECIMAL" << 0.3 << 1 << 1.0;
        QTest::newRow("10: 6") << "POINT_10" << 6.0 << 6 << 6.0;
        // POINT_5 doubles onto MyAnimeList (4 gives 8) and halves on the way back; POINT_3 lands
        // on 3, 6 and 9.
        QTest::newRow("5: 1") << "POINT_5" << 1.0 << 2 << 1.0;
        QTest::newRow("5: 4") << "POINT_5" << 4.0 << 8 << 4.0;
        QTest::newRow("3: sad") << "POINT_3" << 1.0 << 3 << 1.0;
        QTest::newRow("3: neutral") << "POINT_3" << 2.0 << 6 << 2.0;
        QTest::newRow("3: happy") << "POINT_3" << 3.0 << 9 << 3.0;
        // A format the mapping does not know is treated as POINT_10, so the value passes through
        // unchanged.
        QTest::newRow("unknown format reads as 10") << "POINT_42" << 7.0 << 7 << 7.0;
    }

    void scoresMapBothWays()
    {
        QFETCH(QString, format);
        QFETCH(double, anilist);
        QFETCH(int, mal);
        QFETCH(double, back);
        QCOMPARE(TrackerMapping::malScore(anilist, format), mal);
        QCOMPARE(TrackerMapping::anilistScore(mal, format), back);
    }

    // Scores MyAnimeList has that a coarse AniList format cannot hold exactly.
    void malScoresFoldIntoCoarseFormats_data()
    {
        // MyAnimeList 7 on POINT_5 is 3.5, which rounds up to 4. POINT_3 folds 4 into 1, 5 into 2
        // and 8 into 3. On POINT_100, a MyAnimeList score above 10 is capped at 100.
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("mal");
        QTest::addColumn<double>("anilist");
        QTest::newRow("5: 7 rounds half up") << "POINT_5" << 7 << 4.0;
        QTest::newRow("5: 1 is a score") << "POINT_5" << 1 << 1.0;
        QTest::newRow("3: 4") << "POINT_3" << 4 << 1.0;
        QTest::newRow("3: 5") << "POINT_3" << 5 << 2.0;
        QTest::newRow("3: 8") << "POINT_3" << 8 << 3.0;
        QTest::newRow("100: past 10 is 10") << "POINT_100" << 12 << 100.0;
    }

    void malScoresFoldIntoCoarseFormats()
    {
        QFETCH(QString, format);
        QFETCH(int, mal);
        QFETCH(double, anilist);
        QCOMPARE(TrackerMapping::anilistScore(mal, format), anilist);
    }

    // A whole change keeps its absolute values, sets only what it set, and a removal stays one.
    void changesMapBothWays()
    {
        ListChange anilist;
        anilist.mediaId = 21;
        anilist.entryId = 900;
        anilist.status = QStringLiteral("REPEATING");
        anilist.progress = 7;
        anilist.score = 85;
        // toMal takes the MyAnimeList id as a separate argument because the AniList mediaId does
        // not carry over; the AniList entry id is dropped.
        const ListChange mal = TrackerMapping::toMal(anilist, 40001, QStringLiteral("POINT_100"));
        QCOMPARE(mal.mediaId, 40001);
        QVERIFY(!mal.entryId);
        QCOMPARE(mal.status, std::optional<QString>(QStringLiteral("watching")));
        QCOMPARE(mal.rewatching, std::optional<bool>(true));
        QCOMPARE(mal.progress, std::optional<int>(7));
        QCOMPARE(mal.score, std::optional<double>(9));
        // The round trip keeps status and progress, but the score comes back as 90, because 85 was
        // rounded to 9 on the way out.
        const ListChange back = TrackerMapping::toAnilist(mal, 21, QStringLiteral("POINT_100"));
        QCOMPARE(back.status, anilist.status);
        QCOMPARE(back.progress, anilist.progress);
        QCOMPARE(back.score, std::optional<double>(90));

        ListChange progressOnly;
        progressOnly.mediaId = 21;
        progressOnly.progress = 3;
        // Fields left unset stay unset: a change that sets only progress gains no status,
        // rewatching flag or score.
        const ListChange sparse = TrackerMapping::toMal(progressOnly, 40001, QStringLiteral("POINT_10"));
        QVERIFY(!sparse.status && !sparse.rewatching && !sparse.score);

        ListChange removal;
        removal.mediaId = 21;
        removal.entryId = 900;
        removal.remove = true;
        QVERIFY(TrackerMapping::toMal(removal, 40001, QStringLiteral("POINT_10")).remove);
        // Here an empty score format is passed both ways, and the removal flag still survives the
        // round trip.
        QVERIFY(TrackerMapping::toAnilist(TrackerMapping::toMal(removal, 40001, {}), 21, {}).remove);
    }
};

QTEST_GUILESS_MAIN(TestTrackerMapping)
#include "test_tracker_mapping.moc"
