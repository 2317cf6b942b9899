// Saved places inside episodes: the watched rule, the clock text of the resume toast, the
// positions store across a restart, a broken file and removal, and "Continue watching" over a
// real store and the watch history.
#include "core/history_service.h"
#include "core/instances.h"
#include "core/preferences.h"
#include "pages/continue_watching_model.h"
#include "playback/position_store.h"
#include "support/model_rows.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Builds a SavedPosition whose watched flag comes from isWatched, the rule tested below, so saved
// rows agree with it. updated is the time that orders the unfinished rows.
SavedPosition at(const QString &mediaId, const QString &source, int episode, double position, double duration, qint64 updated)
{
    return {{mediaId, source, episode}, position, duration, isWatched(position, duration), updated};
}

// Reads one role from every model row as text, in model order; a missing role gives an empty
// string.
QStringList column(const ContinueWatchingModel &model, const char *role)
{
    QStringList out;
    for (const QVariantMap &row : rowsOf(&model))
        out.append(row.value(QLatin1String(role)).toString());
    return out;
}
}

class TestPositions : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_prefs;

private slots:
    void initTestCase()
    {
        // The preferences file lives in the class's temporary directory and is installed globally
        // through Instances. cleanupTestCase clears it before m_prefs is destroyed.
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        Instances::setPreferences(m_prefs.get());
    }

    void cleanupTestCase()
    {
        Instances::setPreferences(nullptr);
    }

    // Below 20 minutes only the last 5 % counts: 28.5 of 30 is the boundary, and 1139 of 1199
    // falls just short of 1139.05. From 20 minutes on, the last 90 s count as well, so 1110 of
    // 1200 is watched but 1109 is not. A 2 h film is already watched with 360 s left, its 5 %, and
    // a length of 0 never counts as watched.
    void watchedRule_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("watched");
        QTest::newRow("short, before its last 5 %") << 28.4 << 30.0 << false;
        QTest::newRow("short, in its last 5 %") << 28.5 << 30.0 << true;
        QTest::newRow("short, at the end") << 30.0 << 30.0 << true;
        QTest::newRow("short, 90 s left counts for nothing") << 500.0 << 590.0 << false;
        QTest::newRow("19:59 long, 60 s left") << 1139.0 << 1199.0 << false;
        QTest::newRow("20 min long, 90 s left") << 1110.0 << 1200.0 << true;
        QTest::newRow("20 min long, 91 s left") << 1109.0 << 1200.0 << false;
        QTest::newRow("24 min, in the credits") << 1350.0 << 1440.0 << true;
        QTest::newRow("24 min, before the credits") << 1300.0 << 1440.0 << false;
        QTest::newRow("2 h film, 5 % left is past 90 s") << 6840.0 << 7200.0 << true;
        QTest::newRow("unknown length") << 600.0 << 0.0 << false;
        QTest::newRow("at the start") << 0.0 << 1440.0 << false;
    }

    void watchedRule()
    {
        QFETCH(double, position);
        QFETCH(double, duration);
        QFETCH(bool, watched);
        QCOMPARE(isWatched(position, duration), watched);
    }

    // Time is cut to whole seconds (7.9 becomes 0:07), and the hour field appears only from 3600
    // s.
    void clockText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds") << 7.9 << "0:07";
        QTest::newRow("minutes") << 754.2 << "12:34";
        QTest::newRow("just under an hour") << 3599.0 << "59:59";
        QTest::newRow("an hour") << 3600.0 << "1:00:00";
        QTest::newRow("hours") << 7384.0 << "2:03:04";
    }

    void clockText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The :: is needed because this slot, also named clockText, would otherwise hide the free
        // function.
        QCOMPARE(::clockText(seconds), text);
    }

    void placesSurviveARestart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("positions.sqlite");
        {
            PositionStore store(path);
            store.save(at("21", "gogo", 3, 754, 1440, 1000));
            store.save(at("21", "gogo", 3, 800, 1440, 2000));  // the same episode again: replaced
            store.save(at("21", "zoro", 4, 60, 1440, 3000));
            store.save(at("30", "gogo", 1, 1430, 1440, 4000));  // watched
            store.save(at("44", "Local", 2, 10, 0, 5000));
        }
        PositionStore store(path);
        QCOMPARE(store.size(), 4);
        const auto third = store.find({"21", "gogo", 3});
        QVERIFY(third);
        QCOMPARE(third->position, 800.0);
        QCOMPARE(third->duration, 1440.0);
        QVERIFY(!third->watched);
        QVERIFY(store.find({"30", "gogo", 1})->watched);
        // Another source of the same episode finds the place; another episode does not.
        QCOMPARE(store.find({"21", "haho", 4})->position, 60.0);
        QVERIFY(!store.find({"21", "gogo", 5}));
        QVERIFY(!store.find({"22", "gogo", 3}));

        // One row a title, its latest place, most recent first; watched titles are left out.
        QStringList unfinished;
        for (const SavedPosition &row : store.unfinished())
            unfinished.append(QStringLiteral("%1/%2").arg(row.key.mediaId).arg(row.key.episode));
        // 44 (updated at 5000) comes before 21, whose latest place is episode 4 at 3000. Title 30
        // is left out because it is watched.
        QCOMPARE(unfinished, (QStringList{"44/2", "21/4"}));

        store.removeTitle("21");
        QVERIFY(!store.find({"21", "gogo", 3}));
        // flush runs while this store is still open, so the removal has to be on disk for a second
        // PositionStore on the same file to see it.
        store.flush();
        PositionStore reopened(path);
        QCOMPARE(reopened.size(), 2);
        QVERIFY(!reopened.find({"21", "zoro", 4}));
    }

    void brokenStoreIsMovedAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("positions.sqlite");
        // 8192 bytes of 'x' do not form a database. ignoreMessage also makes the test fail if the
        // warning is never logged.
        TestEnv::writeFile(path, QByteArray(8192, 'x'));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The positions store .* could not be opened .*moved to .*broken"));
        {
            PositionStore store(path);
            store.save(at("5", "gogo", 1, 42, 1440, 1));
        }
        // Exactly one file is moved aside with the broken- suffix, and a new store at the original
        // path keeps the save made after that.
        QCOMPARE(QDir(dir.path()).entryList({"positions.sqlite.broken-*"}).size(), 1);
        PositionStore reopened(path);
        QCOMPARE(reopened.find({"5", "gogo", 1})->position, 42.0);
    }

    void continueWatchingListsUnfinishedTitles()
    {
        QTemporaryDir dir;
        PositionStore store(dir.filePath("positions.sqlite"));
        // Each record goes into the watch history and is awaited, so it exists before the model is
        // built. Only title 21 has a cover.
        for (const QJsonObject &record :
             {QJsonObject{{"id", 21}, {"title", QJsonObject{{"userPreferred", "Harbor Lights"}}},
                          {"coverImage", QJsonObject{{"large", "http://127.0.0.1:9/21.png"}}}, {"position", 3}},
              QJsonObject{{"id", 30}, {"title", QJsonObject{{"userPreferred", "Paper Cranes"}}}, {"position", 1}},
              QJsonObject{{"id", 44}, {"title", QJsonObject{{"userPreferred", "Salt Flats"}}}, {"position", 2}}})
            TestEnv::awaited(HistoryService::addHistory(record));
        store.save(at("21", "gogo", 3, 754, 1440, 1000));
        store.save(at("30", "gogo", 1, 1439, 1440, 2000));  // watched: not listed
        store.save(at("44", "gogo", 2, 100, 0, 3000));       // length unknown
        store.save(at("99", "gogo", 1, 100, 1440, 4000));    // not in the history: nothing to show

        // Rows join saved places with the history. Title 99 has no history entry and 30 is
        // watched, which leaves 44 (newest) and 21. Time left is duration minus position, 1440 −
        // 754 = 686 s, written 11:26; the unknown length of 44 gives empty text.
        ContinueWatchingModel model(&store);
        QCOMPARE(column(model, "mediaId"), (QStringList{"44", "21"}));
        QCOMPARE(column(model, "title"), (QStringList{"Salt Flats", "Harbor Lights"}));
        QCOMPARE(column(model, "episodeText"), (QStringList{"EP 2", "EP 3"}));
        QCOMPARE(column(model, "timeLeft"), (QStringList{"", "11:26 left"}));
        const QVariantMap second = rowsOf(&model).at(1);
        QCOMPARE(second.value("cover").toString(), QStringLiteral("http://127.0.0.1:9/21.png"));
        QCOMPARE(qobject_cast<MediaRecord *>(second.value("record").value<QObject *>())->value("id").toInt(), 21);
        QCOMPARE(second.value("episode").toInt(), 3);

        // A newer place of a listed title moves it to the front, once events run.
        store.save(at("21", "gogo", 4, 30, 1440, 5000));
        QVERIFY(TestEnv::waitFor([&] { return column(model, "mediaId").first() == u"21"; }));
        QCOMPARE(column(model, "episodeText"), (QStringList{"EP 4", "EP 2"}));

        // remove(0) deletes the whole title from the store, not only the place shown, so episode 3
        // of 21 is gone too.
        model.remove(0);
        QVERIFY(TestEnv::waitFor([&] { return model.count() == 1; }));
        QCOMPARE(column(model, "mediaId"), QStringList{"44"});
        QVERIFY(!store.find({"21", "gogo", 3}));
        // Removing through the store directly also reaches the model, which drops its last row.
        store.removeTitle("44");
        QVERIFY(TestEnv::waitFor([&] { return model.count() == 0; }));
    }
};

KETRA_TEST_MAIN(TestPositions)

#include "test_positions.moc"
