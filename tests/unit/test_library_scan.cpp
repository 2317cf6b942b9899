/*
 * Tests the media library from the folder walk up to the series model. scanFolders walks root
 * folders for video files and reports the files that changed compared with known stamps.
 * LibraryStore keeps files, matches and media in SQLite and merges each scan through apply.
 * Library runs scans, watches folders and emits settled. LibrarySeriesModel groups files into one
 * row per series. The usual order is: scan, then apply with the same roots, then pass stamps() to
 * the next scan, so that only changed files are parsed again.
 */
#include "core/log.h"
#include "library/library.h"
#include "library/library_series_model.h"
#include "library/series_key.h"
#include "support/test_env.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QJsonObject>
#include <QTest>
#include <unistd.h>

namespace {

// The cancel flag stays false and the progress count is thrown away.
FolderScan scan(const QStringList &roots, const QHash<QString, FileStamp> &known = {})
{
    std::atomic_bool cancel{false};
    std::atomic_int progress{0};
    return scanFolders(roots, known, cancel, progress);
}

// The paths are made relative to root and sorted, so comparisons do not depend on walk order.
QStringList relativePaths(const QList<LibraryFile> &files, const QString &root)
{
    QStringList out;
    for (const LibraryFile &file : files)
        out.append(QDir(root).relativeFilePath(file.path));
    out.sort();
    return out;
}

// Returns a pointer into files, valid only while that list lives, or nullptr when no path ends
// with the suffix.
const LibraryFile *fileNamed(const QList<LibraryFile> &files, const QString &suffix)
{
    for (const LibraryFile &file : files) {
        if (file.path.endsWith(suffix))
            return &file;
    }
    return nullptr;
}
}

class TestLibraryScan : public QObject
{
    Q_OBJECT

private slots:
    void walksNestedFoldersForVideosOnly()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        TestEnv::writeFile(root + "/[Kite] Over the Salt Flats - 01 [1080p].mkv");
        TestEnv::writeFile(root + "/Willow Street Bakery (2021)/Season 2/03.MP4");
        TestEnv::writeFile(root + "/a/b/c/d/Copper Fox - 02.webm");
        // Subtitles, text files, hidden folders and hidden files must be skipped, while the
        // upper-case .MP4 counts.
        TestEnv::writeFile(root + "/Copper Fox - 02.ass");
        TestEnv::writeFile(root + "/notes.txt");
        TestEnv::writeFile(root + "/.hidden/Copper Fox - 09.mkv");
        TestEnv::writeFile(root + "/.Copper Fox - 10.mkv");
        for (const char *extension : {"m4v", "avi", "mov", "ts", "wmv", "flv", "rmvb", "ogm"})
            TestEnv::writeFile(root + "/kinds/Iron Meadow - 01." + extension);

        const FolderScan found = scan({root});
        QStringList expected{"[Kite] Over the Salt Flats - 01 [1080p].mkv", "Willow Street Bakery (2021)/Season 2/03.MP4",
                             "a/b/c/d/Copper Fox - 02.webm"};
        for (const char *extension : {"m4v", "avi", "mov", "ts", "wmv", "flv", "rmvb", "ogm"})
            expected.append(QStringLiteral("kinds/Iron Meadow - 01.") + extension);
        expected.sort();
        QCOMPARE(relativePaths(found.files, root), expected);
        // The first scan has no known stamps, so every file found counts as changed.
        QCOMPARE(found.changed.size(), found.files.size());
        // The folder names stand in for a file name that is only a number.
        const LibraryFile *bare = fileNamed(found.files, "/03.MP4");
        QVERIFY(bare);
        // 03.MP4 has only a number, so the folders supply the title, season 2 and year 2021,
        // giving a key of title|season|year.
        QCOMPARE(seriesKey(bare->name), QStringLiteral("willow street bakery|2|2021"));
        QCOMPARE(bare->name.episode, std::optional<double>(3));
    }

    void survivesLinkLoopsAndUnreadableFolders()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        TestEnv::writeFile(root + "/Show/Copper Fox - 01.mkv");
        // Links back to the root and to the folder itself, plus a dangling link: the walk must end
        // and must list each real file once.
        QVERIFY(QFile::link(root, root + "/Show/loop"));
        QVERIFY(QFile::link(root + "/Show", root + "/Show/again"));
        QVERIFY(QFile::link(root + "/nowhere", root + "/dangling"));
        TestEnv::writeFile(root + "/locked/Copper Fox - 02.mkv");
        // The folder is made unreadable; its permissions are restored right after the scan so
        // QTemporaryDir can delete it.
        QFile::setPermissions(root + "/locked", QFileDevice::Permissions());

        const FolderScan found = scan({root});
        QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(fileNamed(found.files, "Show/Copper Fox - 01.mkv"));
        // Each real file once, however many links lead to its folder.
        qsizetype ones = 0;
        for (const LibraryFile &file : found.files)
            ones += file.path.endsWith("Copper Fox - 01.mkv") ? 1 : 0;
        QCOMPARE(ones, qsizetype(1));
        // Root reads every folder; anyone else finds the locked one passed over.
        QCOMPARE(fileNamed(found.files, "locked/Copper Fox - 02.mkv") != nullptr, geteuid() == 0);
    }

    void rescansParseOnlyWhatChanged()
    {
        QTemporaryDir dir;
        TestEnv::writeFile(dir.filePath("Copper Fox - 01.mkv"), "a");
        TestEnv::writeFile(dir.filePath("Copper Fox - 02.mkv"), "b");
        auto store = LibraryStore::open(dir.filePath("store/library.sqlite"));
        const FolderScan first = scan({dir.path()});
        store->apply({dir.path()}, first);
        QCOMPARE(first.changed.size(), 2);

        // With the stored stamps, nothing changed, but both files are still listed.
        const FolderScan same = scan({dir.path()}, store->stamps());
        QVERIFY(same.changed.isEmpty());
        QCOMPARE(same.files.size(), 2);

        TestEnv::writeFile(dir.filePath("Copper Fox - 02.mkv"), "longer");
        TestEnv::writeFile(dir.filePath("Copper Fox - 03.mkv"));
        QFile::remove(dir.filePath("Copper Fox - 01.mkv"));
        const FolderScan next = scan({dir.path()}, store->stamps());
        // A scan alone does not touch the store, which still holds 01 and 02 until apply.
        QCOMPARE(relativePaths(store->files(), dir.path()), (QStringList{"Copper Fox - 01.mkv", "Copper Fox - 02.mkv"}));
        QStringList changed = next.changed;
        changed.sort();
        // 02 grew from "a" to "longer" and 03 is new; the removed 01 is not in changed but leaves
        // the store on apply.
        QCOMPARE(changed, (QStringList{dir.filePath("Copper Fox - 02.mkv"), dir.filePath("Copper Fox - 03.mkv")}));
        store->apply({dir.path()}, next);
        QCOMPARE(relativePaths(store->files(), dir.path()), (QStringList{"Copper Fox - 02.mkv", "Copper Fox - 03.mkv"}));
        // 6 is the length of "longer".
        QCOMPARE(fileNamed(store->files(), "02.mkv")->stamp.size, qint64(6));
        QCOMPARE(fileNamed(store->files(), "03.mkv")->name.episode, std::optional<double>(3));
    }

    void cancelledScanRemovesNothing()
    {
        QTemporaryDir dir;
        TestEnv::writeFile(dir.filePath("a/Copper Fox - 01.mkv"));
        TestEnv::writeFile(dir.filePath("b/Copper Fox - 02.mkv"));
        auto store = LibraryStore::open(dir.filePath("library.sqlite"));
        store->apply({dir.path()}, scan({dir.path()}));
        // Cancelled from the start: the scan stops and is marked cancelled, and applying it must
        // keep both stored files even though it found neither.
        std::atomic_bool cancel{true};
        std::atomic_int progress{0};
        const FolderScan stopped = scanFolders({dir.path()}, store->stamps(), cancel, progress);
        QVERIFY(stopped.cancelled);
        store->apply({dir.path()}, stopped);
        QCOMPARE(store->files().size(), 2);
    }

    void offlineFolderKeepsItsEntries()
    {
        QTemporaryDir dir;
        const QString drive = dir.filePath("drive");
        const QString local = dir.filePath("local");
        TestEnv::writeFile(drive + "/Copper Fox - 01.mkv");
        TestEnv::writeFile(local + "/Iron Meadow - 01.mkv");
        auto store = LibraryStore::open(dir.filePath("library.sqlite"));
        store->apply({drive, local}, scan({drive, local}));

        // Renaming the root away stands in for an unplugged drive: the root is reported offline,
        // and its entries stay in the store, marked offline.
        QVERIFY(QDir().rename(drive, dir.filePath("unplugged")));
        const FolderScan away = scan({drive, local}, store->stamps());
        QCOMPARE(away.offlineRoots, QStringList{drive});
        store->apply({drive, local}, away);
        QCOMPARE(store->files().size(), 2);
        QVERIFY(fileNamed(store->files(), "Copper Fox - 01.mkv")->offline);
        QVERIFY(!fileNamed(store->files(), "Iron Meadow - 01.mkv")->offline);

        QVERIFY(QDir().rename(dir.filePath("unplugged"), drive));
        // Once the drive is back, the next apply clears the offline mark.
        store->apply({drive, local}, scan({drive, local}, store->stamps()));
        QVERIFY(!fileNamed(store->files(), "Copper Fox - 01.mkv")->offline);
        // A folder taken out of the library takes its files with it.
        store->apply({local}, scan({local}, store->stamps()));
        QCOMPARE(relativePaths(store->files(), local), QStringList{"Iron Meadow - 01.mkv"});
    }

    void storeKeepsManualMatchesAndMovesABrokenFileAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.sqlite");
        // The fields are series key, media id, score, manual flag, reason, candidates and chain,
        // as the comparisons below read them.
        const SeriesMatch explained{"salt road|2|0", 35, 0.93, false, "title 'Salt Road' + season 2 \u2192 sequel of 31",
                                    {{31, 0.93}, {35, 0.81}, {39, 0.4}}, {{35, 12}, {38, 0}}};
        {
            auto store = LibraryStore::open(path);
            // The manual match to 7 survives the later automatic match to 9, whereas for iron
            // meadow the automatic 12 replaces the automatic empty match.
            store->setMatch({"copper fox|0|0", 7, 1.0, true, {}, {}, {}});
            store->setMatch({"copper fox|0|0", 9, 0.9, false, {}, {}, {}});
            store->setMatch({"iron meadow|0|0", std::nullopt, 0.3, false, {}, {}, {}});
            store->setMatch({"iron meadow|0|0", 12, 0.8, false, {}, {}, {}});
            store->setMatch(explained);
            // Only some media fields are stored; the description is dropped, as the comparison
            // below shows.
            store->setMedia(QJsonObject{{"id", 31}, {"title", QJsonObject{{"romaji", "Salt Road"}}}, {"episodes", 12},
                                        {"description", "not kept"}});
        }
        auto reopened = LibraryStore::open(path);
        const SeriesMatch copper = reopened->matches().value("copper fox|0|0");
        QCOMPARE(copper.mediaId, std::optional<int>(7));
        QCOMPARE(copper.score, 1.0);
        QVERIFY(copper.manual);
        QCOMPARE(copper.reason, QString());
        QCOMPARE(copper.candidates.size(), 0);
        QCOMPARE(copper.chain.size(), 0);
        QCOMPARE(reopened->matches().value("iron meadow|0|0").mediaId, std::optional<int>(12));
        // Reason, candidates and the chain of seasons come back as they went in.
        QCOMPARE(reopened->matches().value(explained.seriesKey), explained);
        QCOMPARE(reopened->media().value(31),
                 (QJsonObject{{"id", 31}, {"title", QJsonObject{{"romaji", "Salt Road"}}}, {"episodes", 12}}));
        // Closed before its file is written over.
        reopened.reset();

        // 4096 bytes of 'x' are not a database, and the WAL and shm files are removed, so nothing
        // old can be recovered.
        TestEnv::writeFile(path, QByteArray(4096, 'x'));
        QFile::remove(path + "-wal");
        QFile::remove(path + "-shm");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("library store .* could not be opened .* moved to .*broken.*began an empty store"));
        // The broken file is moved to library.sqlite.broken-* and an empty store is made on disk,
        // not in memory.
        auto fresh = LibraryStore::open(path);
        QVERIFY(!fresh->inMemory());
        QVERIFY(fresh->matches().isEmpty());
        QCOMPARE(QDir(dir.path()).entryList({"library.sqlite.broken-*"}).size(), 1);
    }

    void noticesFilesAddedAndRemovedWhileRunning()
    {
        QTemporaryDir dir;
        TestEnv::writeFile(dir.filePath("Show/Copper Fox - 01.mkv"));
        Library library(LibraryStore::open(dir.filePath("data/library.sqlite")), nullptr);
        QSignalSpy settled(&library, &Library::settled);
        library.setFolders({dir.path()});
        // setFolders starts a scan at once, and settled is emitted when it ends.
        QVERIFY(library.isScanning());
        QVERIFY(settled.wait());
        QCOMPARE(library.files().size(), 1);
        QCOMPARE(library.scannedFiles(), 1);

        TestEnv::writeFile(dir.filePath("Show/Copper Fox - 02.mkv"));
        // The new file is found by the folder watch, without another setFolders call.
        QVERIFY(TestEnv::waitFor([&] { return library.files().size() == 2; }));
        QFile::remove(dir.filePath("Show/Copper Fox - 01.mkv"));
        QVERIFY(TestEnv::waitFor([&] { return library.files().size() == 1; }));
        // A new folder is watched too.
        TestEnv::writeFile(dir.filePath("Show/Later/Copper Fox - 02.5.mkv"));
        QVERIFY(TestEnv::waitFor([&] { return library.files().size() == 2; }));
        TestEnv::writeFile(dir.filePath("Show/Later/Copper Fox - 03.mkv"));
        QVERIFY(TestEnv::waitFor([&] { return library.files().size() == 3; }));
        // Watching still works, so no fallback to periodic rescans has begun.
        QVERIFY(!library.watch().isFallingBack());
    }

    void seriesModelGroupsFilesBySeries()
    {
        QTemporaryDir dir;
        // The names cover a release group tag, a v2 suffix, the range 03-04, an S2 season, a
        // folder with a year and bare numbers, and a bare 07.mkv at the root.
        for (const char *name : {"[Kite] Copper Fox - 01 [1080p].mkv", "[Kite] Copper Fox - 02v2 [1080p].mkv",
                                 "Copper Fox - 03-04.mkv", "Copper Fox S2 - 01.mkv", "Iron Meadow (2021)/05.mkv",
                                 "Iron Meadow (2021)/06.mkv", "07.mkv"})
            TestEnv::writeFile(dir.filePath(name));
        Library library(LibraryStore::open(dir.filePath("library.sqlite")), nullptr);
        LibrarySeriesModel model(&library);
        QSignalSpy settled(&library, &Library::settled);
        library.setFolders({dir.path()});
        QVERIFY(settled.wait());
        QStringList rows;
        for (int i = 0; i < model.rowCount(); ++i) {
            const QModelIndex at = model.index(i);
            rows.append(QStringLiteral("%1 s%2 y%3: %4 files, %5-%6")
                            .arg(at.data(LibrarySeriesModel::TitleRole).toString())
                            .arg(at.data(LibrarySeriesModel::SeasonRole).toInt())
                            .arg(at.data(LibrarySeriesModel::YearRole).toInt())
                            .arg(at.data(LibrarySeriesModel::FileCountRole).toInt())
                            .arg(at.data(LibrarySeriesModel::FirstEpisodeRole).toString(),
                                 at.data(LibrarySeriesModel::LastEpisodeRole).toString()));
        }
        // Rows are sorted by title: Copper Fox season 0 spans 1-4 because of 03-04, S2 forms its
        // own row, Iron Meadow takes 2021 from its folder, and the bare 07.mkv is titled by its
        // file name.
        QCOMPARE(rows, (QStringList{"07.mkv s0 y0: 1 files, 7-7", "Copper Fox s0 y0: 3 files, 1-4",
                                    "Copper Fox s2 y0: 1 files, 1-1", "Iron Meadow s0 y2021: 2 files, 5-6"}));
        QVERIFY(!model.index(1).data(LibrarySeriesModel::MatchedRole).toBool());
        // Setting the match at once gives row 1 media id 42 and the manual flag, with no rescan.
        library.setManualMatch(model.index(1).data(LibrarySeriesModel::SeriesKeyRole).toString(), 42);
        QCOMPARE(model.index(1).data(LibrarySeriesModel::MediaIdRole), QVariant(42));
        QVERIFY(model.index(1).data(LibrarySeriesModel::ManualRole).toBool());
    }

    void watchLimitFallsBackToPeriodicRescans()
    {
        QTemporaryDir dir;
        TestEnv::writeFile(dir.filePath("Copper Fox - 01.mkv"));
        Library library(LibraryStore::open(dir.filePath("library.sqlite")), nullptr, nullptr, 200);
        QSignalSpy settled(&library, &Library::settled);
        library.setFolders({dir.path()});
        QVERIFY(settled.wait());
        // A folder the system will not watch stands for a reached limit.
        FolderWatch &watch = const_cast<FolderWatch &>(library.watch());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("watch limit is reached .* rescanning the library every"));
        watch.watch({dir.path(), dir.filePath("missing-folder")});
        QVERIFY(watch.isFallingBack());
        TestEnv::writeFile(dir.filePath("Copper Fox - 02.mkv"));
        // In fallback the new file is found by a periodic rescan, which emits settled again.
        QVERIFY(settled.wait());
        QCOMPARE(library.files().size(), 2);
    }
};

KETRA_TEST_MAIN(TestLibraryScan)
#include "test_library_scan.moc"
