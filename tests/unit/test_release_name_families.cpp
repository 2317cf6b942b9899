// A table of release names as groups and rippers write them, by family, with the facts each must give.
// Resolution, checksum and extension are left to test_release_name; these rows are about what a
// name says of its series and episode.
#include "library/release_name.h"

#include <QTest>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {
// Field order fixes how the rows' brace lists read: title, episode, season, extra, group, version,
// year, lastEpisode, so {"X", 7, 0, {}, "G"} is title X, episode 7, no season, no extra, group G;
// fields left off keep their defaults.
struct Facts {
    QString title;
    // Empty means no episode, which differs from an explicit episode 0.
    std::optional<double> episode;
    // 0 means the name gives no season.
    int season = 0;
    // Empty unless the name is an extra such as an opening or a special; rows expect a short kind
    // like OP or NCOP.
    QString extra;
    QString group;
    int version = 0;
    int year = 0;
    std::optional<double> lastEpisode;
};

// Takes the fields one by one so a parsed ReleaseName and a Facts row print the same way; only
// these eight fields take part in the comparison.
QString describe(const QString &group, const QString &title, const std::optional<double> &episode, const std::optional<double> &last,
                 int season, const QString &extra, int version, int year)
{
    const auto number = [](const std::optional<double> &value) { return value ? QString::number(*value) : QStringLiteral("-"); };
    return QStringLiteral("group=%1 title=%2 ep=%3 last=%4 season=%5 extra=%6 v=%7 year=%8")
        .arg(group, title, number(episode), number(last))
        .arg(season)
        .arg(extra)
        .arg(version)
        .arg(year);
}
}

// Lets Facts be stored in a test column and read with QFETCH.
Q_DECLARE_METATYPE(Facts)

class TestReleaseNameFamilies : public QObject
{
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Facts>("facts");
        // The family prefix in each row name groups failures by kind of name in the test output.
        const auto row = [](const char *family, const char *name, Facts facts) {
            QTest::addRow("%s | %s", family, name) << QString::fromUtf8(name) << facts;
        };

        // Fansub style: a group first, a dash before the episode.
        const char *fansub = "fansub";
        // Most rows here give the group from the leading bracket, the episode from the number
        // after the dash, and no season.
        row(fansub, "[Lanternfish] Harbor of Paper Cranes - 07 [1080p].mkv", {"Harbor of Paper Cranes", 7, 0, {}, "Lanternfish"});
        row(fansub, "[Mossy Subs] Clockwork Lantern - 12 (720p) [ab12cd34].mp4", {"Clockwork Lantern", 12, 0, {}, "Mossy Subs"});
        row(fansub, "[Hoshi-Raws] Seventh Orbit Diaries - 03 (BD 1920x1080 HEVC FLAC).mkv", {"Seventh Orbit Diaries", 3, 0, {}, "Hoshi-Raws"});
        row(fansub, "[Tidepool] Glass Garden Academy - 02.5 [1080p].mkv", {"Glass Garden Academy", 2.5, 0, {}, "Tidepool"});
        row(fansub, "[Paperboat] Tower 86 - 03 [1080p].mkv", {"Tower 86", 3, 0, {}, "Paperboat"});
        row(fansub, "[Paperboat] 100 Paper Swords - 21.mkv", {"100 Paper Swords", 21, 0, {}, "Paperboat"});
        row(fansub, "[Quill] Re-Start - From Zero Dawn - 09 [480p].avi", {"Re-Start - From Zero Dawn", 9, 0, {}, "Quill"});
        row(fansub, "[Bento]_Sky_Whale_Express_-_10_[720p][0F0F0F0F].mkv", {"Sky Whale Express", 10, 0, {}, "Bento"});
        // A four-digit number after the dash is expected as the episode, with year left at 0.
        row(fansub, "[Orchid] Night Market Detectives - 1001 [1080p].mkv", {"Night Market Detectives", 1001, 0, {}, "Orchid"});
        // A dashed range gives episode 1 and lastEpisode 2 through the last Facts field.
        row(fansub, "[Orchid] Night Market Detectives - 01-02 [1080p].mkv", {"Night Market Detectives", 1, 0, {}, "Orchid", 0, 0, 2});
        row(fansub, "[Kumo] Salt & Pepper Knights - 04 (1080p) [Dual-Audio].mkv", {"Salt & Pepper Knights", 4, 0, {}, "Kumo"});
        row(fansub, "[Kumo] Mr. Hoshino's Greenhouse - 06 [WEB 1080p].mkv", {"Mr. Hoshino's Greenhouse", 6, 0, {}, "Kumo"});
        row(fansub, "[Kumo] Level 99 Gardener - 11 [1080p].mkv", {"Level 99 Gardener", 11, 0, {}, "Kumo"});
        // Episode 00 must come out as 0, present, not as no episode.
        row(fansub, "[Kumo] Level 99 Gardener - 00 [1080p].mkv", {"Level 99 Gardener", 0, 0, {}, "Kumo"});
        // An en dash must split title and episode just like a hyphen.
        row(fansub, "[Kumo] Level 99 Gardener – 05 [1080p].mkv", {"Level 99 Gardener", 5, 0, {}, "Kumo"});
        row(fansub, "[Kumo] Winter Crow, Summer Fox - 08 [720p].mkv", {"Winter Crow, Summer Fox", 8, 0, {}, "Kumo"});
        row(fansub, "[Nori] Rooftop Radio Club! - 02 [1080p][Multi-Subs].mkv", {"Rooftop Radio Club!", 2, 0, {}, "Nori"});
        row(fansub, "[Nori] Rooftop Radio Club! - 02 (TV) [1080p].mkv", {"Rooftop Radio Club!", 2, 0, {}, "Nori"});
        // A tag in parentheses before the dash is dropped from the title.
        row(fansub, "[Nori] Rooftop Radio Club! (Dub) - 02 [1080p].mkv", {"Rooftop Radio Club!", 2, 0, {}, "Nori"});
        // A word after the episode number does not change it or join the title.
        row(fansub, "[Nori] Rooftop Radio Club! - 12 END [1080p].mkv", {"Rooftop Radio Club!", 12, 0, {}, "Nori"});
        row(fansub, "[Nori] Rooftop Radio Club! - 05 [Web][1080p][HEVC 10bit x265][AAC][Eng Sub].mkv", {"Rooftop Radio Club!", 5, 0, {}, "Nori"});
        row(fansub, "[Nori] Rooftop Radio Club! - 12.5 - Recap Special [1080p].mkv", {"Rooftop Radio Club!", 12.5, 0, {}, "Nori"});
        row(fansub, "[Nori] Rooftop Radio Club! (BD) - 05 [1080p].mkv", {"Rooftop Radio Club!", 5, 0, {}, "Nori"});
        // An episode title in corner brackets after the number is dropped.
        row(fansub, "[Nori] Rooftop Radio Club! - 05 「The Pier」[1080p].mkv", {"Rooftop Radio Club!", 5, 0, {}, "Nori"});
        // Lowercase is kept as written; underscores become spaces but no case is changed.
        row(fansub, "rooftop_radio_club_05.mkv", {"rooftop radio club", 5});
        // Hyphens serve as word separators when there are no spaces, and the last number is the
        // episode.
        row(fansub, "Rooftop-Radio-Club-05.mp4", {"Rooftop Radio Club", 5});
        // An episode word joined by hyphens is found and removed from the title.
        row(fansub, "rooftop-radio-club-episode-5.mp4", {"rooftop radio club", 5});
        row(fansub, "Rooftop Radio Club Episode 5 English Dubbed.mp4", {"Rooftop Radio Club", 5});

        // A group at the end: "- GROUP", "_-_GROUP", "[group]", "(Group)".
        const char *tail = "group at the end";
        // A name after a final dash, behind the tags, is expected as the group.
        row(tail, "Harbor of Paper Cranes - 07 [1080p] - NOVA.mkv", {"Harbor of Paper Cranes", 7, 0, {}, "NOVA"});
        // The episode title between the episode and the tags is dropped, and the name after _-_ is
        // the group.
        row(tail, "Harbor_of_Paper_Cranes_Ep07_The_Old_Pier_[720p]_-_KAZE.mkv", {"Harbor of Paper Cranes", 7, 0, {}, "KAZE"});
        // A lowercase name in the last bracket is the group, the (DVD) tag leaves the title, and
        // v2 sets the version.
        row(tail, "Harbor of Paper Cranes (DVD) - 01v2 [tsuru].mkv", {"Harbor of Paper Cranes", 1, 0, {}, "tsuru", 2});
        row(tail, "Harbor of Paper Cranes - 04 (Kanaria).mkv", {"Harbor of Paper Cranes", 4, 0, {}, "Kanaria"});
        row(tail, "Harbor of Paper Cranes - 04 [1080p][Kanaria].mkv", {"Harbor of Paper Cranes", 4, 0, {}, "Kanaria"});
        // With no dash, the number right after the season words is the episode.
        row(tail, "Harbor of Paper Cranes 2nd Season 24 (Blu-Ray 1080p) [Kanaria].mkv", {"Harbor of Paper Cranes", 24, 2, {}, "Kanaria"});
        // These three rows share a shape, yet only KAZE is expected as a group; the other two
        // trailing words give no group.
        row(tail, "Harbor of Paper Cranes - 05 - KAZE.mkv", {"Harbor of Paper Cranes", 5, 0, {}, "KAZE"});
        row(tail, "Harbor of Paper Cranes - 05 - The Lighthouse.mkv", {"Harbor of Paper Cranes", 5});
        row(tail, "Harbor of Paper Cranes - 05 - Reunion.mkv", {"Harbor of Paper Cranes", 5});
        row(tail, "Harbor of Paper Cranes 05 (x264 AAC) - Tsuki.mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Tsuki"});
        // A name joined by a hyphen to the last scene tag is expected to give no group.
        row(tail, "Harbor.of.Paper.Cranes.E05.1080p.WEB.x264-KAZE.mkv", {"Harbor of Paper Cranes", 5});
        row(tail, "Clockwork_Lantern_-_03_[DVD]_-_Mado.avi", {"Clockwork Lantern", 3, 0, {}, "Mado"});
        // A bracket of subtitle words at the end is not a group.
        row(tail, "Clockwork Lantern - 03 [1080p][Multiple Subtitle].mkv", {"Clockwork Lantern", 3});
        // After two tag parentheses, the last one is the group.
        row(tail, "Clockwork Lantern - 03 (1080p) (Dual Audio) (Kaze).mkv", {"Clockwork Lantern", 3, 0, {}, "Kaze"});
        row(tail, "Clockwork Lantern - 03 [Dual Audio][Eng Sub].mp4", {"Clockwork Lantern", 3});

        // Season and episode codes, scene style.
        const char *codes = "SxxEyy";
        // An episode title after the code is dropped.
        row(codes, "Iron Meadow - S01E01 - The First Furrow.mkv", {"Iron Meadow", 1, 1});
        row(codes, "Iron.Meadow.S02E07.1080p.WEB.H264-NOVA.mkv", {"Iron Meadow", 7, 2});
        row(codes, "Iron.Meadow.S02E07.mkv", {"Iron Meadow", 7, 2});
        row(codes, "Iron Meadow S2E07v2 [720p].mkv", {"Iron Meadow", 7, 2, {}, {}, 2});
        // The E-prefixed range end gives lastEpisode 3.
        row(codes, "Iron Meadow S01E01-E03 [1080p].mkv", {"Iron Meadow", 1, 1, {}, {}, 0, 0, 3});
        row(codes, "Iron Meadow (2022) - S01E03 [1080p].mkv", {"Iron Meadow", 3, 1, {}, {}, 0, 2022});
        // A space between season and episode parts is allowed.
        row(codes, "Iron Meadow S03 E08 [1080p].mkv", {"Iron Meadow", 8, 3});
        // EP after the season part counts like E.
        row(codes, "Iron Meadow S01EP05 [1080p].mkv", {"Iron Meadow", 5, 1});
        row(codes, "Iron_Meadow_S01E05_[1080p].mkv", {"Iron Meadow", 5, 1});
        row(codes, "[Kite] Iron Meadow - S02E11 [1080p HEVC].mkv", {"Iron Meadow", 11, 2, {}, "Kite"});
        // Lower-case codes are read, and the title keeps its lower case.
        row(codes, "iron.meadow.s01e09.720p.hdtv.mkv", {"iron meadow", 9, 1});
        // A bracket after the code, with no leading group, is the group.
        row(codes, "Iron Meadow S01E10 [Kite].mkv", {"Iron Meadow", 10, 1, {}, "Kite"});

        // "1x03" codes.
        const char *cross = "NxMM";
        // The number before x is the season and the one after is the episode.
        row(cross, "Copper Fox - 1x03 - The Den.mkv", {"Copper Fox", 3, 1});
        row(cross, "Copper Fox 2x11 [720p].mkv", {"Copper Fox", 11, 2});
        row(cross, "Copper.Fox.1x05.mkv", {"Copper Fox", 5, 1});
        // A version suffix after an NxMM code sets version 2.
        row(cross, "Copper Fox - 3x01v2.mkv", {"Copper Fox", 1, 3, {}, {}, 2});
        // The 1920x1080 tag must not be read as season and episode; the earlier 1x12 wins.
        row(cross, "Copper Fox 1x12 [1920x1080].mkv", {"Copper Fox", 12, 1});
        row(cross, "[Grove] Copper Fox - 2x04 [1080p].mkv", {"Copper Fox", 4, 2, {}, "Grove"});

        // Episode words: Ep, EP, ep., episode.
        const char *words = "episode words";
        row(words, "Moonlit Pantry Ep.24.mkv", {"Moonlit Pantry", 24});
        row(words, "Moonlit Pantry.EP1.mkv", {"Moonlit Pantry", 1});
        // An episode word glued to the title by a hyphen, with tags glued after it, still gives
        // episode 1.
        row(words, "Moonlit Pantry-ep1.BD(1920x1080 x264 FLAC).mkv", {"Moonlit Pantry", 1});
        row(words, "Moonlit Pantry - episode.02.mkv", {"Moonlit Pantry", 2});
        row(words, "Moonlit Pantry Ep 05 [1080p].mkv", {"Moonlit Pantry", 5});
        row(words, "Moonlit Pantry EP05 [1080p].mkv", {"Moonlit Pantry", 5});
        row(words, "Moonlit Pantry ep05.mkv", {"Moonlit Pantry", 5});
        row(words, "Moonlit Pantry Episode 07 - The Spice Road.webm", {"Moonlit Pantry", 7});
        row(words, "Moonlit Pantry Episode.08.mkv", {"Moonlit Pantry", 8});
        row(words, "Moonlit_Pantry_Ep05_Saffron_Night_[720p]_-_KAZE.mkv", {"Moonlit Pantry", 5, 0, {}, "KAZE"});
        row(words, "Moonlit Pantry E05.mkv", {"Moonlit Pantry", 5});
        // A hash sign marks the episode, with or without a space.
        row(words, "Moonlit Pantry #06.mkv", {"Moonlit Pantry", 6});
        row(words, "Moonlit Pantry # 06.mkv", {"Moonlit Pantry", 6});
        // An episode word inside a bracket after the title is found there.
        row(words, "[Grove] Moonlit Pantry [Ep05][1080p].mkv", {"Moonlit Pantry", 5, 0, {}, "Grove"});
        row(words, "[Grove] Moonlit Pantry [EP.05][1080p].mkv", {"Moonlit Pantry", 5, 0, {}, "Grove"});
        row(words, "[Grove] Moonlit Pantry [Episode 05].mkv", {"Moonlit Pantry", 5, 0, {}, "Grove"});
        row(words, "Moonlit.Pantry.Ep.06.720p.mkv", {"Moonlit Pantry", 6});
        // Spelled-out Season and Episode words give both numbers.
        row(words, "Moonlit Pantry Season 2 Episode 5.mkv", {"Moonlit Pantry", 5, 2});
        // A title that starts with Episode keeps the word because the dashed number is the
        // episode.
        row(words, "Episode Zero Hour - 04.mkv", {"Episode Zero Hour", 4});
        // Epic must not be read as an episode word.
        row(words, "Epic Tails - 03.mkv", {"Epic Tails", 3});

        // "NN of MM".
        const char *counted = "NN of MM";
        // In NN of MM only the first number is kept; the total is dropped, not taken as
        // lastEpisode.
        row(counted, "Lantern Rain [01 of 24].mkv", {"Lantern Rain", 1});
        row(counted, "Lantern Rain 20 of 25.mkv", {"Lantern Rain", 20});
        row(counted, "Lantern Rain - 20 of 25 [DVD].mkv", {"Lantern Rain", 20});
        row(counted, "Lantern Rain (03 of 12) [720p].mkv", {"Lantern Rain", 3});
        row(counted, "Lantern Rain 3 of 12.avi", {"Lantern Rain", 3});
        // The of word is matched in any case.
        row(counted, "Lantern Rain [1 OF 13].mkv", {"Lantern Rain", 1});

        // Versions anywhere.
        const char *versions = "versions";
        row(versions, "[Tidepool] Glass Garden - 05v2 [1080p].mkv", {"Glass Garden", 5, 0, {}, "Tidepool", 2});
        // A version may stand apart from the episode after a space.
        row(versions, "[Tidepool] Glass Garden - 05 v2 [1080p].mkv", {"Glass Garden", 5, 0, {}, "Tidepool", 2});
        // A version in its own bracket still sets version.
        row(versions, "[Tidepool] Glass Garden - 05 [v2][1080p].mkv", {"Glass Garden", 5, 0, {}, "Tidepool", 2});
        row(versions, "[Tidepool] Glass Garden - 05 (v3) [1080p].mkv", {"Glass Garden", 5, 0, {}, "Tidepool", 3});
        row(versions, "[Tidepool] Glass Garden [05v2][1080p].mkv", {"Glass Garden", 5, 0, {}, "Tidepool", 2});
        row(versions, "Glass Garden - 05.v2.mkv", {"Glass Garden", 5, 0, {}, {}, 2});
        row(versions, "Glass_Garden_05v2_(1080p).mkv", {"Glass Garden", 5, 0, {}, {}, 2});
        // A version before the dash sets version and is removed from the title.
        row(versions, "Glass Garden v2 - 05.mkv", {"Glass Garden", 5, 0, {}, {}, 2});
        row(versions, "Glass Garden S01E05v3.mkv", {"Glass Garden", 5, 1, {}, {}, 3});
        // A version after a range applies to the whole range.
        row(versions, "Glass Garden - 01-02v2.mkv", {"Glass Garden", 1, 0, {}, {}, 2, 0, 2});

        // Bare numbers, also in brackets.
        const char *bare = "bare numbers";
        row(bare, "Sky Whale Express 10 [720p].mkv", {"Sky Whale Express", 10});
        row(bare, "Sky Whale Express [10][720p].mkv", {"Sky Whale Express", 10});
        row(bare, "Sky Whale Express 10.mkv", {"Sky Whale Express", 10});
        row(bare, "[Bento][Sky Whale Express][03][1080p].mp4", {"Sky Whale Express", 3, 0, {}, "Bento"});
        row(bare, "[Bento][Sky Whale Express][03][BIG5][1080p].mp4", {"Sky Whale Express", 3, 0, {}, "Bento"});
        row(bare, "[Bento] Sky Whale Express [03].mkv", {"Sky Whale Express", 3, 0, {}, "Bento"});
        row(bare, "[Bento] Sky Whale Express 03 [1080p].mkv", {"Sky Whale Express", 3, 0, {}, "Bento"});
        // When two numbers end the name, the last is the episode and the earlier one stays in the
        // title.
        row(bare, "Sky Whale Express 2 05.mkv", {"Sky Whale Express 2", 5});
        row(bare, "Sky Whale Express 05 - Cloud Harbor.mkv", {"Sky Whale Express", 5});
        row(bare, "Sky Whale Express 02.5 [720p].mkv", {"Sky Whale Express", 2.5});
        // No title text gives an empty title.
        row(bare, "01.mkv", {{}, 1});
        row(bare, "12v2.mp4", {{}, 12, 0, {}, {}, 2});
        // Leading zeros are dropped: 013 is episode 13.
        row(bare, "013 [1080p].mkv", {{}, 13});
        // As in the Sky Whale Express 2 05 row, the number before the episode stays in the title.
        row(bare, "Mob Squad 100 01.mkv", {"Mob Squad 100", 1});
        // A range in brackets gives episode 1 and lastEpisode 12 with no season.
        row(bare, "[Bento] Sky Whale Express [01-12][1080p].mkv", {"Sky Whale Express", 1, 0, {}, "Bento", 0, 0, 12});

        // Brackets of Chinese and Japanese fansubs, full-width ones among them.
        const char *cjk = "CJK fansub";
        // Lenticular brackets, a star between them and a full-width END parenthesis still give
        // group, title and episode.
        row(cjk, "【Hoshizora】★【Paper Crane Harbor】[24（END）].mp4", {"Paper Crane Harbor", 24, 0, {}, "Hoshizora"});
        // In an all-bracket name, the first bracket is the group, the second the title and the
        // third the episode; later tags are dropped.
        row(cjk, "【星空字幕组】【紙の鶴の港】【03】【GB】【1080P】.mp4", {"紙の鶴の港", 3, 0, {}, "星空字幕组"});
        row(cjk, "[星空字幕组][紙の鶴の港][03][简体][1080P].mp4", {"紙の鶴の港", 3, 0, {}, "星空字幕组"});
        // With two titles split by a slash, the one after the slash is kept.
        row(cjk, "[星空字幕组][紙の鶴の港 / Paper Crane Harbor][05][1080p].mkv", {"Paper Crane Harbor", 5, 0, {}, "星空字幕组"});
        // The bracket right after the star is skipped, and the title comes from the bracket after
        // it.
        row(cjk, "【星空字幕组】★10月新番【紙の鶴の港】【04】【BIG5_MP4】【1920X1080】.mp4", {"紙の鶴の港", 4, 0, {}, "星空字幕组"});
        // The CJK marks around the number are an episode marker like Ep.
        row(cjk, "[星空字幕组] 紙の鶴の港 第03話 [1080p].mkv", {"紙の鶴の港", 3, 0, {}, "星空字幕组"});
        row(cjk, "[星空字幕组] 紙の鶴の港 第12集 (1080p).mp4", {"紙の鶴の港", 12, 0, {}, "星空字幕组"});
        row(cjk, "[星空字幕组] 紙の鶴の港 - 03 [1080p].mkv", {"紙の鶴の港", 3, 0, {}, "星空字幕组"});
        // Full-width square brackets work like ASCII ones.
        row(cjk, "［星空字幕组］紙の鶴の港［07］［1080p］.mp4", {"紙の鶴の港", 7, 0, {}, "星空字幕组"});
        row(cjk, "[星空字幕组] Paper Crane Harbor [第05話][1080p].mkv", {"Paper Crane Harbor", 5, 0, {}, "星空字幕组"});
        // The CJK season marker gives season 2 alongside a dashed episode.
        row(cjk, "【星空字幕组】紙の鶴の港 第2季 - 03【1080p】.mp4", {"紙の鶴の港", 3, 2, {}, "星空字幕组"});
        // A group name holding & is kept whole.
        row(cjk, "[Hoshizora&Kumo][Paper Crane Harbor][11][GB][720P][MP4].mp4", {"Paper Crane Harbor", 11, 0, {}, "Hoshizora&Kumo"});
        row(cjk, "[Hoshizora] Paper Crane Harbor - 06 [简繁内嵌][1080p].mp4", {"Paper Crane Harbor", 6, 0, {}, "Hoshizora"});
        row(cjk, "[Hoshizora][Paper Crane Harbor][01v2][1080p].mkv", {"Paper Crane Harbor", 1, 0, {}, "Hoshizora", 2});

        // Doubled and stray brackets.
        const char *stray = "stray brackets";
        // Doubled brackets around the group are read as one pair.
        row(stray, "[[Lanternfish]] Harbor of Paper Cranes - 05.mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        row(stray, "[Lanternfish]] Harbor of Paper Cranes - 05.mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        row(stray, "[Lanternfish] Harbor of Paper Cranes - 05 [[1080p]].mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        // A resolution bracket that never closes before the extension leaves the title and episode
        // intact.
        row(stray, "[Lanternfish] Harbor of Paper Cranes - 05 [1080p.mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        row(stray, "[Lanternfish] Harbor of Paper Cranes - 05].mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        // Doubled round brackets at the start are also read as the group.
        row(stray, "((Lanternfish)) Harbor of Paper Cranes - 05.mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        row(stray, "[Lanternfish] Harbor of Paper Cranes - 05 [1080p]].mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        // A title in its own bracket after the group is taken as the title, and the dashed number
        // as the episode.
        row(stray, "[Lanternfish] [Harbor of Paper Cranes] - 05.mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        // An empty bracket pair is skipped.
        row(stray, "[Lanternfish] Harbor of Paper Cranes - 05 [] [1080p].mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});
        // Brackets with no spaces around them still split group, title and episode.
        row(stray, "[Lanternfish]Harbor of Paper Cranes[05][1080p].mkv", {"Harbor of Paper Cranes", 5, 0, {}, "Lanternfish"});

        // Years, which are no episodes.
        const char *years = "years";
        // A year in parentheses followed by a bare number gives both year and episode.
        row(years, "Night Market Detectives (2009) 04 [720p].mkv", {"Night Market Detectives", 4, 0, {}, {}, 0, 2009});
        row(years, "[Orchid] Night Market Detectives (2021) - 07 [1080p].mkv", {"Night Market Detectives", 7, 0, {}, "Orchid", 0, 2021});
        row(years, "[Orchid] Night Market Detectives 2019 - 07.mkv", {"Night Market Detectives", 7, 0, {}, "Orchid", 0, 2019});
        row(years, "Night.Market.Detectives.2019.S01E02.mkv", {"Night Market Detectives", 2, 1, {}, {}, 0, 2019});
        // A year alone leaves the episode empty rather than reading the year as an episode.
        row(years, "Night Market Detectives 2012 [1080p].mkv", {"Night Market Detectives", {}, 0, {}, {}, 0, 2012});
        // Two bracketed numbers split into the year and then the episode.
        row(years, "Night Market Detectives [2012][05].mkv", {"Night Market Detectives", 5, 0, {}, {}, 0, 2012});
        row(years, "Night Market Detectives (2012) [BD 1080p].mkv", {"Night Market Detectives", {}, 0, {}, {}, 0, 2012});
        row(years, "Night Market Detectives (2012) - 10.mkv", {"Night Market Detectives", 10, 0, {}, {}, 0, 2012});
        // A four-digit number at the start of the title stays in the title, and year stays 0.
        row(years, "[Orchid] 1999 Summer Lights - 03.mkv", {"1999 Summer Lights", 3, 0, {}, "Orchid"});
        // Two bare numbers in a row: the four-digit one is the year and the next one the episode.
        row(years, "Night Market Detectives 2012 10.mkv", {"Night Market Detectives", 10, 0, {}, {}, 0, 2012});
        row(years, "Night Market Detectives [2023] 01.mkv", {"Night Market Detectives", 1, 0, {}, {}, 0, 2023});
        row(years, "Night Market Detectives (2009) - 04 - The Lantern Thief [720p].mkv", {"Night Market Detectives", 4, 0, {}, {}, 0, 2009});

        // Films whose titles hold numbers.
        const char *films = "films";
        // A decimal number inside a film title stays in the title and gives no episode.
        row(films, "Saga of the Tide 1.11 Drifting Ashore (2009).mkv", {"Saga of the Tide 1.11 Drifting Ashore", {}, 0, {}, {}, 0, 2009});
        row(films, "Saga of the Tide 2.22 Far Shore (2011) [BD 1080p].mkv", {"Saga of the Tide 2.22 Far Shore", {}, 0, {}, {}, 0, 2011});
        row(films, "Saga of the Tide 3.33 (2012) [1080p].mkv", {"Saga of the Tide 3.33", {}, 0, {}, {}, 0, 2012});
        // Without a year the decimal number is still kept in the title.
        row(films, "Saga of the Tide 3.33 [1080p].mkv", {"Saga of the Tide 3.33"});
        // A number after the word Movie is part of the title, not an episode.
        row(films, "Sky Pirates Movie 9.mkv", {"Sky Pirates Movie 9"});
        // Dash and subtitle stay in a film title when no episode number follows.
        row(films, "Sky Pirates Movie 9 - Island of Bells (2008).mkv", {"Sky Pirates Movie 9 - Island of Bells", {}, 0, {}, {}, 0, 2008});
        row(films, "[Saffron] Sky Pirates the Movie 2 [1080p].mkv", {"Sky Pirates the Movie 2", {}, 0, {}, "Saffron"});
        row(films, "Sky Pirates Film 3 (2015).mkv", {"Sky Pirates Film 3", {}, 0, {}, {}, 0, 2015});
        row(films, "[Saffron] Lighthouse at World's End (2018) [BD 1080p].mkv", {"Lighthouse at World's End", {}, 0, {}, "Saffron", 0, 2018});
        row(films, "Lighthouse at World's End - The Last Keeper (2018).mkv", {"Lighthouse at World's End - The Last Keeper", {}, 0, {}, {}, 0, 2018});
        // A dotted film name gives the year and drops the scene tags after it.
        row(films, "Lighthouse.at.Worlds.End.2018.1080p.BluRay.x264.mkv", {"Lighthouse at Worlds End", {}, 0, {}, {}, 0, 2018});
        row(films, "Gekijouban Sky Pirates 2 (2014).mkv", {"Gekijouban Sky Pirates 2", {}, 0, {}, {}, 0, 2014});

        // Seasons.
        const char *seasons = "seasons";
        row(seasons, "Over the Salt Flats S2 - 05.mkv", {"Over the Salt Flats", 5, 2});
        row(seasons, "Over.the.Salt.Flats.S02E07.mkv", {"Over the Salt Flats", 7, 2});
        row(seasons, "Over the Salt Flats 2nd Season - 05.mkv", {"Over the Salt Flats", 5, 2});
        row(seasons, "[Kite] Over the Salt Flats 3rd Season - 01 [1080p].mkv", {"Over the Salt Flats", 1, 3, {}, "Kite"});
        row(seasons, "[Kite] Over the Salt Flats Season 3 - 11 [1080p].mkv", {"Over the Salt Flats", 11, 3, {}, "Kite"});
        row(seasons, "[Kite] Over the Salt Flats (Season 2) - 04.mkv", {"Over the Salt Flats", 4, 2, {}, "Kite"});
        // A spelled-out ordinal gives the season number.
        row(seasons, "[Kite] Over the Salt Flats Second Season - 04.mkv", {"Over the Salt Flats", 4, 2, {}, "Kite"});
        // Season glued to its number is read too.
        row(seasons, "[Kite] Over the Salt Flats Season2 - 04.mkv", {"Over the Salt Flats", 4, 2, {}, "Kite"});
        row(seasons, "[Kite] Over the Salt Flats S02 - 04 [1080p].mkv", {"Over the Salt Flats", 4, 2, {}, "Kite"});
        // A season in its own bracket, then the episode in the next.
        row(seasons, "[Kite] Over the Salt Flats [S2][04][1080p].mkv", {"Over the Salt Flats", 4, 2, {}, "Kite"});
        row(seasons, "[Kite] Over the Salt Flats [2nd Season][04].mkv", {"Over the Salt Flats", 4, 2, {}, "Kite"});
        row(seasons, "Over the Salt Flats S2 05.mkv", {"Over the Salt Flats", 5, 2});
        row(seasons, "Over the Salt Flats 2nd Season 24 (Blu-Ray 1080p) [Kite].mkv", {"Over the Salt Flats", 24, 2, {}, "Kite"});
        // No season words leave season at 0.
        row(seasons, "Over the Salt Flats - 14 [1080p].mkv", {"Over the Salt Flats", 14});
        // A dashed season part between title and episode still gives season 1.
        row(seasons, "Over the Salt Flats - S01 - 05.mkv", {"Over the Salt Flats", 5, 1});
        // Mixed underscores and spaces: the S2 part is the season and the next number the episode.
        row(seasons, "Over the Salt Flats_S2_05_1080p.mkv", {"Over the Salt Flats", 5, 2});
        row(seasons, "[Kite] Over the Salt Flats 2nd Season - 05 [1080p][Multiple Subtitle].mkv", {"Over the Salt Flats", 5, 2, {}, "Kite"});

        // Extras with their kind and number.
        const char *extras = "extras";
        // The letter after the number is dropped; OP is the extra and 4 the episode.
        row(extras, "[Lanternfish] Harbor of Paper Cranes - OP4a [1080p].mkv", {"Harbor of Paper Cranes", 4, 0, "OP", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - ED2 [1080p].mkv", {"Harbor of Paper Cranes", 2, 0, "ED", "Lanternfish"});
        // An extra with no number leaves the episode empty.
        row(extras, "[Lanternfish] Harbor of Paper Cranes - NCOP [1080p].mkv", {"Harbor of Paper Cranes", {}, 0, "NCOP", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - NCOP1 [1080p].mkv", {"Harbor of Paper Cranes", 1, 0, "NCOP", "Lanternfish"});
        // An extra's number and version are read like an episode's.
        row(extras, "[Lanternfish] Harbor of Paper Cranes - NCED02v2 [1080p].mkv", {"Harbor of Paper Cranes", 2, 0, "NCED", "Lanternfish", 2});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - PV [1080p].mkv", {"Harbor of Paper Cranes", {}, 0, "PV", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - PV2.mkv", {"Harbor of Paper Cranes", 2, 0, "PV", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - Pilot [720p].mkv", {"Harbor of Paper Cranes", {}, 0, "Pilot", "Lanternfish"});
        // A Preview word with a number gives extra Preview and episode 5.
        row(extras, "[Lanternfish] Harbor of Paper Cranes - Preview 05.mkv", {"Harbor of Paper Cranes", 5, 0, "Preview", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - EX01 [1080p].mkv", {"Harbor of Paper Cranes", 1, 0, "EX", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes [NCOP01][1080p].mkv", {"Harbor of Paper Cranes", 1, 0, "NCOP", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes [OP 2][1080p].mkv", {"Harbor of Paper Cranes", 2, 0, "OP", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes [Menu][1080p].mkv", {"Harbor of Paper Cranes", {}, 0, "Menu", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - SP01 [1080p].mkv", {"Harbor of Paper Cranes", 1, 0, "SP", "Lanternfish"});
        // Creditless Opening is expected as NCOP, with the trailing number as the episode.
        row(extras, "Harbor of Paper Cranes - Creditless Opening 2.mkv", {"Harbor of Paper Cranes", 2, 0, "NCOP"});
        // Opening and Ending are expected as the short kinds OP and ED.
        row(extras, "Harbor of Paper Cranes - Opening.mkv", {"Harbor of Paper Cranes", {}, 0, "OP"});
        row(extras, "Harbor of Paper Cranes - Ending 3 [1080p].mkv", {"Harbor of Paper Cranes", 3, 0, "ED"});
        row(extras, "Harbor of Paper Cranes NCED.mkv", {"Harbor of Paper Cranes", {}, 0, "NCED"});
        row(extras, "Harbor of Paper Cranes - Trailer.mkv", {"Harbor of Paper Cranes", {}, 0, "Trailer"});
        row(extras, "Harbor of Paper Cranes - CM03.mkv", {"Harbor of Paper Cranes", 3, 0, "CM"});
        row(extras, "Harbor.of.Paper.Cranes.NCOP2.1080p.mkv", {"Harbor of Paper Cranes", 2, 0, "NCOP"});
        // A file that is only an extra code gives no title.
        row(extras, "NCOP1.mkv", {{}, 1, 0, "NCOP"});
        // A trailing bracket does not replace the group taken from the leading bracket.
        row(extras, "[Lanternfish] Harbor of Paper Cranes - NCOP (1080p) [Kaze].mkv", {"Harbor of Paper Cranes", {}, 0, "NCOP", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes [BD][NCED][1080p].mkv", {"Harbor of Paper Cranes", {}, 0, "NCED", "Lanternfish"});
        row(extras, "[Lanternfish][Harbor of Paper Cranes][NCOP][1080P].mp4", {"Harbor of Paper Cranes", {}, 0, "NCOP", "Lanternfish"});
        // A Special word is expected as SP.
        row(extras, "[Lanternfish] Harbor of Paper Cranes - Special 01.mkv", {"Harbor of Paper Cranes", 1, 0, "SP", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - SP [1080p].mkv", {"Harbor of Paper Cranes", {}, 0, "SP", "Lanternfish"});
        row(extras, "[Lanternfish] Harbor of Paper Cranes - OP [1080p].mkv", {"Harbor of Paper Cranes", {}, 0, "OP", "Lanternfish"});
        // Extra words inside a title before a dashed episode must not mark the file as an extra.
        row(extras, "The Never Ending Harbor - 03.mkv", {"The Never Ending Harbor", 3});
        row(extras, "Special Agent Crane - 03.mkv", {"Special Agent Crane", 3});
        row(extras, "Pilot Candidates - 07.mkv", {"Pilot Candidates", 7});
        // A trailing EX in the title stays in the title because the dashed number follows.
        row(extras, "Edo Lanterns EX - 03.mkv", {"Edo Lanterns EX", 3});
        row(extras, "Opera of the Deep - 02.mkv", {"Opera of the Deep", 2});
    }

    void names()
    {
        QFETCH(QString, name);
        QFETCH(Facts, facts);
        const ReleaseName got = parseReleaseName(name);
        const QString gotText = describe(got.group, got.title, got.episode, got.lastEpisode, got.season, got.extra, got.version, got.year);
        const QString wantText = describe(facts.group, facts.title, facts.episode, facts.lastEpisode, facts.season, facts.extra,
                                          facts.version, facts.year);
        QVERIFY2(gotText == wantText, qPrintable(QStringLiteral("\n got: ") + gotText + QStringLiteral("\nwant: ") + wantText));
    }

    void foldersOfExtras_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Facts>("facts");
        const auto row = [](const char *path, Facts facts) { QTest::newRow(path) << QString::fromUtf8(path) << facts; };
        // The title comes from the series folder and the extra from the file name; the Extras
        // folder adds no title.
        row("Harbor of Paper Cranes/Extras/NCOP1.mkv", {"Harbor of Paper Cranes", 1, 0, "NCOP"});
        // A file in an Extras folder with no extra code keeps its own name as the title, and the
        // extra is Extra.
        row("Harbor of Paper Cranes/Extras/Interview with the Cast.mkv", {"Interview with the Cast", {}, 0, "Extra"});
        // The group and title come from the file itself, and the Menu extra keeps its number as
        // the episode.
        row("[Lanternfish] Harbor of Paper Cranes [BD]/SPs/[Lanternfish] Harbor of Paper Cranes - Menu01.mkv",
            {"Harbor of Paper Cranes", 1, 0, "Menu", "Lanternfish"});
        // A bare number in a Specials folder is expected as extra SP with that episode.
        row("Harbor of Paper Cranes/Specials/03.mkv", {"Harbor of Paper Cranes", 3, 0, "SP"});
        // A Season folder sets the season and marks no extra.
        row("Harbor of Paper Cranes/Season 2/05.mkv", {"Harbor of Paper Cranes", 5, 2});
    }

    void foldersOfExtras()
    {
        QFETCH(QString, path);
        QFETCH(Facts, facts);
        // Parses the whole path so folders can fill in what the file name lacks.
        const ReleaseName got = parseReleasePath(path);
        const QString gotText = describe(got.group, got.title, got.episode, got.lastEpisode, got.season, got.extra, got.version, got.year);
        const QString wantText = describe(facts.group, facts.title, facts.episode, facts.lastEpisode, facts.season, facts.extra,
                                          facts.version, facts.year);
        QVERIFY2(gotText == wantText, qPrintable(QStringLiteral("\n got: ") + gotText + QStringLiteral("\nwant: ") + wantText));
    }
};

QTEST_GUILESS_MAIN(TestReleaseNameFamilies)
#include "test_release_name_families.moc"
