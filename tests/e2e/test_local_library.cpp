/*
 * End-to-end tests of episodes that come from files on disk: a temporary folder is filled with
 * copied or written .mkv files, a Library over a SQLite store in that folder's temp directory is
 * scanned, and its series are matched against the demo catalogue. The services process, the prefs
 * and catalogue stores, and the catalogue client are set up once in initTestCase and shared by
 * every test. Tests that install a local-source factory with EpisodeSource::setLocalSources clear
 * it before returning, because the factory captures a library that lives only in that test. The
 * cases cover real playback through libmpv with a sidecar subtitle, refusal of local paths for
 * casting and the web page, which paths openablePath accepts, what a LocalSource offers, manual
 * matches surviving rescans and reopening, and the Library tab's folder, ordering, offline and
 * cancel behaviour.
 */
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "core/history_service.h"
#include "core/instances.h"
#include "core/media_record.h"
#include "core/preferences.h"
#include "library/library.h"
#include "library/library_folders.h"
#include "library/local_source.h"
#include "library/series_key.h"
#include "pages/local_library_state.h"
#include "playback/player_page_state.h"
#include "support/headless_player.h"
#include "support/library_steps.h"
#include "support/local_server.h"
#include "support/model_rows.h"
#include "support/test_env.h"
#include "support/test_main.h"
#include "support/url_catcher.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <mpv/client.h>

// Local files as a source of episodes, played by real libmpv from a real library folder, and the
// Library tab's "On this computer" state over the same library and the demo services.

namespace {
// A real video from the demo media directory, copied only where libmpv must decode it: the first
// test waits for the playback position to advance.
const QString kEpisodeFile = QStringLiteral(KETRA_DEMO_MEDIA_DIR "/library/Majo no Neko wa Nemuranai (2018)/01.mkv");

// A minimal ASS script with one dialogue line, written beside episode 1 under the same base name
// so the player should load it as an external subtitle track.
const char kAss[] = R"([Script Info]
ScriptType: v4.00+

[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding
Style: Default,Ubuntu,28,&H0000FFFF,&H000000FF,&H00200000,&H80000000,-1,0,0,0,100,100,0,0,1,2,1,2,20,20,24,1

[Events]
Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text
Dialogue: 0,0:00:00.30,0:00:03.80,Default,,0,0,0,,{\i1}Beside the file.{\i0}
)";

// QFile::copy creates no directories and fails if the target exists, so the parent path is made
// first; the failure message names the target.
void copyEpisode(const QString &to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QVERIFY2(QFile::copy(kEpisodeFile, to), qPrintable(to));
}


// A catalogue id and its romaji title, used to name files so the scan matches them to that entry.
struct DemoTitle {
    int id = 0;
    QString romaji;
};

/// The external tracks of a core's "track-list" of `type`, by file name.
QStringList externalTracks(MpvPlayer *player, const char *type)
{
    // Returns an empty list if the property cannot be read.
    QStringList out;
    // The track list is read as one JSON string and parsed here rather than walked as an mpv node.
    char *text = mpv_get_property_string(player->handle()->get(), "track-list");
    if (!text)
        return out;
    const QJsonArray tracks = QJsonDocument::fromJson(text).array();
    // The string belongs to libmpv and is freed right after parsing; the parsed array owns its own
    // copy.
    mpv_free(text);
    for (const QJsonValue &track : tracks) {
        // Only the file name is kept, so results can be compared without knowing the temporary
        // directory.
        if (track["type"].toString() == QLatin1String(type) && track["external"].toBool())
            out.append(QFileInfo(track["external-filename"].toString()).fileName());
    }
    return out;
}
}

// Holds the demo services, the preference and catalogue stores, and the catalogue client for every
// test function; the client is also installed as the global GraphQL instance.
class TestLocalLibrary : public QObject
{
    Q_OBJECT

    /// A library over a store in `dir`, its folders scanned and its series looked up.
    std::unique_ptr<Library> openLibrary(const QTemporaryDir &dir, const QStringList &folders)
    {
        // The store sits inside the test's own temporary directory, so each test starts with an
        // empty store, and opening the same directory again reuses it, as the restart test relies
        // on.
        return openScannedLibrary(dir.filePath("library.sqlite"), m_client.get(), folders);
    }


    /// Demo titles whose romaji names make plain file names.
    QList<DemoTitle> demoTitles(int count)
    {
        // The first 30 anime sorted by ID, so the same titles are picked on every run.
        const auto data = TestEnv::run(m_client->query(CatalogueQueries::mediaPage(),
                                                       {{"page", 1}, {"size", 30}, {"type", "ANIME"}, {"sort", QJsonArray{"ID"}}}));
        QList<DemoTitle> out;
        for (const QJsonValue &media : CatalogueQueries::pageList(std::get<0>(data), "media")) {
            const QString romaji = media["title"]["romaji"].toString();
            // A title is kept only if it survives being used as a release file name: a name built
            // from it must parse back to exactly that title, and it must not contain a slash,
            // which would split the path.
            if (parseReleaseName(romaji + " - 01.mkv").title != romaji || romaji.contains(u'/'))
                continue;
            out.append({media["id"].toInt(), romaji});
            // Fewer than `count` may come back; two of the tests check the size before using the
            // list.
            if (out.size() == count)
                break;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_services.isRunning());
        QVERIFY(QFileInfo::exists(kEpisodeFile));
        // Configuration must point at the running services before the client is created and
        // installed.
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
        Instances::init(m_stores.filePath("prefs.json"));
        m_client = CatalogueClient::create(m_stores.filePath("catalogue.sqlite"));
        // cleanupTestCase removes this global pointer before destroying the client.
        GraphQLClient::setInstance(m_client.get());
    }

    void cleanupTestCase()
    {
        // The factory and the global instance are cleared before the client is reset, so nothing
        // is left pointing at destroyed objects.
        EpisodeSource::setLocalSources({});
        GraphQLClient::setInstance(nullptr);
        m_client.reset();
    }

    void playsLocalFilesBesideTheServiceProviders()
    {
        const QList<DemoTitle> demo = demoTitles(1);
        QCOMPARE(demo.size(), 1);
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        // Files sit in a subfolder named after the title, and each file name carries a group tag,
        // an episode number and a resolution.
        const QString base = folder + "/" + demo[0].romaji + "/[Lanternfish] " + demo[0].romaji;
        copyEpisode(base + " - 01 [720p].mkv");
        TestEnv::writeFile(base + " - 01 [720p].ass", kAss);
        // Only a subtitle whose name is the video's base name plus a subtitle extension is loaded,
        // so this file must not appear among the tracks.
        TestEnv::writeFile(base + " - 01 [720p].srt.txt", "not a subtitle");  // another name: not loaded
        copyEpisode(base + " - 02 [720p].mkv");
        auto library = openLibrary(dir, {folder});
        // The key is computed from the file name alone, the same way the scan groups files, to
        // check that the series was matched to the demo title.
        const QString key = seriesKey(parseReleaseName(QFileInfo(base + " - 01 [720p].mkv").fileName()));
        QCOMPARE(library->matches().value(key).mediaId, std::optional<int>(demo[0].id));
        // The lambda captures the library by reference, so the factory is cleared at the end of
        // the test before the library is destroyed.
        EpisodeSource::setLocalSources([&library](const QJsonObject &record) { return LocalSource::forRecord(library.get(), record); });

        // A minimal media record: the id selects the match, and the romaji title is what the
        // services look up.
        const auto state = HeadlessPlayer::start({{"id", demo[0].id}, {"title", QJsonObject{{"romaji", demo[0].romaji}}}});
        QVERIFY(playing(*state));
        // The local provider comes first and is chosen by default, ahead of the service providers.
        QVERIFY(state->chooser()->providers()->size() > 1);  // the demo Kaguya rows follow
        QCOMPARE(state->chooser()->providers()->first().name, QStringLiteral("Local"));
        QCOMPARE(state->chooser()->currentProvider()->name, QStringLiteral("Local"));
        QCOMPARE(state->chooser()->currentEpisode()->number, 1);
        // The player receives the canonical path of the scanned file, not the path as it was
        // written.
        QCOMPARE(state->player()->url(), QFileInfo(base + " - 01 [720p].mkv").canonicalFilePath());
        QVERIFY(!state->player()->hasError());
        // A position above zero shows that libmpv actually decoded the copied file.
        QVERIFY(TestEnv::waitFor([&] { return state->player()->position() > 0; }));
        QCOMPARE(externalTracks(state->player(), "sub"), QStringList{"[Lanternfish] " + demo[0].romaji + " - 01 [720p].ass"});
        // A local path goes to neither a renderer directly nor the web player page; a cast offers
        // it to the relay, which alone serves it.
        QCOMPARE(state->cast()->address(), QString());
        // Only the relay address may carry the file; it is canonicalised so the comparison matches
        // the player's URL.
        QCOMPARE(QFileInfo(state->cast()->castAddress()).canonicalFilePath(), state->player()->url());
        // The folder must not leak into the web player address, either raw or percent-encoded.
        QVERIFY(!state->cast()->webPlayerAddress().contains(dir.path().toUtf8().toPercentEncoding()));
        QVERIFY(!state->cast()->webPlayerAddress().contains(dir.path()));
        // Nor is "Playing On Web" offered for it: the page would get no source.
        QVERIFY(!state->cast()->offersWebPlayer());
        {
            UrlCatcher web;
            state->cast()->playOnWeb();  // opens synchronously when it opens at all
            QCOMPARE(web.opened, QList<QUrl>());
        }
        // Starting playback recorded episode 1 in the history for this media id.
        QCOMPARE(HistoryService::getHistoryPositionById(QString::number(demo[0].id)), 1);

        // The second file vanishes: choosing it says so and marks its row; the first plays on.
        QVERIFY(QFile::remove(base + " - 02 [720p].mkv"));
        MpvPlayer *playingNow = state->player();
        // The index of episode 2 is looked up instead of assumed, since the chooser's order is not
        // fixed here.
        const int second = int(std::find_if(state->chooser()->episodes()->begin(), state->chooser()->episodes()->end(),
                                            [](const Episode &e) { return e.number == 2; }) - state->chooser()->episodes()->begin());
        QVERIFY(second < state->chooser()->episodes()->size());
        state->selectors()->choose(EpisodeChooser::Episodes, second);
        QVERIFY(TestEnv::waitFor([&] { return !state->chooser()->failure().isEmpty(); }));
        QCOMPARE(state->chooser()->failure(), "File not found: [Lanternfish] " + demo[0].romaji + " - 02 [720p].mkv");
        QCOMPARE(state->selectors()->items(EpisodeChooser::Episodes)->rows().at(second).detail, QStringLiteral("File not found"));
        // With only two episodes, the other row is at index 1 - second; its detail stays empty.
        QCOMPARE(state->selectors()->items(EpisodeChooser::Episodes)->rows().at(1 - second).detail, QString());
        // The same player object means the failed choice did not replace or stop the running
        // video.
        QCOMPARE(state->player(), playingNow);
        QVERIFY(!playingNow->hasError());
        QVERIFY(!state->chooser()->sourcesLoading());
        QVERIFY(!state->videoLoading());
        EpisodeSource::setLocalSources({});
    }

    void opensOnlyFilesTheScanFoundInsideItsFolders()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        const QString inside = folder + "/[Orchid] Quokka Parade - 01.mkv";
        TestEnv::writeFile(inside);
        const QString outside = dir.filePath("elsewhere/[Orchid] Quokka Parade - 02.mkv");
        TestEnv::writeFile(outside);
        // One link points at a file outside the folder, and the next one at a whole outside
        // directory.
        QVERIFY(QFile::link(outside, folder + "/[Orchid] Quokka Parade - 02.mkv"));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), folder + "/linked"));
        auto library = openLibrary(dir, {folder});
        const QString later = folder + "/[Orchid] Quokka Parade - 03.mkv";
        TestEnv::writeFile(later);  // not scanned yet

        struct Case {
            const char *what;
            QString path;
            bool opens;
        };
        // Each path is checked on its own; only the scanned file inside the folder may open,
        // whatever route the others take.
        const QList<Case> cases{
            {"a scanned file", inside, true},
            {"a link out of the folder", folder + "/[Orchid] Quokka Parade - 02.mkv", false},
            {"a file reached through a linked folder", folder + "/linked/[Orchid] Quokka Parade - 02.mkv", false},
            {"the link's target", outside, false},
            {"a file the scan has not seen", later, false},
            {"a system file", "/etc/hostname", false},
            {"a path walking out", folder + "/../elsewhere/[Orchid] Quokka Parade - 02.mkv", false},
        };
        for (const Case &c : cases)
            QVERIFY2(library->openablePath(c.path).has_value() == c.opens, c.what);
        // An accepted path comes back in canonical form.
        QCOMPARE(*library->openablePath(inside), QFileInfo(inside).canonicalFilePath());

        // A folder taken out of the library no longer vouches for its files, even before a scan.
        library->setFolders({});
        // Removing the folder takes effect at once, without waiting for a rescan.
        QVERIFY(!library->openablePath(inside));
        // The test waits for the library's follow-up work to finish before checking the player.
        QVERIFY(settle(*library));

        // Every other path stays refused by the player.
        StreamSlot slot(MpvPlayer::Output::Null);
        // With its folder gone, the scanned file is refused both as a plain path and as a file
        // URL.
        QCOMPARE(TestEnv::awaited(slot.open(inside, {})), StreamSlot::Outcome::Refused);
        QCOMPARE(TestEnv::awaited(slot.open(QUrl::fromLocalFile(inside).toString(), {})), StreamSlot::Outcome::Refused);
    }

    void localSourceVouchesOnlyForItsOwnFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        TestEnv::writeFile(folder + "/[Orchid] Quokka Parade - 01 [1080p].mkv");
        TestEnv::writeFile(folder + "/[Orchid] Quokka Parade - 02.5 [1080p].mkv");
        TestEnv::writeFile(folder + "/[Orchid] Other Show - 01.mkv");
        auto library = openLibrary(dir, {folder});
        // The key comes from a name without the resolution tag, yet it matches the scanned [1080p]
        // files, so it depends only on the group and title.
        library->setManualMatch(seriesKey(parseReleaseName(u"[Orchid] Quokka Parade - 01.mkv")), 9001);
        // No source is made for an id with no match, or for a record without an id.
        QVERIFY(!LocalSource::forRecord(library.get(), {{"id", 9002}}));
        QVERIFY(!LocalSource::forRecord(library.get(), {{"title", "no id"}}));
        const auto source = LocalSource::forRecord(library.get(), {{"id", 9001}});
        QVERIFY(source);
        const QList<Provider> providers = TestEnv::awaited(source->providers());
        QCOMPARE(providers.size(), 1);
        QCOMPARE(providers[0].name, QStringLiteral("Local"));
        QStringList names;
        for (const Episode &episode : source->episodes(providers[0]))
            names.append(episode.name + " #" + QString::number(episode.number));
        // A fractional episode keeps its text in the name ("EP 2.5") while its number becomes 2;
        // the group tag is part of the name.
        QCOMPARE(names, (QStringList{"EP 1 [Orchid] #1", "EP 2.5 [Orchid] #2"}));
        const EpisodeStreams streams = TestEnv::awaited(source->streams(providers[0], providers[0].episodes[0]));
        QCOMPARE(streams.streams->size(), 1);
        QCOMPARE(streams.streams->first().label, QStringLiteral("1080p"));
        QCOMPARE(source->localFile(streams.streams->first()), QFileInfo(streams.streams->first().file).canonicalFilePath());
        // A file from another series, or any URL, is not this source's local file.
        QCOMPARE(source->localFile({folder + "/[Orchid] Other Show - 01.mkv", "mkv", {}}), std::nullopt);
        QCOMPARE(source->localFile({"http://127.0.0.1:1/a.m3u8", "hls", {}}), std::nullopt);

        // An episode service that fails leaves the local files offered.
        EpisodeSource::setLocalSources([&library](const QJsonObject &record) { return LocalSource::forRecord(library.get(), record); });
        QJsonObject settings = TestEnv::settingsFor(m_services.baseUrl());
        settings.insert("kaguyaDatabaseUrl", "http://127.0.0.1:9/kaguya");  // nothing listens there
        AppConfig::set(settings);
        const auto state = HeadlessPlayer::start({{"id", 9001}});
        // The wait ends once episode loading has finished and a provider is chosen, even though
        // the episode service could not be reached.
        QVERIFY(TestEnv::waitFor([&] { return !state->chooser()->episodesLoading() && state->chooser()->currentProvider(); }));
        QCOMPARE(state->chooser()->providers()->size(), 1);
        QCOMPARE(state->chooser()->currentProvider()->name, QStringLiteral("Local"));
        QCOMPARE(state->chooser()->episodes()->size(), 2);
        // The working configuration is restored for the tests that follow.
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
        EpisodeSource::setLocalSources({});
    }

    void matchToIsKeptAcrossRescansAndRestarts()
    {
        const QList<DemoTitle> demo = demoTitles(2);
        QCOMPARE(demo.size(), 2);
        QTemporaryDir dir;
        const QString folder = dir.filePath("anime");
        for (const char *n : {"01", "02", "03"})
            TestEnv::writeFile(folder + "/[Lanternfish] " + demo[0].romaji + " - " + n + " [1080p].mkv");
        // One file at the top level and one in a folder named after the series; both land in the
        // same unmatched series, as the "2 files" summary shows.
        TestEnv::writeFile(folder + "/[Orchid] Quokka Parade of the Zzyzx Dunes - 01 [720p].mkv");
        TestEnv::writeFile(folder + "/Quokka Parade of the Zzyzx Dunes/[Orchid] Quokka Parade of the Zzyzx Dunes - 02 [720p].mkv");
        {
            auto library = openLibrary(dir, {folder});
            LocalLibraryState state;
            state.setLibrary(library.get());
            QCOMPARE(state.unmatched()->rowCount(), 1);
            const QVariantMap unmatched = rowsOf(state.unmatched()).first();
            QCOMPARE(unmatched.value("parsedName").toString(), QStringLiteral("Quokka Parade of the Zzyzx Dunes"));
            QCOMPARE(unmatched.value("summary").toString(), QStringLiteral("2 files \u00B7 EP 1\u20132"));
            QCOMPARE(state.series()->rowCount(), 1);
            // The card takes the catalogue's title and cover once they arrive.
            QVERIFY(TestEnv::waitFor([&] { return !rowsOf(state.series()).first().value("cover").toString().isEmpty(); }));
            QCOMPARE(rowsOf(state.series()).first().value("summary").toString(), QStringLiteral("3 files \u00B7 EP 1\u20133"));

            // Searching for the second title's name must find its catalogue id among the results.
            state.search(demo[1].romaji);
            QVERIFY(TestEnv::waitFor([&] { return !state.searching() && state.searchResults()->rowCount() > 0; }));
            const QList<QVariantMap> results = rowsOf(state.searchResults());
            QVERIFY(std::any_of(results.begin(), results.end(),
                                [&](const QVariantMap &result) { return result.value("mediaId").toInt() == demo[1].id; }));
            // Matching the series moves it from the unmatched list to the shelf.
            state.matchTo(unmatched.value("seriesKey").toString(), demo[1].id);
            QCOMPARE(state.unmatched()->rowCount(), 0);
            QCOMPARE(state.series()->rowCount(), 2);
            QVERIFY(TestEnv::waitFor([&] {
                const auto rows = rowsOf(state.series());
                return std::all_of(rows.begin(), rows.end(), [](const QVariantMap &row) { return !row.value("cover").toString().isEmpty(); });
            }));

            // The log is cleared before the rescan, so the restart check below only sees newer
            // requests.
            m_services.clearLog();
            TestEnv::writeFile(folder + "/[Orchid] Quokka Parade of the Zzyzx Dunes - 03 [720p].mkv");
            library->rescan();
            QVERIFY(settle(*library));
            QCOMPARE(state.unmatched()->rowCount(), 0);
            QCOMPARE(state.series()->rowCount(), 2);
            const auto quokka = LocalSource::forRecord(library.get(), {{"id", demo[1].id}});
            QVERIFY(quokka);
            // The file added before the rescan joins the matched series, giving three files.
            QCOMPARE(static_cast<LocalSource &>(*quokka).files().size(), 3);
        }
        // After a restart the choice is still there, and nothing is looked up again. (The cards'
        // refresh of their media, sent before, is logged before the log is cleared.)
        (void)m_services.requestsBeforeMark("/graphql");
        m_services.clearLog();
        auto library = openLibrary(dir, {folder});
        // A library reopened over the same store still holds the manual match.
        QCOMPARE(library->matches().value(seriesKey(parseReleaseName(u"Quokka Parade of the Zzyzx Dunes - 01.mkv"))).mediaId,
                 std::optional<int>(demo[1].id));
        const auto sent = m_services.requestsBeforeMark("/graphql");
        // On failure, the first unexpected request is printed.
        QVERIFY2(sent.isEmpty(), sent.isEmpty() ? "" : qPrintable(QJsonDocument(sent.first()).toJson()));
    }

    void sectionStateFollowsFoldersHistoryAndOrder()
    {
        const QList<DemoTitle> demo = demoTitles(2);
        QTemporaryDir dir;
        const QString first = dir.filePath("first");
        const QString second = dir.filePath("second");
        for (const char *n : {"01", "02", "03", "04"})
            TestEnv::writeFile(first + "/[Lanternfish] " + demo[0].romaji + " - " + n + " [1080p].mkv");
        TestEnv::writeFile(second + "/[Lanternfish] " + demo[1].romaji + " - 01 [1080p].mkv");
        // The first series is older on disk than the second.
        for (const char *n : {"01", "02", "03", "04"}) {
            QFile file(first + "/[Lanternfish] " + demo[0].romaji + " - " + n + " [1080p].mkv");
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The first series' files are backdated 30 days, so the date-added order can be told
            // apart.
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime));
        }
        // The stored folder list is cleared so the tab starts with no folders; the history puts
        // the first title at episode 1.
        Instances::sp()->remove("libraryFolders");
        const QJsonArray history{QJsonObject{{"id", demo[0].id}, {"position", 1}}};
        Instances::sp()->setValue("history", QString::fromUtf8(QJsonDocument(history).toJson(QJsonDocument::Compact)));

        auto library = openLibrary(dir, {});
        LocalLibraryState state;
        state.setLibrary(library.get());
        QCOMPARE(state.folders()->count(), 0);
        QCOMPARE(state.series()->rowCount(), 0);

        // A folder added by the user is kept as a preference, scanned, and may be removed.
        QSignalSpy scanned(&state, &LocalLibraryState::scanChanged);
        state.addFolder(QUrl::fromLocalFile(first));
        QVERIFY(settle(*library));
        // The scan signal is expected at least twice, and no exact count is required.
        QVERIFY(scanned.count() >= 2);
        QVERIFY(!state.scanning());
        QCOMPARE(state.progressText(), QString());
        state.addFolder(QUrl::fromLocalFile(second));
        QVERIFY(settle(*library));
        QCOMPARE(Instances::sp()->value("libraryFolders").toArray(), (QJsonArray{first, second}));
        QCOMPARE(state.folders()->count(), 2);
        // The folder is shown in its cleaned form, and the preference keeps the paths as added.
        QCOMPARE(state.folders()->at(0).path, LibraryFolders::clean(first));
        QVERIFY(state.folders()->at(0).removable);
        QVERIFY(!state.folders()->at(0).offline);
        QCOMPARE(state.series()->rowCount(), 2);

        const auto titles = [&] {
            QStringList out;
            for (const QVariantMap &row : rowsOf(state.series()))
                out.append(row.value("mediaId").toString() + ":" + row.value("unwatched").toString());
            return out;
        };
        const QString a = QString::number(demo[0].id);
        const QString b = QString::number(demo[1].id);
        // Watched last first; three episodes after the one chosen are unwatched.
        state.setOrder(int(ShelfOrder::LastWatched));
        // The first title was watched up to episode 1 of 4, leaving 3 unwatched; the second has no
        // history, so its only episode counts as unwatched.
        QCOMPARE(titles(), (QStringList{a + ":3", b + ":1"}));
        state.setOrder(int(ShelfOrder::DateAdded));
        // Ordered by date added, the second title comes first because the first title's files were
        // backdated.
        QCOMPARE(titles(), (QStringList{b + ":1", a + ":3"}));

        // A folder that goes away keeps its cards, shown offline.
        QVERIFY(QDir().rename(second, second + "-unplugged"));
        state.rescan();
        QVERIFY(settle(*library));
        QCOMPARE(state.series()->rowCount(), 2);
        QVERIFY(state.folders()->at(1).offline);
        for (const QVariantMap &row : rowsOf(state.series()))
            QCOMPARE(row.value("offline").toBool(), row.value("mediaId").toInt() == demo[1].id);

        state.removeFolder(second);
        QVERIFY(settle(*library));
        QCOMPARE(state.folders()->count(), 1);
        QCOMPARE(state.series()->rowCount(), 1);
        // Removing the folder drops its card and also updates the stored preference.
        QCOMPARE(Instances::sp()->value("libraryFolders").toArray(), QJsonArray{first});

        // Cancel ends a scan at once; the files found so far are kept.
        state.rescan();
        // Cancelling straight after the rescan starts must still end the scan and keep the series
        // found earlier.
        state.cancelScan();
        QVERIFY(TestEnv::waitFor([&] { return !state.scanning(); }));
        QCOMPARE(state.series()->rowCount(), 1);
    }

private:
    // The services process is started by its constructor; initTestCase only checks that it is
    // running.
    ServicesProcess m_services;
    QTemporaryDir m_stores;
    std::unique_ptr<CatalogueClient> m_client;
};

// libmpv requires the C numeric locale, which creating the application can change, so it is set
// again after the app exists.
KETRA_TEST_MAIN(TestLocalLibrary, .afterApp = [] { std::setlocale(LC_NUMERIC, "C"); })
#include "test_local_library.moc"
