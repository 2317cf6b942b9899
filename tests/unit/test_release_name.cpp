#include "library/release_name.h"

#include <QTest>

// Rows name only the parts a name has; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

Q_DECLARE_METATYPE(ReleaseName)

namespace {
// Lists every compared field in one line; the two optional episode fields print "-" when empty, so
// a missing episode is not confused with episode 0.
QString describe(const ReleaseName &name)
{
    const auto number = [](const std::optional<double> &value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    // Each arg call fills the lowest placeholder still open, so the calls must follow %1 to %10 in
    // order; the grouped calls take strings and the single ones take the ints.
    return QStringLiteral("group=%1 title=%2 ep=%3 last=%4 v=%5 season=%6 year=%7 res=%8 crc=%9 ext=%10")
        .arg(name.group, name.title, number(name.episode), number(name.lastEpisode))
        .arg(name.version)
        .arg(name.season)
        .arg(name.year)
        .arg(name.resolution, name.checksum, name.extension);
}
}

class TestReleaseName : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<ReleaseName>("expected");
        // The input string doubles as the row name, so a failure names the file being parsed.
        const auto row = [](const char *name, ReleaseName expected) { QTest::newRow(name) << QString::fromUtf8(name) << expected; };

        // Fansub style: group, title, dash and episode, bracketed tags.
        row("[Lanternfish] Harbor of Paper Cranes - 05 [1080p][3F9A0C1B].mkv",
            {.group = "Lanternfish", .title = "Harbor of Paper Cranes", .episode = 5, .resolution = "1080p", .checksum = "3F9A0C1B", .extension = "mkv"});
        // A v2 suffix on the episode becomes version 2 and leaves the episode at 5.
        row("[Lanternfish] Harbor of Paper Cranes - 05v2 [1080p].mkv",
            {.group = "Lanternfish", .title = "Harbor of Paper Cranes", .episode = 5, .version = 2, .resolution = "1080p", .extension = "mkv"});
        // Round brackets hold the resolution here, and the lowercase checksum is expected back in
        // upper case.
        row("[Mossy Subs] Clockwork Lantern - 12 (720p) [ab12cd34].mp4",
            {.group = "Mossy Subs", .title = "Clockwork Lantern", .episode = 12, .resolution = "720p", .checksum = "AB12CD34", .extension = "mp4"});
        // 01-02 gives episode 1 and lastEpisode 2, and 1920x1080 in the tag is expected as 1080p.
        row("[Hoshi-Raws] Seventh Orbit Diaries - 01-02 [BD 1920x1080 HEVC FLAC].mkv",
            {.group = "Hoshi-Raws", .title = "Seventh Orbit Diaries", .episode = 1, .lastEpisode = 2, .resolution = "1080p", .extension = "mkv"});
        // A decimal episode is kept as a fraction, not cut at the dot.
        row("[Tidepool] Glass Garden Academy - 02.5 [1080p].mkv",
            {.group = "Tidepool", .title = "Glass Garden Academy", .episode = 2.5, .resolution = "1080p", .extension = "mkv"});
        row("[Tidepool] Glass Garden Academy - 13.25 [1080p].mkv",
            {.group = "Tidepool", .title = "Glass Garden Academy", .episode = 13.25, .resolution = "1080p", .extension = "mkv"});
        // The season marker before the dash goes into season and is removed from the title.
        row("[Kite] Over the Salt Flats S2 - 03 [1080p].mkv",
            {.group = "Kite", .title = "Over the Salt Flats", .episode = 3, .season = 2, .resolution = "1080p", .extension = "mkv"});
        row("[Kite] Over the Salt Flats 2nd Season - 03 [720p].mkv",
            {.group = "Kite", .title = "Over the Salt Flats", .episode = 3, .season = 2, .resolution = "720p", .extension = "mkv"});
        row("[Kite] Over the Salt Flats Season 3 - 11 [1080p].mkv",
            {.group = "Kite", .title = "Over the Salt Flats", .episode = 11, .season = 3, .resolution = "1080p", .extension = "mkv"});
        row("[Kite] Over the Salt Flats (Season 2) - 04.mkv",
            {.group = "Kite", .title = "Over the Salt Flats", .episode = 4, .season = 2, .extension = "mkv"});
        // A year in parentheses goes into year and out of the title.
        row("[Orchid] Night Market Detectives (2021) - 07 [1080p].mkv",
            {.group = "Orchid", .title = "Night Market Detectives", .episode = 7, .year = 2021, .resolution = "1080p", .extension = "mkv"});
        // A bare four-digit number before the dash is read as the year, not the episode.
        row("[Orchid] Night Market Detectives 2019 - 07.mkv",
            {.group = "Orchid", .title = "Night Market Detectives", .episode = 7, .year = 2019, .extension = "mkv"});
        // Numbers inside titles stay in the title when a marked episode follows.
        row("[Paperboat] Tower 86 - 03 [1080p].mkv",
            {.group = "Paperboat", .title = "Tower 86", .episode = 3, .resolution = "1080p", .extension = "mkv"});
        // A leading number stays part of the title because the dash marks the episode.
        row("[Paperboat] 100 Paper Swords - 21.mkv", {.group = "Paperboat", .title = "100 Paper Swords", .episode = 21, .extension = "mkv"});
        // Only the last dash before the number splits title from episode; the inner dash stays in
        // the title.
        row("[Quill] Re-Start - From Zero Dawn - 09 [480p].avi",
            {.group = "Quill", .title = "Re-Start - From Zero Dawn", .episode = 9, .resolution = "480p", .extension = "avi"});
        // A title that starts with the word Episode keeps it when a dashed episode follows.
        row("[Quill] Episode Zero Hour - 04.mkv", {.group = "Quill", .title = "Episode Zero Hour", .episode = 4, .extension = "mkv"});
        // Episode words and letters.
        row("Moonlit Pantry E05.mkv", {.title = "Moonlit Pantry", .episode = 5, .extension = "mkv"});
        row("Moonlit Pantry Ep 05 [1080p].mkv", {.title = "Moonlit Pantry", .episode = 5, .resolution = "1080p", .extension = "mkv"});
        row("Moonlit Pantry EP.06.mkv", {.title = "Moonlit Pantry", .episode = 6, .extension = "mkv"});
        // Text after the episode, even behind a dash, is dropped rather than added to the title.
        row("Moonlit Pantry Episode 07 - The Spice Road.webm",
            {.title = "Moonlit Pantry", .episode = 7, .extension = "webm"});
        // A range with E on both ends gives episode and lastEpisode.
        row("Moonlit Pantry E01-E03.mkv", {.title = "Moonlit Pantry", .episode = 1, .lastEpisode = 3, .extension = "mkv"});
        // Scene style with dots and season-episode codes.
        row("Iron.Meadow.S02E05.1080p.WEB.H264-NOVA.mkv",
            {.title = "Iron Meadow", .episode = 5, .season = 2, .resolution = "1080p", .extension = "mkv"});
        // Season, episode and version all come from one code; the dots become spaces in the title.
        row("Iron.Meadow.S1E12v2.720p.mkv", {.title = "Iron Meadow", .episode = 12, .version = 2, .season = 1, .resolution = "720p", .extension = "mkv"});
        row("Iron.Meadow.2022.S01E01-E02.2160p.mkv",
            {.title = "Iron Meadow", .episode = 1, .lastEpisode = 2, .season = 1, .year = 2022, .resolution = "2160p", .extension = "mkv"});
        // A [4K] tag is expected as 2160p.
        row("Iron Meadow S03E08 [4K].mkv", {.title = "Iron Meadow", .episode = 8, .season = 3, .resolution = "2160p", .extension = "mkv"});
        // Underscores for spaces.
        row("[Bento]_Sky_Whale_Express_-_10_[720p][0F0F0F0F].mkv",
            {.group = "Bento", .title = "Sky Whale Express", .episode = 10, .resolution = "720p", .checksum = "0F0F0F0F", .extension = "mkv"});
        // Bare numbers and episodes in brackets.
        row("Sky Whale Express 10 [720p].mkv", {.title = "Sky Whale Express", .episode = 10, .resolution = "720p", .extension = "mkv"});
        // An episode alone in brackets is still found and kept out of the title.
        row("Sky Whale Express [10][720p].mkv", {.title = "Sky Whale Express", .episode = 10, .resolution = "720p", .extension = "mkv"});
        // With no title, title and group stay empty and only the episode and extension are set.
        row("01.mkv", {.episode = 1, .extension = "mkv"});
        row("12v2.mp4", {.episode = 12, .version = 2, .extension = "mp4"});
        row("Episode 03.mkv", {.episode = 3, .extension = "mkv"});
        // A bare code gives season and episode with no title.
        row("S02E03.mkv", {.episode = 3, .season = 2, .extension = "mkv"});
        // No episode: films and specials.
        row("[Saffron] Lighthouse at World's End (2018) [BD 1080p].mkv",
            {.group = "Saffron", .title = "Lighthouse at World's End", .year = 2018, .resolution = "1080p", .extension = "mkv"});
        // No number at all leaves episode empty and the whole stem as the title.
        row("Lighthouse at World's End.mkv", {.title = "Lighthouse at World's End", .extension = "mkv"});
        // Unusual extensions and case.
        row("[Grp] Rust & Rose - 04 [480p].RMVB", {.group = "Grp", .title = "Rust & Rose", .episode = 4, .resolution = "480p", .extension = "rmvb"});
        row("[Grp] Rust & Rose - 04.ogm", {.group = "Grp", .title = "Rust & Rose", .episode = 4, .extension = "ogm"});
        // The dot after Mr is part of the title, not a separator before the extension.
        row("Mr. Lantern's Shop - 08.ts", {.title = "Mr. Lantern's Shop", .episode = 8, .extension = "ts"});
        // Leading tags that are no group.
        row("[1080p] Copper Fox - 02.mkv", {.title = "Copper Fox", .episode = 2, .resolution = "1080p", .extension = "mkv"});
        // Titles in other scripts.
        row("[星の字幕] 紙の鶴の港 - 03 [1080p].mkv", {.group = "星の字幕", .title = "紙の鶴の港", .episode = 3, .resolution = "1080p", .extension = "mkv"});
        // Broken brackets and odd input do not lose the title; a bracket that never closes reads as a space.
        row("[Unclosed Harbor of Paper Cranes - 05.mkv", {.title = "Unclosed Harbor of Paper Cranes", .episode = 5, .extension = "mkv"});
        // Empty input gives a ReleaseName with every field at its default.
        row("", {});
        // A name that is only a dot and an extension is kept whole as the title, with no extension
        // split off.
        row(".mkv", {.title = ".mkv"});
    }

    // Compared with ReleaseName's ==, so every field, including resolution, checksum and
    // extension, must match.
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(ReleaseName, expected);
        const ReleaseName parsed = parseReleaseName(name);
        QVERIFY2(parsed == expected, qPrintable(QStringLiteral("\n got: ") + describe(parsed) + QStringLiteral("\nwant: ") + describe(expected)));
    }

    void foldersGiveWhatTheFileNameLacks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<ReleaseName>("expected");
        const auto row = [](const char *path, ReleaseName expected) { QTest::newRow(path) << QString::fromUtf8(path) << expected; };
        // The title and year come from the folder, the episode and extension from the file.
        row("Willow Street Bakery (2021)/01.mkv", {.title = "Willow Street Bakery", .episode = 1, .year = 2021, .extension = "mkv"});
        // A Season folder between title folder and file supplies the season.
        row("Willow Street Bakery (2021)/Season 2/03.mkv",
            {.title = "Willow Street Bakery", .episode = 3, .season = 2, .year = 2021, .extension = "mkv"});
        // Group and season come from the folder name, while its resolution tag is expected not to
        // carry over.
        row("[Crane] Willow Street Bakery S2 [1080p]/E04.mkv",
            {.group = "Crane", .title = "Willow Street Bakery", .episode = 4, .season = 2, .extension = "mkv"});
        // Neither the top folder nor the Season folder becomes the title; the season still comes
        // from Season 02.
        row("Anime/Willow Street Bakery/Season 02/Willow Street Bakery - 05.mkv",
            {.title = "Willow Street Bakery", .episode = 5, .season = 2, .extension = "mkv"});
        // A titled file keeps its own title over the folder's.
        row("Downloads/Copper Fox - 02.mkv", {.title = "Copper Fox", .episode = 2, .extension = "mkv"});
        // With no folder, the path gives the same result as the bare file name.
        row("01.mkv", {.episode = 1, .extension = "mkv"});
    }

    void foldersGiveWhatTheFileNameLacks()
    {
        QFETCH(QString, path);
        QFETCH(ReleaseName, expected);
        const ReleaseName parsed = parseReleasePath(path);
        QVERIFY2(parsed == expected, qPrintable(QStringLiteral("\n got: ") + describe(parsed) + QStringLiteral("\nwant: ") + describe(expected)));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestReleaseName)
#include "test_release_name.moc"
