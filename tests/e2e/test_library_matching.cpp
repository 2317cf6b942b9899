/*
 * Checks that a Library scanning a folder of release-named files looks each series up against the
 * bundled services in batched GraphQL requests, and keeps the results in its SQLite store. The
 * test takes twelve usable titles from a live catalogue page and adds one title the catalogue
 * lacks. It scans, then counts the requests in the services' log. It then sets a manual match,
 * rescans, and finally reopens the same store with an empty catalogue cache. The only state
 * carried between phases is the library file, and the request log is cleared before each phase so
 * its counts cover that phase alone.
 */
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "library/library.h"
#include "library/series_key.h"
#include "support/local_server.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A catalogue id paired with the romaji title that serves as both the folder name and the
// file-name title for that series.
struct DemoSeries {
    int id = 0;
    QString romaji;
};
}

class TestLibraryMatching : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The services must be up, and the settings must point at their base URL, before
        // demoSeries or any Library makes a catalogue client.
        QVERIFY(m_services.isRunning());
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
    }

    void matchesSeriesInBatchesAndRemembersThem()
    {
        QTemporaryDir dir;
        // demoSeries queries the live services, so it must run after initTestCase. The size check
        // catches a catalogue page that yielded fewer usable titles than asked for.
        const QList<DemoSeries> demo = demoSeries(12);
        QCOMPARE(demo.size(), 12);
        const QString folder = dir.filePath("anime");
        // Two files a series: the lookup is once a series, never once a file.
        for (const DemoSeries &series : demo) {
            // Both episode files carry the same title, so the parser reduces them to one series
            // key.
            TestEnv::writeFile(folder + "/" + series.romaji + "/[Lanternfish] " + series.romaji + " - 01 [1080p].mkv");
            TestEnv::writeFile(folder + "/" + series.romaji + "/[Lanternfish] " + series.romaji + " - 02 [1080p].mkv");
        }
        // A loose file at the folder root with a title the catalogue lacks gives the thirteenth
        // series.
        TestEnv::writeFile(folder + "/[Lanternfish] Quokka Parade of the Zzyzx Dunes - 01 [1080p].mkv");
        // The key that seriesKey produces for that file, spelled out literally so the test also
        // pins the key's format.
        const QString unmatched = QStringLiteral("quokka parade of the zzyzx dunes|0|0");

        // Drops the requests that demoSeries made, so the counts below see only the scan.
        m_services.clearLog();
        const QString libraryPath = dir.filePath("data/library.sqlite");
        {
            auto client = CatalogueClient::create(dir.filePath("data/catalogue.sqlite"));
            Library library(LibraryStore::open(libraryPath), client.get());
            // The spy is attached before setFolders, so a settled emission during the scan is not
            // missed.
            QSignalSpy settled(&library, &Library::settled);
            library.setFolders({folder});
            QVERIFY(settled.wait(30000));

            const QList<QJsonObject> sent = m_services.requestsTo("/graphql");
            // Ten lookups per request: ceil(13 / 10) = 2 requests.
            QCOMPARE(sent.size(), 2);  // 13 series: 10 in the first request, 3 in the second
            const QJsonObject body = QJsonDocument::fromJson(sent.first().value("body").toString().toUtf8()).object();
            // An alias named s9, together with ten variables, shows that the first request carried
            // a full batch of ten lookups.
            QVERIFY(body.value("query").toString().contains("s9: Page("));
            QCOMPARE(body.value("variables").toObject().size(), 10);

            for (const DemoSeries &series : demo) {
                // Rebuilds the key from a file name the same way the scan does, so the lookup hits
                // the stored entry.
                const SeriesMatch match = library.matches().value(seriesKey(parseReleaseName(series.romaji + " - 01.mkv")));
                QVERIFY2(match.mediaId == series.id, qPrintable(series.romaji));
                QVERIFY(!match.manual);
            }
            // A series the catalogue lacks is still stored, under its key with no media id, so
            // later scans need not ask about it again.
            QVERIFY(library.matches().contains(unmatched));
            QCOMPARE(library.matches().value(unmatched).mediaId, std::nullopt);

            // The user's choice survives the rescans that follow.
            library.setManualMatch(unmatched, demo.first().id);
            // The new file falls under the manually matched key, so the rescan must keep the
            // manual entry rather than look the key up again.
            TestEnv::writeFile(folder + "/[Lanternfish] Quokka Parade of the Zzyzx Dunes - 02 [1080p].mkv");
            m_services.clearLog();
            library.rescan();
            QVERIFY(settled.wait(30000));
            // 12 series × 2 files + 2 Quokka files = 26.
            QCOMPARE(library.files().size(), 26);
            const SeriesMatch chosen = library.matches().value(unmatched);
            QCOMPARE(chosen.mediaId, std::optional<int>(demo.first().id));
            QVERIFY(chosen.manual);
            QCOMPARE(chosen.score, 1.0);
            QCOMPARE(chosen.reason, QStringLiteral("chosen by you"));
            // The log was cleared just before the rescan, so zero requests means that all 13 keys
            // were answered from stored matches.
            QCOMPARE(m_services.requestsTo("/graphql").size(), 0);
        }

        // After a restart, over an empty catalogue cache, known files ask nothing.
        m_services.clearLog();
        // A different cache file, so no catalogue answer is cached; every match must come from the
        // library store.
        auto client = CatalogueClient::create(dir.filePath("data/other-catalogue.sqlite"));
        Library library(LibraryStore::open(libraryPath), client.get());
        // The file list is read from the store before any scan runs.
        QCOMPARE(library.files().size(), 26);
        QSignalSpy settled(&library, &Library::settled);
        library.setFolders({folder});
        QVERIFY(settled.wait(30000));
        QCOMPARE(m_services.requestsTo("/graphql").size(), 0);
        QCOMPARE(library.matches().value(unmatched).mediaId, std::optional<int>(demo.first().id));
        // 12 demo series + 1 Quokka series = 13 keys.
        QCOMPARE(library.matches().size(), 13);
    }

private:
    // Demo titles whose romaji names make plain file names.
    QList<DemoSeries> demoSeries(int count)
    {
        // Its own temporary directory, so this catalogue cache is thrown away and cannot answer
        // the test's later lookups.
        QTemporaryDir dir;
        auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"));
        // Asks for the first 50 anime ordered by id. TestEnv::run waits for the query to finish,
        // and alternative 0 of its result holds the data.
        const auto data = TestEnv::run(client->query(CatalogueQueries::mediaPage(),
                                                     {{"page", 1}, {"size", 50}, {"type", "ANIME"}, {"sort", QJsonArray{"ID"}}}));
        QList<DemoSeries> out;
        QSet<QString> keys;
        for (const QJsonValue &media : CatalogueQueries::pageList(std::get<0>(data), "media")) {
            const QString romaji = media["title"]["romaji"].toString();
            const ReleaseName parsed = parseReleaseName(romaji + " - 01.mkv");
            // Skips titles the parser does not read back unchanged, titles containing '/', which
            // cannot be a single path component, and titles whose key is already taken, so each
            // demo series gets a distinct key and file name.
            if (parsed.title != romaji || romaji.contains(u'/') || keys.contains(seriesKey(parsed)))
                continue;
            keys.insert(seriesKey(parsed));
            out.append({media["id"].toInt(), romaji});
            // Stops at count. A page with too few usable titles returns a shorter list, which the
            // caller's size check rejects.
            if (out.size() == count)
                break;
        }
        return out;
    }

    // Checked in initTestCase; its request log is what the assertions count.
    ServicesProcess m_services;
};

KETRA_TEST_MAIN(TestLibraryMatching)
#include "test_library_matching.moc"
