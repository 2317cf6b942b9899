/*
 * Exercises matching of one season family end to end: two seasons and a film, known to the bundled
 * services by the ids below, are scanned from release-named files through openScannedLibrary. The
 * test then reads the stored SeriesMatch values, the LocalSource episode lists built from them,
 * and the LocalLibraryState models the Library tab shows. Later cases undo and set matches across
 * rescans and a reopened store, start offline over a catalogue cache aged by an injected clock,
 * and play files through HeadlessPlayer with the local source factory installed. AppConfig and
 * that factory are global, so cleanup resets both after each case.
 */
#include "catalogue/catalogue_client.h"
#include "catalogue/graphql_client.h"
#include "core/app_config.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "library/library.h"
#include "library/local_source.h"
#include "library/media_place.h"
#include "library/series_key.h"
#include "pages/local_library_state.h"
#include "playback/player_page_state.h"
#include "support/headless_player.h"
#include "support/library_steps.h"
#include "support/local_server.h"
#include "support/model_rows.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// A library of real-shaped release names matched against the bundled services' "Mori Shoujo"
// (29002, TV, 12 episodes), its "2nd Season" (29005, TV, 12) and its film (29009, 2024), tied
// by AniList relations; matches kept, undone and played offline and without an episode service.

namespace {
// A real video from the demo library, copied wherever a case needs a file that actually plays;
// initTestCase checks that it exists.
const QString kEpisodeFile = QStringLiteral(KETRA_DEMO_MEDIA_DIR "/library/Majo no Neko wa Nemuranai (2018)/01.mkv");
// kFirst has 12 episodes in the services' data, which the episode-14 and numbering-past cases
// depend on.
constexpr int kFirst = 29002;
constexpr int kSecond = 29005;
constexpr int kFilm = 29009;

void copyEpisode(const QString &to)
{
    // Creates the parent folders first. QFile::copy does not overwrite, so each target must not
    // exist yet.
    QDir().mkpath(QFileInfo(to).absolutePath());
    QVERIFY2(QFile::copy(kEpisodeFile, to), qPrintable(to));
}

QString keyOf(const QString &fileName)
{
    // The series key the scan stores for a file of this name.
    return seriesKey(parseReleaseName(fileName));
}

// The files of the season family: the first season with an episode numbered on from it, a
// second season by its number, and the film with a subtitle after " - ".
const QStringList kFamily = {
    "[Lanternfish] Mori Shoujo - 01 [1080p].mkv",
    "[Lanternfish] Mori Shoujo - 02 [1080p].mkv",
    "[Lanternfish] Mori Shoujo - 14 [1080p].mkv",
    "[Lanternfish] Mori Shoujo S2 - 03 [1080p].mkv",
    "Mori Shoujo - Tsuki no Niwa (2024) [1080p].mkv",
};
}

class TestLibrarySeasons : public QObject
{
    Q_OBJECT


    /// Settings without any episode service, as installed.
    QJsonObject withoutEpisodeService() const
    {
        // Starts from the full test settings and drops the three episode-service keys.
        QJsonObject settings = TestEnv::settingsFor(m_services.baseUrl());
        for (const char *key : {"enimeBaseUrl", "kaguyaDatabaseUrl", "kaguyaServerUrl"})
            settings.remove(QLatin1String(key));
        return settings;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_services.isRunning());
        QVERIFY(QFileInfo::exists(kEpisodeFile));
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
        // Set up once, with its prefs file in m_stores, which lives as long as the test object.
        Instances::init(m_stores.filePath("prefs.json"));
    }

    void cleanup()
    {
        // The factories that cases install capture a library local to the finished case, so they
        // are cleared before that library is gone.
        EpisodeSource::setLocalSources({});
        // Restores the services' URLs after cases that point them elsewhere or drop the episode
        // services.
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
    }

    void seasonsNumberingAndFilmsMatchInBatches()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        for (const QString &name : kFamily)
            TestEnv::writeFile(folder + "/" + name);
        auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"));
        m_services.clearLog();
        auto library = openScannedLibrary(dir.filePath("library.sqlite"), client.get(), {folder});

        const SeriesMatch first = library->matches().value(keyOf(kFamily[0]));
        QCOMPARE(first.mediaId, std::optional<int>(kFirst));
        // The chain lists each season with its episode count, so numbering past 12 can continue
        // into kSecond.
        QCOMPARE(first.chain, (QList<ChainLink>{{kFirst, 12}, {kSecond, 12}}));
        QCOMPARE(first.reason, QStringLiteral("title 'Mori Shoujo' \u2192 'Mori Shoujo' + numbering past 12 \u2192 sequel %1 from episode 13").arg(kSecond));
        QVERIFY(first.score >= kMatchThreshold);
        // Three candidates, best first; the chosen id is the first.
        QCOMPARE(first.candidates.size(), 3);
        QCOMPARE(first.candidates.first().mediaId, kFirst);

        const SeriesMatch second = library->matches().value(keyOf(kFamily[3]));
        QCOMPARE(second.mediaId, std::optional<int>(kSecond));
        QCOMPARE(second.reason, QStringLiteral("title 'Mori Shoujo' + season 2 \u2192 sequel of %1").arg(kFirst));

        const SeriesMatch film = library->matches().value(keyOf(kFamily[4]));
        QCOMPARE(film.mediaId, std::optional<int>(kFilm));
        QVERIFY2(film.reason.contains("shortened to 'Mori Shoujo'"), qPrintable(film.reason));

        // Episode 14 of the 12-episode first season is the second season's second.
        const ReleaseName fourteen = parseReleaseName(kFamily[2]);
        // Episode 14 minus the first season's 12 episodes gives episode 2 of kSecond.
        QCOMPARE(placeOf(first, fourteen), (MediaPlace{kSecond, 2.0}));
        LocalSource secondSeason(library.get(), kSecond);
        QList<int> numbers;
        // The episode order is not fixed, so the numbers are sorted: the remapped file gives 2 and
        // "S2 - 03" gives 3.
        for (const Episode &episode : secondSeason.files())
            numbers.append(episode.number);
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int>{2, 3}));
        // Only 01 and 02 stay with the first season.
        QCOMPARE(LocalSource(library.get(), kFirst).files().size(), 2);

        // Three series in one search. The film's shorter title, "Mori Shoujo", was searched in
        // that same request for the first season, so the catalogue cache answers its retry; the
        // relations came with the answers, so nothing was fetched one by one.
        const QList<QJsonObject> sent = m_services.requestsTo("/graphql");
        QCOMPARE(sent.size(), 1);
        const QJsonObject variables =
            QJsonDocument::fromJson(sent.first().value("body").toString().toUtf8()).object().value("variables").toObject();
        // One variable per searched series: three in all.
        QCOMPARE(variables.size(), 3);
        // The film is first searched by its full title, subtitle included.
        QVERIFY(variables.toVariantMap().values().contains(QStringLiteral("Mori Shoujo - Tsuki no Niwa")));

        // The facts the cards show are kept with the matches.
        QCOMPARE(library->media().value(kSecond)["episodes"].toInt(), 12);
        QCOMPARE(library->media().value(kFilm)["format"].toString(), QStringLiteral("MOVIE"));
    }

    void matchToUndoAndRematchAreKeptAcrossRescans()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        // Only episodes 01 and 02, so the family is one series key.
        for (const QString &name : kFamily.mid(0, 2))
            TestEnv::writeFile(folder + "/" + name);
        auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"));
        const QString store = dir.filePath("library.sqlite");
        const QString key = keyOf(kFamily[0]);
        {
            auto library = openScannedLibrary(store, client.get(), {folder});
            LocalLibraryState state;
            state.setLibrary(library.get());
            QCOMPARE(state.series()->rowCount(), 1);
            QVERIFY(rowsOf(state.series()).first().value("reason").toString().startsWith("title 'Mori Shoujo'"));

            // Undoing moves the series from the matched model to the unmatched one, with its own
            // reason.
            state.undoMatch(key);
            QCOMPARE(state.series()->rowCount(), 0);
            QCOMPARE(state.unmatched()->rowCount(), 1);
            QCOMPARE(rowsOf(state.unmatched()).first().value("reason").toString(), QStringLiteral("match undone by you"));
            // "Match to…" offers the lookup's candidates before any search.
            state.offerCandidates(key);
            const QList<QVariantMap> candidates = rowsOf(state.candidates());
            // The candidates kept from the automatic lookup are offered, best first, without a new
            // search.
            QCOMPARE(candidates.size(), 3);
            QCOMPARE(candidates.first().value("mediaId").toInt(), kFirst);
            QCOMPARE(candidates.first().value("romaji").toString(), QStringLiteral("Mori Shoujo"));
            QVERIFY(candidates.first().value("score").toDouble() >= kMatchThreshold);

            m_services.clearLog();
            // A new file under the undone key, followed by a rescan: the key stays unmatched, and
            // its summary now counts three files.
            TestEnv::writeFile(folder + "/[Lanternfish] Mori Shoujo - 03 [1080p].mkv");
            library->rescan();
            QVERIFY(settle(*library));
            QCOMPARE(library->matches().value(key).mediaId, std::nullopt);
            QCOMPARE(state.unmatched()->rowCount(), 1);
            QCOMPARE(rowsOf(state.unmatched()).first().value("summary").toString(), QStringLiteral("3 files \u00B7 EP 1\u20133"));

            // The manual choice survives a rescan, and the earlier candidates are kept with it.
            state.matchTo(key, kSecond);
            library->rescan();
            QVERIFY(settle(*library));
            QCOMPARE(library->matches().value(key).mediaId, std::optional<int>(kSecond));
            QCOMPARE(library->matches().value(key).candidates.size(), 3);
            QCOMPARE(m_services.requestsBeforeMark("/graphql").size(), 0);
        }
        // Reopening the same store brings back the manual match.
        auto library = openScannedLibrary(store, client.get(), {folder});
        QCOMPARE(library->matches().value(key).mediaId, std::optional<int>(kSecond));
        QVERIFY(library->matches().value(key).manual);
    }

    void offlineStartShowsTheLastMatchesAndPlays()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        // A real copy, since this case plays the file later.
        copyEpisode(folder + "/" + kFamily[0]);
        const QString store = dir.filePath("library.sqlite");
        {
            auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"));
            auto library = openScannedLibrary(store, client.get(), {folder});
            QCOMPARE(library->matches().value(keyOf(kFamily[0])).mediaId, std::optional<int>(kFirst));
        }
        // A week later, with the catalogue gone: its cache is past its age and nothing answers.
        QJsonObject settings = TestEnv::settingsFor(m_services.baseUrl());
        settings.insert("anilistGraphqlUrl", "http://127.0.0.1:9/graphql");
        settings.insert("kaguyaDatabaseUrl", "http://127.0.0.1:9/kaguya");
        AppConfig::set(settings);
        // 7 × 24 × 3600 × 1000 = 604,800,000 ms past now.
        const qint64 later = QDateTime::currentMSecsSinceEpoch() + 7LL * 24 * 3600 * 1000;
        // Same cache file with an injected clock, so the cached answers look a week old.
        auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"), [later] { return later; });
        // Makes this client the shared GraphQL client; it is reset once the catalogue comes back.
        GraphQLClient::setInstance(client.get());
        copyEpisode(folder + "/[Orchid] Glass Harbor - 01 [720p].mkv");
        auto library = openScannedLibrary(store, client.get(), {folder});
        // A short retry interval, so the library tries the catalogue again soon after it answers.
        library->setRetryInterval(100);
        // Plays local files for a record; the lambda captures library by reference and is cleared
        // in cleanup.
        EpisodeSource::setLocalSources([&library](const QJsonObject &record) { return LocalSource::forRecord(library.get(), record); });
        LocalLibraryState state;
        state.setLibrary(library.get());
        QVERIFY(TestEnv::waitFor([&] { return state.catalogueOffline(); }));
        QCOMPARE(state.series()->rowCount(), 1);
        const QVariantMap card = rowsOf(state.series()).first();
        QCOMPARE(card.value("mediaId").toInt(), kFirst);
        // Title and cover come from the facts the first run stored.
        QCOMPARE(card.value("title").toString(), QStringLiteral("森少女"));
        QVERIFY(!card.value("cover").toString().isEmpty());
        QCOMPARE(state.unmatched()->rowCount(), 1);  // the new file waits for the catalogue

        // Route argument 0 is the first card's record, which is used to open the player.
        const auto player = HeadlessPlayer::start(qobject_cast<MediaRecord *>(state.routeArgument(0))->json());
        QVERIFY(playing(*player));
        QCOMPARE(player->chooser()->currentProvider()->name, LocalSource::kProvider);
        // The player gets the file's canonical path.
        QCOMPARE(player->player()->url(), QFileInfo(folder + "/" + kFamily[0]).canonicalFilePath());
        QCOMPARE(player->record()->value("episodes").toInt(), 12);

        // The catalogue answers again: the file found offline is looked up, and the note goes.
        GraphQLClient::setInstance(nullptr);
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
        QVERIFY(TestEnv::waitFor([&] { return !state.catalogueOffline(); }, 20000));
        QVERIFY(library->matches().contains(keyOf("[Orchid] Glass Harbor - 01 [720p].mkv")));
    }

    void unmatchedFilePlaysByItsOwnNumbers()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        // An episode 02 of a title that the catalogue lacks.
        const QString file = folder + "/[Orchid] Quokka Parade of the Zzyzx Dunes - 02 [720p].mkv";
        copyEpisode(file);
        auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"));
        auto library = openScannedLibrary(dir.filePath("library.sqlite"), client.get(), {folder});
        EpisodeSource::setLocalSources([&library](const QJsonObject &record) { return LocalSource::forRecord(library.get(), record); });
        LocalLibraryState state;
        state.setLibrary(library.get());
        QCOMPARE(state.unmatched()->rowCount(), 1);
        QVERIFY(rowsOf(state.unmatched()).first().value("reason").toString().startsWith("no catalogue title found"));
        const QJsonObject record = qobject_cast<MediaRecord *>(state.unmatchedRouteArgument(0))->json();
        // An unmatched series gets a record id that LocalSource derives from its series key.
        QCOMPARE(record.value("id").toString(), LocalSource::recordId(keyOf(QFileInfo(file).fileName())));

        m_services.clearLog();
        const auto player = HeadlessPlayer::start(record);
        QVERIFY(playing(*player));
        // Only the local source offers episodes for it.
        QCOMPARE(player->chooser()->providers()->size(), 1);
        QCOMPARE(player->chooser()->currentEpisode()->number, 2);
        QCOMPARE(player->player()->url(), QFileInfo(file).canonicalFilePath());
        // The watch history records episode 2 under that local id.
        QCOMPARE(HistoryService::getHistoryPositionById(record.value("id").toString()), 2);
        // No episode service is asked about a series it cannot know.
        QCOMPARE(m_services.requestsBeforeMark("/kaguya").size(), 0);
    }

    void titleOpenedByItsLinkPlaysLocalFilesWithoutAnEpisodeService()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        copyEpisode(folder + "/" + kFamily[3]);
        auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"));
        auto library = openScannedLibrary(dir.filePath("library.sqlite"), client.get(), {folder});
        QCOMPARE(library->matches().value(keyOf(kFamily[3])).mediaId, std::optional<int>(kSecond));
        // The episode services are removed only after the scan, before playback.
        AppConfig::set(withoutEpisodeService());
        EpisodeSource::setLocalSources([&library](const QJsonObject &record) { return LocalSource::forRecord(library.get(), record); });

        // A link gives the id alone.
        const auto player = HeadlessPlayer::start({{"id", kSecond}, {"title", QJsonObject{{"romaji", "Mori Shoujo 2nd Season"}}}});
        QVERIFY(playing(*player));
        QCOMPARE(player->chooser()->providers()->size(), 1);
        QCOMPARE(player->chooser()->currentProvider()->name, LocalSource::kProvider);
        // The only local file is "S2 - 03", so episode 3 is chosen.
        QCOMPARE(player->chooser()->currentEpisode()->number, 3);
        QVERIFY(!player->videoMessage().startsWith("No episode service"));

        // Without local files the player still says why nothing plays.
        const auto other = HeadlessPlayer::start({{"id", kFirst}});
        QVERIFY(TestEnv::waitFor([&] { return other->videoMessage().startsWith("No episode service is configured"); }));
    }

private:
    ServicesProcess m_services;
    // Holds the prefs file given to Instances::init for the whole run.
    QTemporaryDir m_stores;
};

KETRA_TEST_MAIN(TestLibrarySeasons)
#include "test_library_seasons.moc"
