// `ketra --scan-library` on the demo folder: one JSON line a file, matched against the bundled
// services, through the stores a later run (and the application) shares.
#include "catalogue/catalogue_client.h"
#include "catalogue/queries.h"
#include "core/app_config.h"
#include "library/folder_scan.h"
#include "library/release_name.h"
#include "support/local_server.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kDemoLibrary = QStringLiteral(KETRA_DEMO_MEDIA_DIR "/library");
// The exact key order every report line must have. It is compared as a list, so order matters as
// well as presence.
const QStringList kFields = {"path", "title", "season", "episode", "extra", "mediaId", "mediaEpisode", "score", "reason"};

struct Run {
    // Stays -1 when the process did not exit normally, so it never equals a status the tests
    // expect.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the application with its own XDG folders under `home` and no display.
Run runKetra(const QString &home, const QStringList &arguments)
{
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Redirecting the XDG homes puts the application's stores under home, where the report test
    // later finds data/ketra/library.sqlite.
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("KETRA_CONFIG");
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(KETRA_APP_BIN), arguments);
    // Waits up to 60 s for the application to exit.
    app.waitForFinished(60000);
    // A crash maps to -1. Otherwise the exit code is returned along with everything written to
    // both streams.
    return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1, app.readAllStandardOutput(), app.readAllStandardError()};
}

// Each line's fields in order, and its object.
QList<std::pair<QStringList, QJsonObject>> reportLines(const QByteArray &out)
{
    QList<std::pair<QStringList, QJsonObject>> lines;
    for (const QByteArray &line : out.split('\n')) {
        // Skips empty pieces, including the one after the final newline.
        if (line.isEmpty())
            continue;
        QStringList keys;
        // Keys in the order written: each `"key":` at the top level of the flat object.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        // Search position in the raw line. Each pass takes the key whose quoted name followed by a
        // colon appears earliest at or after it. Example: in {"path":"a","title":"b"}, "path" is
        // found at 1, so at becomes 1 + 4 + 3 = 8, and "title" is found next at 12.
        qsizetype at = 0;
        // One pass per key; the loop ends once every key of the object has been placed.
        while (keys.size() < object.size()) {
            qsizetype best = -1;
            QString next;
            for (const QString &key : object.keys()) {
                const qsizetype found = line.indexOf('"' + key.toUtf8() + "\":", at);
                if (found >= 0 && (best < 0 || found < best)) {
                    best = found;
                    next = key;
                }
            }
            // No key found: the loop stops early and the shorter key list fails the caller's
            // comparison.
            if (best < 0)
                break;
            keys.append(next);
            // Adding 3 skips the two quotes and the colon around the key, so the next search
            // starts just after this key's colon.
            at = best + next.size() + 3;
        }
        lines.append({keys, object});
    }
    return lines;
}

// Walks folder and all its subfolders, keeping only files that isVideoFileName accepts by file
// name. Paths are returned as the iterator builds them, so callers normalise them with
// absoluteFilePath.
QStringList videoFilesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isVideoFileName(it.fileName()))
            files.append(path);
    }
    return files;
}
}

class TestLibraryReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_services.isRunning());
        AppConfig::set(TestEnv::settingsFor(m_services.baseUrl()));
        // Fails early, with a message naming the script that builds it, when the demo library is
        // absent.
        QVERIFY2(QFile::exists(kDemoLibrary + "/.complete"), "the demo library is made by tools/make-demo-library-with-services.sh");
    }

    void reportsEveryFileWithItsMatchThroughTheSharedStores()
    {
        QTemporaryDir home;
        const QString lanternfish = lanternfishTitle();
        QVERIFY(!lanternfish.isEmpty());
        // An opening of the same series, in a second folder: reported, matched with its series, no episode of it.
        const QString extras = home.filePath("extras");
        // NCOP1 in a folder named for the series, outside the demo library.
        const QString opening = extras + "/" + lanternfish + "/[Lanternfish] " + lanternfish + " - NCOP1 [1080p].mkv";
        TestEnv::writeFile(opening);
        // Both folders go into the settings file passed with --config.
        const QString config = writeSettings(home.path(), {kDemoLibrary, extras});

        m_services.clearLog();
        const Run first = runKetra(home.path(), {"--config", config, "--scan-library"});
        // stderr becomes the failure message.
        QVERIFY2(first.status == 0, first.err.constData());
        const auto lines = reportLines(first.out);
        // Expected paths: every video file in the demo library, plus the opening.
        QStringList expectedPaths = videoFilesUnder(kDemoLibrary) << opening;
        QCOMPARE(lines.size(), expectedPaths.size());
        // The first run must ask the catalogue something, or the zero count after the second run
        // would prove nothing.
        QVERIFY(!m_services.requestsTo("/graphql").isEmpty());

        QHash<QString, QJsonObject> byPath;
        for (const auto &[keys, object] : lines) {
            QCOMPARE(keys, kFields);
            QVERIFY(object.value("reason").isNull() || object.value("reason").isString());
            // The report gives absolute paths, so the expected paths are normalised before they
            // are looked up.
            byPath.insert(object.value("path").toString(), object);
        }
        for (const QString &path : std::as_const(expectedPaths))
            QVERIFY2(byPath.contains(QFileInfo(path).absoluteFilePath()), qPrintable(path));

        // The id is looked up from the live catalogue rather than written into the test.
        const int lanternfishId = catalogueId(lanternfish);
        QVERIFY(lanternfishId > 0);
        int lanternfishEpisodes = 0;
        for (const QJsonObject &line : std::as_const(byPath)) {
            const QString file = QFileInfo(line.value("path").toString()).fileName();
            // Episodes are the Lanternfish files with a null extra. The opening has an extra, so
            // it matches none of these branches and is checked on its own below.
            if (file.startsWith("[Lanternfish]") && line.value("extra").isNull()) {
                ++lanternfishEpisodes;
                QCOMPARE(line.value("title").toString(), lanternfish);
                QCOMPARE(line.value("mediaId").toInt(), lanternfishId);
                // The file's own episode number is used unchanged as the series episode.
                QCOMPARE(line.value("mediaEpisode"), line.value("episode"));
                QVERIFY(line.value("season").isNull());
                QVERIFY(line.value("score").toDouble() > 0);
                QVERIFY(line.value("reason").toString().contains(u'\''));  // names the title it went by
            } else if (file.contains("Quokka Parade")) {
                // Nothing in the catalogue: looked up, unmatched.
                QCOMPARE(line.value("title").toString(), QStringLiteral("Quokka Parade of the Zzyzx Dunes"));
                QCOMPARE(line.value("episode").toDouble(), 1.0);
                QVERIFY(line.value("mediaId").isNull());
                QVERIFY(line.value("mediaEpisode").isNull());
            } else if (file.startsWith("0")) {
                // Bare numbers in a folder named for the series.
                QVERIFY(!line.value("title").toString().isEmpty());
                QVERIFY(line.value("mediaId").isDouble());
                QCOMPARE(line.value("episode").toDouble(), file.left(2).toDouble());
            }
        }
        // Exactly three Lanternfish episode files exist across both folders.
        QCOMPARE(lanternfishEpisodes, 3);
        const QJsonObject extra = byPath.value(QFileInfo(opening).absoluteFilePath());
        // "NCOP1" is read as extra "NCOP" with number 1. It is matched to the series but has no
        // series episode.
        QCOMPARE(extra.value("extra").toString(), QStringLiteral("NCOP"));
        QCOMPARE(extra.value("episode").toDouble(), 1.0);
        QCOMPARE(extra.value("mediaId").toInt(), lanternfishId);
        QVERIFY(extra.value("mediaEpisode").isNull());

        // The stores are the application's: a second run asks the catalogue nothing and says the same.
        QVERIFY(QFile::exists(home.filePath("data/ketra/library.sqlite")));
        m_services.clearLog();
        const Run second = runKetra(home.path(), {"--config", config, "--scan-library"});
        QCOMPARE(second.status, 0);
        // The output must be byte for byte the same, line order included.
        QCOMPARE(second.out, first.out);
        QCOMPARE(m_services.requestsTo("/graphql").size(), 0);
    }

    void unreadableSettingsEndWithTwo_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Empty content means no file is written at all.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"libraryFolders\": [");
        QTest::newRow("not an object") << QByteArray("[1, 2]");
    }

    void unreadableSettingsEndWithTwo()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir home;
        const QString config = home.filePath("ketra.json");
        if (!content.isEmpty())
            TestEnv::writeFile(config, content);
        const Run run = runKetra(home.path(), {"--config", config, "--scan-library"});
        // Unreadable settings give exit status 2, an empty stdout, and an error that names the
        // file.
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains("ketra.json"));
    }

    void noFoldersGiveAnEmptyReport()
    {
        QTemporaryDir home;
        // An empty folder list is a valid setting: exit 0 and no lines.
        const Run run = runKetra(home.path(), {"--config", writeSettings(home.path(), {}), "--scan-library"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.isEmpty());
    }

    void helpNamesTheReport()
    {
        QTemporaryDir home;
        // --help needs no settings file.
        const Run run = runKetra(home.path(), {"--help"});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains("--scan-library"));
    }

private:
    // Writes the services' settings plus libraryFolders to home/ketra.json and returns that path
    // for --config.
    QString writeSettings(const QString &home, const QStringList &folders)
    {
        QJsonObject settings = TestEnv::settingsFor(m_services.baseUrl());
        settings.insert("libraryFolders", QJsonArray::fromStringList(folders));
        const QString path = home + "/ketra.json";
        TestEnv::writeFile(path, QJsonDocument(settings).toJson());
        return path;
    }

    // The series of the demo folder's "[Lanternfish]" files, as the parser reads it.
    static QString lanternfishTitle()
    {
        for (const QString &path : videoFilesUnder(kDemoLibrary)) {
            if (QFileInfo(path).fileName().startsWith("[Lanternfish]"))
                return parseReleaseName(QFileInfo(path).fileName()).title;
        }
        return {};
    }

    // The id of the catalogue's anime whose romaji title is `romaji`.
    int catalogueId(const QString &romaji)
    {
        QTemporaryDir dir;
        auto client = CatalogueClient::create(dir.filePath("catalogue.sqlite"));
        const auto data = TestEnv::run(
            client->query(CatalogueQueries::mediaPage(), {{"page", 1}, {"size", 50}, {"type", "ANIME"}, {"sort", QJsonArray{"ID"}}}));
        // Any result other than data gives 0, which fails the caller's check for a positive id.
        if (data.index() != 0)
            return 0;
        for (const QJsonValue &media : CatalogueQueries::pageList(std::get<0>(data), "media")) {
            // Replaces '/' with a space in the catalogue title before comparing it with the parsed
            // title. Only the first 50 anime by id are searched.
            if (media["title"]["romaji"].toString().replace(u'/', u' ') == romaji)
                return media["id"].toInt();
        }
        return 0;
    }

    ServicesProcess m_services;
};

QTEST_GUILESS_MAIN(TestLibraryReport)
#include "test_library_report.moc"
